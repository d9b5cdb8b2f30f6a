// The test programs' main on Windows. GoogleTest watches every thread that
// reports results with a thread of its own, which waits for that thread to
// end; wine 8 now and then dies of SIGSEGV when it has to kill such a waiting
// thread at process exit. So the tests run on a thread of their own, and the
// process ends only once the watcher has seen that thread end and is gone.
#include <gtest/gtest.h>

#include <thread>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <tlhelp32.h>

namespace {

int threadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 1;
  std::thread tests([&] {
    testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  });
  tests.join();
  // A watcher that has not ended within ten seconds is left to the system.
  for (int i = 0; i < 10000 && threadsOfThisProcess() > 1; ++i) Sleep(1);
  return status;
}
