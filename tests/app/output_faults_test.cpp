// Faults of the output as the real program meets them: a folder it may not
// write, a file size limit reached in the middle of the document (a disk
// that fills up), and the program killed while it writes. An existing
// target must be left as it was or replaced by a whole document, never
// emptied or half-written. The faults are made with POSIX calls (fork,
// resource limits, signals, permissions); on Windows there is nothing here.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ProgramDriver.h"
#include "support/ShapefileBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ShapefileBuilder;
using testing::TempDir;
using testing::writeFile;

const std::string kPrevious = "the previous document\n";

// A polyline of `count` random vertices on a large grid, so that the
// simplification keeps nearly all of them and the document is large.
void writeLongLine(const std::string& path, int count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(0, 1000000);
  testing::Part part(static_cast<std::size_t>(count));
  for (testing::Point& p : part) p = {double(coordinate(random)), double(coordinate(random))};
  ShapefileBuilder().poly(3, {part}).write(path);
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool isWholeDocument(const std::string& text) {
  return text.rfind("<?xml", 0) == 0 && text.size() >= 10 &&
         text.compare(text.size() - 10, 10, "</g></svg>") == 0;
}

// The temporary file the program writes beside the target `name`.
bool isTemporaryOf(const std::string& file, const std::string& name) {
  const std::string prefix = name + ".";
  return file.size() == prefix.size() + 12 && file.rfind(prefix, 0) == 0 &&
         file.compare(file.size() - 4, 4, ".tmp") == 0;
}

// Starts the program with its standard output in `log` and its standard
// error in `log` + ".err", under a file size limit when one is given.
pid_t start(const std::vector<std::string>& arguments, const std::string& log,
            std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  std::vector<std::string> args{QUILLMAP_BINARY};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errLog = log + ".err";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) ::dup2(out, 1);
    if (err >= 0) ::dup2(err, 2);
    if (fileSizeLimit) {
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // A write past the limit then fails with EFBIG instead of a signal.
      ::signal(SIGXFSZ, SIG_IGN);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class OutputFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    out = dir.path() / "out";
    fs::create_directory(out);
    target = (out / "map.svg").string();
    log = dir.file("log.txt");
  }
  TempDir dir;
  fs::path out;
  std::string target;
  std::string log;
};

