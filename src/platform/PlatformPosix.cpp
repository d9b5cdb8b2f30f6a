#include "platform/IconvNames.h"
#include "platform/Platform.h"

#include "text/Ascii.h"
#include "text/Decoding.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#ifdef __linux__
#include <dirent.h>
#include <sched.h>
#include <sys/file.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace quillmap::platform {

const ErrorCode kEmptyFileError = ENODATA;
const ErrorCode kFileNotFoundError = ENOENT;
const ErrorCode kFileTooLargeError = EFBIG;
// Not an errno value: the reason names the kind of file instead.
const ErrorCode kNotRegularFileError = 0x51000001;

namespace {

// Handles are descriptors plus one, so that descriptor 0 is not "no handle".
int descriptor(Handle handle) { return static_cast<int>(handle - 1); }
Handle fromDescriptor(int fd) { return fd < 0 ? kNoHandle : Handle{fd} + 1; }

void* placed(void* result, void* wanted, std::uint64_t size) {
  if (result == MAP_FAILED) return nullptr;
  if (wanted != nullptr && result != wanted) {
    // A kernel without MAP_FIXED_NOREPLACE takes the address as a hint only.
    ::munmap(result, size);
    errno = EEXIST;
    return nullptr;
  }
  return result;
}

}  // namespace

ErrorCode lastError() { return static_cast<ErrorCode>(errno); }

std::string errorText(ErrorCode code) {
  if (code == kNotRegularFileError) return "not a regular file";
  return std::strerror(static_cast<int>(code));
}

namespace {

// The descriptor that /dev/stdout, /dev/fd/N and /proc/self/fd/N stand for,
// or -1. Such a target is written through a copy of that descriptor: a
// fresh open would write from offset 0 of a file the shell redirected to,
// under whatever the program prints there afterwards.
int standardDescriptor(const char* path) {
  if (std::strcmp(path, "/dev/stdout") == 0) return 1;
  if (std::strcmp(path, "/dev/stderr") == 0) return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    std::size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) != 0) continue;
    const char* digits = path + n;
    if (*digits == 0 || std::strlen(digits) > 6) return -1;
    int fd = 0;
    for (const char* p = digits; *p; ++p) {
      if (*p < '0' || *p > '9') return -1;
      fd = fd * 10 + (*p - '0');
    }
    return fd;
  }
  return -1;
}

// Where a chain of links ends, whether or not anything is there; empty
// for a chain that loops or does not end in a missing name.
std::string linkDestination(const char* path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return errno == ENOENT ? at : std::string();
    if (!S_ISLNK(st.st_mode)) return {};
    char target[4096];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return {};
    std::string next(target, static_cast<std::size_t>(n));
    const std::size_t slash = at.rfind('/');
    if (next[0] != '/' && slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    at = next;
  }
  return {};
}

}  // namespace

Handle openFile(const char* path, OpenMode mode) {
  if (mode == OpenMode::WriteTruncate) {
    int standard = standardDescriptor(path);
    if (standard >= 0 && ::fcntl(standard, F_GETFD) >= 0) {
      return fromDescriptor(::fcntl(standard, F_DUPFD_CLOEXEC, 0));
    }
  }
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::ReadExisting: flags |= O_RDONLY; break;
    case OpenMode::ReadWriteAlways: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::WriteExclusive: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    case OpenMode::WriteTruncate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
  }
  // An input is opened without waiting: opening a FIFO would wait for a
  // writer, and only a regular file is read.
  if (mode == OpenMode::ReadExisting) flags |= O_NONBLOCK;
  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && mode == OpenMode::ReadExisting) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int why = S_ISDIR(st.st_mode) ? EISDIR : static_cast<int>(kNotRegularFileError);
      ::close(fd);
      errno = why;
      return kNoHandle;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  return fromDescriptor(fd);
}

bool closeHandle(Handle handle) {
  if (!isValid(handle)) return false;
  return ::close(descriptor(handle)) == 0;
}

