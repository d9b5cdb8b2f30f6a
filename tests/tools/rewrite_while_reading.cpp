// Another process rewriting a shapefile in place while a program reads it:
//   rewrite_while_reading <file.shp> <seconds> <threads> <command> [<argument>...]
// Runs the command, and until it ends or the seconds pass flips, through a
// shared mapping of the file, the part counts, point counts and part starts
// of every polyline and polygon record between their own values and hostile
// ones: huge, negative, just out of range. The threads (0: one for each
// processor this program may run on) share the fields and write them at full
// speed, so that a reader that checks a field and reads it again later sees
// a value it never checked. The file is put back as it was at the end.
// The exit status is the command's, or 128 and the signal that ended it.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "shapefile/ByteReader.h"
#include "shapefile/ShapeLayout.h"

extern char** environ;

namespace {

using quillmap::loadBigInt32;
using quillmap::loadLittleInt32;

// Offsets in a polyline or polygon record's content.
constexpr std::size_t kNumParts = 36;
constexpr std::size_t kNumPoints = 40;
constexpr std::size_t kPartStarts = 44;
// Enough starts a record to reach every part of the usual test files.
constexpr std::int32_t kMostStarts = 64;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The values a field takes in turn, one a sweep over all fields.
constexpr std::size_t kCycle = 16;

struct Field {
  std::uint32_t* at = nullptr;
  std::uint32_t original = 0;
  std::array<std::uint32_t, kCycle> cycle{};
};

std::uint32_t stored(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
  return bits;
}

// A part start is hostile half the time, mostly with values whose points lie
// far outside the mapping, so that a read of them faults at once. The counts
// are hostile a quarter of the time: a record whose counts are refused never
// reaches the reads of its starts.
Field partStart(std::uint32_t* at, std::int32_t start, std::int32_t points) {
  const std::int32_t hostile[] = {kMax, kMin, 1 << 28, points + 1, -(1 << 28), -1, points, kMax - 1};
  Field f{at, *at, {}};
  for (std::size_t i = 0; i < kCycle; ++i) {
    f.cycle[i] = i % 2 == 0 ? stored(start) : stored(hostile[(i / 2) % std::size(hostile)]);
  }
  return f;
}

Field count(std::uint32_t* at, std::int32_t value) {
  const std::int32_t hostile[] = {value + 1, kMax, -1, kMin};
  Field f{at, *at, {}};
  for (std::size_t i = 0; i < kCycle; ++i) {
    f.cycle[i] = i % 4 != 3 ? stored(value) : stored(hostile[(i / 4) % std::size(hostile)]);
  }
  return f;
}

// The fields of every polyline and polygon record, in file order; the walk
// stops at the first record that does not fit the file.
std::vector<Field> findFields(std::uint8_t* file, std::size_t size) {
  std::vector<Field> fields;
  std::size_t at = quillmap::kHeaderSize;
  while (size - at >= quillmap::kRecordHeaderSize) {
    const std::int32_t words = loadBigInt32(file + at + 4);
    std::uint8_t* content = file + at + quillmap::kRecordHeaderSize;
    const std::size_t room = size - at - quillmap::kRecordHeaderSize;
    if (words < 0 || 2 * static_cast<std::size_t>(words) > room) break;
    const std::size_t length = 2 * static_cast<std::size_t>(words);
    at += quillmap::kRecordHeaderSize + length;
    if (length < kPartStarts) continue;
    const quillmap::ShapeKind kind = quillmap::shapeKind(loadLittleInt32(content));
    if (kind != quillmap::ShapeKind::PolyLine && kind != quillmap::ShapeKind::Polygon) continue;
    // Fields are 4-aligned in any file whose records are; others are left alone.
    if (reinterpret_cast<std::uintptr_t>(content) % 4 != 0) continue;
    const std::int32_t parts = loadLittleInt32(content + kNumParts);
    const std::int32_t points = loadLittleInt32(content + kNumPoints);
    fields.push_back(count(reinterpret_cast<std::uint32_t*>(content + kNumParts), parts));
    fields.push_back(count(reinterpret_cast<std::uint32_t*>(content + kNumPoints), points));
    const std::size_t starts = std::min<std::size_t>(static_cast<std::size_t>(std::clamp(parts, 0, kMostStarts)),
                                                     (length - kPartStarts) / 4);
    for (std::size_t i = 0; i < starts; ++i) {
      std::uint8_t* p = content + kPartStarts + 4 * i;
      fields.push_back(partStart(reinterpret_cast<std::uint32_t*>(p), loadLittleInt32(p), points));
    }
  }
  return fields;
}

// Neighbouring fields are at different points of their cycles, so a record's
// starts disagree with each other as well as with its counts.
void flip(std::span<Field> fields, const std::atomic<bool>& stop) {
  for (std::size_t round = 0; !stop.load(std::memory_order_relaxed); ++round) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
      std::atomic_ref<std::uint32_t>(*fields[k].at)
          .store(fields[k].cycle[(round + k) % kCycle], std::memory_order_relaxed);
    }
  }
}

unsigned processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

int fail(const char* what, const char* path) {
  std::fprintf(stderr, "rewrite_while_reading: %s %s: %s\n", what, path, std::strerror(errno));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: rewrite_while_reading <file.shp> <seconds> <threads> <command> [<argument>...]\n");
    return 2;
  }
  const char* path = argv[1];
  const double seconds = std::atof(argv[2]);
  const long asked = std::atol(argv[3]);
  const int fd = ::open(path, O_RDWR);
  if (fd < 0) return fail("cannot open", path);
  struct stat info;
  if (::fstat(fd, &info) != 0) return fail("cannot read", path);
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size < quillmap::kHeaderSize) {
    std::fprintf(stderr, "rewrite_while_reading: %s has no shapefile header\n", path);
    return 2;
  }
  void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return fail("cannot map", path);
  ::close(fd);
  std::vector<Field> fields = findFields(static_cast<std::uint8_t*>(view), size);
  if (fields.empty()) {
    std::fprintf(stderr, "rewrite_while_reading: %s has no polyline or polygon record\n", path);
    return 2;
  }

  const std::size_t threads =
      std::min(fields.size(), static_cast<std::size_t>(asked > 0 ? static_cast<unsigned long>(asked) : processors()));
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  const std::size_t share = fields.size() / threads;
  for (std::size_t t = 0; t < threads; ++t) {
    const std::size_t first = t * share;
    const std::size_t last = t + 1 == threads ? fields.size() : first + share;
    writers.emplace_back(flip, std::span<Field>(fields.data() + first, last - first), std::cref(stop));
  }

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[4], nullptr, nullptr, argv + 4, environ);
  int status = 0;
  if (spawned == 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    if (ended == 0) ::waitpid(pid, &status, 0);
  }
  stop = true;
  for (std::thread& w : writers) w.join();
  for (const Field& f : fields) *f.at = f.original;
  ::munmap(view, size);

  if (spawned != 0) {
    std::fprintf(stderr, "rewrite_while_reading: cannot run %s: %s\n", argv[4], std::strerror(spawned));
    return 127;
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "rewrite_while_reading: %s was ended by signal %d (%s)\n", argv[4], WTERMSIG(status),
                 strsignal(WTERMSIG(status)));
    return 128 + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}