// Root may write into any folder, so as root the program runs with the
// effective user and group of nobody, started from inside the test's folder:
// its ancestors (a home folder, say) may be closed to nobody.
class AsNobody {
 public:
  ~AsNobody() {
    if (switched_) {
      EXPECT_EQ(::seteuid(0), 0);
      EXPECT_EQ(::setegid(0), 0);
    }
    if (!previous_.empty()) fs::current_path(previous_);
  }
  // An empty text when the switch was made, otherwise why not.
  std::string enter(const fs::path& folder, const fs::path& owned) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return "there is no user nobody";
    if (::chown(owned.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return "cannot chown";
    fs::permissions(folder, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    previous_ = fs::current_path();
    fs::current_path(folder);
    if (::setegid(nobody->pw_gid) != 0) return "cannot take the group of nobody";
    if (::seteuid(nobody->pw_uid) != 0) {
      EXPECT_EQ(::setegid(0), 0);
      return "cannot take the user nobody";
    }
    switched_ = true;
    return {};
  }

 private:
  fs::path previous_;
  bool switched_ = false;
};

TEST_F(OutputFaults, AFolderThatCannotBeWrittenLeavesTheTarget) {
  const std::string shp = dir.file("small.shp");
  ShapefileBuilder().point(1, 2).point(3, 4).write(shp);
  writeFile(target, kPrevious);
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  std::string shpArg = "-shp=" + shp, svgArg = "-svg=" + target, shown = target;
  std::optional<AsNobody> nobody;
  if (::geteuid() == 0) {
    const std::string failure = nobody.emplace().enter(dir.path(), out);
    if (!failure.empty()) GTEST_SKIP() << "root may write into any folder, and " << failure;
    shpArg = "-shp=small.shp";
    svgArg = "-svg=out/map.svg";
    shown = "out/map.svg";
  }
  std::ostringstream stdoutText, stderrText;
  const char* argv[] = {"quillmap", shpArg.c_str(), svgArg.c_str()};
  const int status = runProgram(3, argv, stdoutText, stderrText);
  nobody.reset();
  fs::permissions(out, fs::perms::owner_all);

  EXPECT_EQ(status, kExitFailure);
  EXPECT_EQ(stdoutText.str(), "Conver shp to svg failed.\n");
  EXPECT_EQ(stderrText.str(),
            "quillmap: cannot create '" + shown + "': " + std::strerror(EACCES) + "\n");
  EXPECT_EQ(readFile(target), kPrevious);
  EXPECT_EQ(namesIn(out), std::vector<std::string>{"map.svg"});
}

// A limit on the size of the files the program writes makes a write fail
// in the middle of the document, as a disk that fills up does.
TEST_F(OutputFaults, AWriteThatFailsMidwayLeavesTheTargetAndNoTemporaryFile) {
  const std::string shp = dir.file("long.shp");
  writeLongLine(shp, 50000);  // a document of several hundred KB
  writeFile(target, kPrevious);
  const pid_t pid = start({"-shp=" + shp, "-svg=" + target}, log, rlim_t{65536});
  ASSERT_GT(pid, 0);
  const int status = waitFor(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), kExitFailure);
  EXPECT_EQ(readFile(log), "Conver shp to svg failed.\n");
  EXPECT_EQ(readFile(log + ".err"),
            "quillmap: cannot write '" + target + "': " + std::strerror(EFBIG) + "\n");
  EXPECT_EQ(readFile(target), kPrevious);
  EXPECT_EQ(namesIn(out), std::vector<std::string>{"map.svg"});
}

// Killed while the document is being written: the target holds the
// previous document or a whole new one, never a part. The temporary file
// may stay behind; nothing else may.
TEST_F(OutputFaults, KilledWhileWritingLeavesTheTargetWholeOrAsItWas) {
  const std::string shp = dir.file("long.shp");
  writeLongLine(shp, 1000000);  // a document of about 10 MB
  writeFile(target, kPrevious);
  const pid_t pid = start({"-shp=" + shp, "-svg=" + target}, log);
  ASSERT_GT(pid, 0);

  // Kill as soon as the temporary file holds part of the document. The
  // outcome is checked whichever comes first, the kill or the end.
  bool sawPart = false;
  bool ended = false;
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!sawPart) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(out, ignored)) {
      const std::string name = entry.path().filename();
      if (name != "map.svg" && fs::file_size(entry.path(), ignored) >= 65536) sawPart = true;
    }
    if (!sawPart && std::chrono::steady_clock::now() > giveUp) break;
    if (!sawPart) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    status = waitFor(pid);
  }
  ASSERT_TRUE(sawPart || ended) << "the program neither wrote nor ended";

  const std::string after = readFile(target);
  std::vector<std::string> leftovers;
  for (const std::string& name : namesIn(out)) {
    if (name != "map.svg") leftovers.push_back(name);
  }
  if (WIFSIGNALED(status)) {
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_TRUE(after == kPrevious || isWholeDocument(after))
        << "a target of " << after.size() << " bytes that is neither";
    for (const std::string& name : leftovers) {
      EXPECT_TRUE(isTemporaryOf(name, "map.svg")) << "left behind: " << name;
    }
    std::cout << "killed while writing; the target is "
              << (after == kPrevious ? "as it was" : "the whole new document") << "; left behind: "
              << (leftovers.empty() ? std::string("nothing") : leftovers[0])
              << (leftovers.size() > 1 ? " and more" : "") << "\n";
  } else {
    // It ended first: then it succeeded, and left the whole document alone.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitSuccess) << readFile(log + ".err");
    EXPECT_TRUE(isWholeDocument(after));
    EXPECT_TRUE(leftovers.empty());
    std::cout << "the program ended before it could be killed\n";
  }
}

}  // namespace
}  // namespace quillmap
#endif  // _WIN32