bool fileSize(Handle file, std::uint64_t& size) {
  struct stat st {};
  if (::fstat(descriptor(file), &st) != 0) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool setFileLength(Handle file, std::uint64_t length) {
  return ::ftruncate(descriptor(file), static_cast<off_t>(length)) == 0;
}

bool writeFile(Handle file, const void* bytes, std::uint32_t count) {
  const char* p = static_cast<const char*>(bytes);
  std::size_t left = count;
  while (left > 0) {
    ssize_t n = ::write(descriptor(file), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

Handle createMapping(Handle file, std::uint64_t size, bool writable) {
  std::uint64_t current = 0;
  if (!fileSize(file, current)) return kNoHandle;
  if (size == 0 && current == 0) {
    errno = ENODATA;
    return kNoHandle;
  }
  if (writable && current < size && !setFileLength(file, size)) return kNoHandle;
  // The mapping object is a second descriptor of the file, so that it can
  // be closed on its own as on Windows.
  int fd = ::fcntl(descriptor(file), F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? kNoHandle : fromDescriptor(fd);
}

void* mapView(Handle mapping, std::uint64_t size, bool writable, void* base) {
  if (size == 0 || size > SIZE_MAX) {
    errno = EINVAL;
    return nullptr;
  }
  int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  int flags = MAP_SHARED | (base != nullptr ? MAP_FIXED_NOREPLACE : 0);
  void* result = ::mmap(base, static_cast<std::size_t>(size), prot, flags, descriptor(mapping), 0);
  return placed(result, base, size);
}

bool unmapView(void* address, std::uint64_t size) {
  return ::munmap(address, static_cast<std::size_t>(size)) == 0;
}

void* reserveAddressSpace(void* address, std::uint64_t size) {
  if (size == 0 || size > SIZE_MAX) {
    errno = EINVAL;
    return nullptr;
  }
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE |
              (address != nullptr ? MAP_FIXED_NOREPLACE : 0);
  void* result = ::mmap(address, static_cast<std::size_t>(size), PROT_NONE, flags, -1, 0);
  return placed(result, address, size);
}

bool releaseAddressSpace(void* address, std::uint64_t size) {
  return ::munmap(address, static_cast<std::size_t>(size)) == 0;
}

void adviseSequential(const void* address, std::uint64_t size) {
  ::madvise(const_cast<void*>(address), static_cast<std::size_t>(size), MADV_SEQUENTIAL);
}

void adviseWillNeed(const void* address, std::uint64_t size) {
  // The advice starts at a page boundary.
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const std::uintptr_t start = at & ~(page - 1);
  ::madvise(reinterpret_cast<void*>(start), static_cast<std::size_t>(size + (at - start)),
            MADV_WILLNEED);
}

unsigned processorCount() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

void releaseReadPages(const void* address, std::uint64_t size) {
  ::madvise(const_cast<void*>(address), static_cast<std::size_t>(size), MADV_DONTNEED);
}

PathKind pathKind(const char* path) {
  // A link is not replaced by a file: /dev/stdout, for one, must stay what it is.
  struct stat st {};
  if (::lstat(path, &st) != 0) return PathKind::Missing;
  return S_ISREG(st.st_mode) ? PathKind::RegularFile : PathKind::Other;
}

std::string replacedFile(const char* path) {
  switch (pathKind(path)) {
    case PathKind::Missing:
    case PathKind::RegularFile: return path;
    case PathKind::Other: break;
  }
  // A link to a regular file: that file is replaced and the link stays. The
  // standard streams are links too, but to whatever the shell opened.
  if (standardDescriptor(path) >= 0) return {};
  struct stat st {};
  if (::stat(path, &st) != 0) {
    // A link to nothing: the new file goes where the link points, and the
    // link stays.
    return errno == ENOENT ? linkDestination(path) : std::string();
  }
  if (!S_ISREG(st.st_mode)) return {};
  char* resolved = ::realpath(path, nullptr);
  if (resolved == nullptr) return {};
  std::string file = resolved;
  std::free(resolved);
  return file;
}

bool replaceFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool removeFile(const char* path) { return ::unlink(path) == 0; }

bool fileIdentity(const char* path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return true;
}

const char* nonRegularKind(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

void copyPermissions(Handle file, const char* original) {
  struct stat st {};
  if (::stat(original, &st) != 0) return;
  const int fd = descriptor(file);
  mode_t mode = st.st_mode & 07777;
  // The owner first: a change of owner clears the set-id bits. Without the
  // owner and the group those bits would hand rights to someone else.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
    mode &= 0777;
    // In another group, the group gets no more than everyone.
    if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      mode = (mode & ~mode_t{070}) | ((mode & 07) << 3);
    }
  }
  ::fchmod(fd, mode);
}

bool mayWrite(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return true;  // nothing there to refuse
  return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

namespace {

// What the signal handlers use: plain storage, set up before any signal can
// need it, read with async-signal-safe calls only.
constexpr std::size_t kPathRoom = 4096 + 1;
char temporaryPath[kPathRoom];
volatile std::sig_atomic_t temporaryArmed = 0;

constexpr int kGuards = 8;
constexpr std::size_t kMessageRoom = 1024;
struct Guard {
  std::atomic<const char*> begin{nullptr};
  const char* end = nullptr;
  char message[kMessageRoom] = {};
  std::size_t messageLength = 0;
};
Guard guards[kGuards];
char failedText[128];
std::size_t failedLength = 0;
int failedStream = 1;
bool outputClosedAtStart = false;

void writeAll(int fd, const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, text, length);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

void removeTemporary() {
  if (temporaryArmed) ::unlink(temporaryPath);
}

// SA_RESETHAND has put back the default action: raising the signal again
// ends the process as the signal would have, with its exit status.
void onEndSignal(int signal) {
  removeTemporary();
  ::raise(signal);
}

void onBusError(int signal, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  for (Guard& guard : guards) {
    const char* begin = guard.begin.load(std::memory_order_acquire);
    if (begin == nullptr || address < begin || address >= guard.end) continue;
    // Several threads may fault at once: the first reports, the others wait
    // for the process to end.
    static std::atomic<bool> reporting{false};
    if (reporting.exchange(true)) {
      for (;;) ::pause();
    }
    removeTemporary();
    writeAll(2, guard.message, guard.messageLength);
    writeAll(failedStream, failedText, failedLength);
    ::_exit(1);
  }
  // Not a guarded view: the fault is what it is.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~EndSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// When this process started, near enough: before any file it writes.
const struct timespec processStart = [] {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

}  // namespace

Handle createTemporaryFile(const char* path) {
  // No signal between the file's creation and its mark.
  EndSignalsBlocked blocked;
  const std::size_t length = std::strlen(path);
  Handle file = openFile(path, OpenMode::WriteExclusive);
  // Held while the file is written, so that no later run takes it for one
  // left behind; the system lets go of it however the process ends.
  if (isValid(file)) ::flock(descriptor(file), LOCK_EX | LOCK_NB);
  if (isValid(file) && length < kPathRoom) {
    temporaryArmed = 0;
    std::memcpy(temporaryPath, path, length + 1);
    temporaryArmed = 1;
  }
  return file;
}

void keepOnSignal() { temporaryArmed = 0; }

std::vector<std::string> folderNames(const char* folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(*folder == '\0' ? "." : folder);
  if (dir == nullptr) return names;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

bool removeIfAbandoned(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool old = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                   (st.st_mtim.tv_sec < processStart.tv_sec ||
                    (st.st_mtim.tv_sec == processStart.tv_sec && st.st_mtim.tv_nsec < processStart.tv_nsec));
  // A writer still at work holds its lock.
  const bool removed = old && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path) == 0;
  ::close(fd);
  return removed;
}

void prepareProcess(const char* failedLine) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);  // takes the lowest free number: fd
      if (fd == 1) outputClosedAtStart = true;
    }
  }
  // A reader that goes away early is a write error, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  failedLength = std::min(std::strlen(failedLine), sizeof failedText - 1);
  std::memcpy(failedText, failedLine, failedLength);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction end {};
  end.sa_handler = onEndSignal;
  end.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
  sigemptyset(&end.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    // A signal ignored by whoever started the program stays ignored.
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &end, nullptr);
  }
  struct sigaction bus {};
  bus.sa_sigaction = onBusError;
  bus.sa_flags = SA_SIGINFO;
  sigemptyset(&bus.sa_mask);
  ::sigaction(SIGBUS, &bus, nullptr);
}

void setFailedLine(const char* line, bool toStandardError) {
  failedLength = 0;
  failedStream = toStandardError ? 2 : 1;
  const std::size_t length = std::min(std::strlen(line), sizeof failedText - 1);
  std::memcpy(failedText, line, length);
  failedLength = length;
}

void guardView(const void* begin, std::uint64_t size, const char* path) {
  for (Guard& guard : guards) {
    if (guard.begin.load(std::memory_order_relaxed) != nullptr) continue;
    const int n = std::snprintf(guard.message, kMessageRoom,
                                "quillmap: '%s' changed while it was read: it was cut short\n", path);
    guard.messageLength = n < 0 ? 0 : std::min(static_cast<std::size_t>(n), kMessageRoom - 1);
    guard.end = static_cast<const char*>(begin) + size;
    guard.begin.store(static_cast<const char*>(begin), std::memory_order_release);
    return;
  }
}

void unguardView(const void* begin) {
  for (Guard& guard : guards) {
    if (guard.begin.load(std::memory_order_relaxed) == begin) {
      guard.begin.store(nullptr, std::memory_order_release);
    }
  }
}

std::vector<std::string> argumentText(int argc, const char* const* argv) {
  std::vector<std::string> text;
  for (int i = 0; i < argc; ++i) text.emplace_back(argv[i] ? argv[i] : "");
  return text;
}

std::string pathFromText(const std::string& text) { return text; }

std::string textOfPath(const std::string& path) { return path; }

// Arguments arrive as UTF-8 or another ASCII-compatible encoding, in which
// no byte of a multibyte character is "=" or an ASCII letter.
const char* findEquals(const char* text) { return std::strchr(text, '='); }

bool namesEqual(const char* a, const char* b) { return text::equalsIgnoringCase(a, b); }

bool isAbsolutePath(const char* path) { return path[0] == '/'; }

std::size_t folderLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// glibc knows every Windows code page by its number.
std::string iconvName(std::uint32_t codePage) { return "CP" + std::to_string(codePage); }

bool isStandardOutput(const char* path) {
  if (std::strcmp(path, "-") == 0) return true;
  const int fd = standardDescriptor(path);
  if (fd < 0) return false;
  if (fd == STDOUT_FILENO) return true;
  struct stat named {};
  struct stat output {};
  return ::fstat(fd, &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
         named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

Handle openStandardOutput() {
  // Closed when the program started: it is the null device now, and a
  // document sent there would be lost without a word.
  if (outputClosedAtStart) {
    errno = EBADF;
    return kNoHandle;
  }
  const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? kNoHandle : fromDescriptor(fd);
}

bool isTerminal(StandardStream stream) {
  return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

}  // namespace quillmap::platform
