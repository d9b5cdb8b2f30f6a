// The floor of the program benchmark: the least a converter must do. It maps
// the main file, turns every vertex into integer pixels with the converter's
// view arithmetic (a given width, the height at the same scale) and writes
// every step as text with std::to_chars: no simplification, no document.
//
//     floor IN.shp OUT WIDTH
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Walks the records of a mapped file in order and prints each part as an 'M', its first pixel and
// then the step to each further vertex. The small readers fetch header and record fields, View
// turns coordinates into pixels, and pair formats them straight into the buffer of Output. Every
// write is a reserve, some formatting and a commit of the new end. The destructor of Output
// flushes the rest, so its scope must end before main closes the descriptor.
std::int32_t big32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                   std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
}
// Fields may lie at unaligned addresses, hence memcpy; the host must be little-endian too.
std::int32_t little32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
double real(const std::uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// Drops the fraction, then keeps the low 32 bits: -2.7 gives -2 and 4294967301.7 gives 5. The
// negated test also catches NaN, which yields 0.
std::int32_t truncate32(double value) {
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
}

class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  ~Output() { flush(); }
  // Room for one step at least.
  char* reserve() {
    // The longest piece is an 'M', two numbers of at most 21 characters and two spaces, 45 bytes
    // in all.
    if (end_ - at_ < 64) flush();
    return at_;
  }
  void commit(char* to) { at_ = to; }
  void flush() {
    const char* p = buffer_;
    while (p < at_) {
      // write may take only part of the bytes, so the loop goes on from where it stopped.
      ssize_t n = ::write(fd_, p, static_cast<std::size_t>(at_ - p));
      if (n <= 0) std::exit(1);
      p += n;
    }
    at_ = buffer_;
  }

 private:
  int fd_;
  char buffer_[1 << 16];
  char* at_ = buffer_;
  char* end_ = buffer_ + sizeof buffer_;
};

struct View {
  double originX, originY, scaleX, scaleY;
  std::int32_t x(double wx) const { return truncate32((wx - originX) / scaleX); }
  std::int32_t y(double wy) const { return truncate32((wy - originY) / scaleY); }
};

char* pair(char* out, std::int64_t a, std::int64_t b) {
  out = std::to_chars(out, out + 21, a).ptr;
  *out++ = ' ';
  out = std::to_chars(out, out + 21, b).ptr;
  *out++ = ' ';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor IN.shp OUT WIDTH\n");
    return 2;
  }
  int in = ::open(argv[1], O_RDONLY);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0 || st.st_size < 100) return 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
  if (map == MAP_FAILED) return 1;
  ::madvise(map, size, MADV_SEQUENTIAL);
  const auto* file = static_cast<const std::uint8_t*>(map);

  const double xMin = real(file + 36), yMax = real(file + 60), xMax = real(file + 52);
  double s = std::fabs(xMax - xMin) / std::atof(argv[3]);
  if (s == 0) s = 1;
  // The negative y scale makes pixels grow downward from yMax: with yMax 100 and s 2, y = 90 lands
  // on pixel 5.
  const View view{xMin, yMax, s, -s};

  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return 1;
  {
    Output text(out);
    std::size_t offset = 100;
    // The header counts 16-bit words, so 50 means 100 bytes; a count beyond the file's size is cut
    // to that size.
    const std::size_t end = std::min(size, 2 * static_cast<std::size_t>(big32(file + 24)));
    while (end - offset >= 12) {
      const std::size_t length = 8 + 2 * static_cast<std::size_t>(big32(file + offset + 4));
      if (length > end - offset) break;
      const std::uint8_t* c = file + offset + 8;
      const std::int32_t type = little32(c);
      // Folds the variants with Z or M values onto the plain type, as 13 and 23 become 3; X and Y
      // lie at the same offsets.
      const std::int32_t kind = type % 10;
      if ((kind == 1) && length >= 8 + 20) {
        text.commit(pair(text.reserve(), view.x(real(c + 4)), view.y(real(c + 12))));
      } else if ((kind == 3 || kind == 5 || kind == 8) && length >= 8 + 44) {
        const bool poly = kind != 8;
        const std::int32_t parts = poly ? little32(c + 36) : 1;
        const std::int32_t points = little32(c + (poly ? 40 : 36));
        const std::uint8_t* partStarts = c + 44;
        // A multipoint has no part table, so its points start at 40; a polyline of 2 parts has
        // them at 44 + 8 = 52.
        const std::uint8_t* xy = c + (poly ? 44 + 4 * std::size_t(parts) : 40);
        if (xy + 16 * std::size_t(points) > c + length - 8) break;
        for (std::int32_t part = 0; part < parts; ++part) {
          const std::int32_t first = poly ? little32(partStarts + 4 * part) : 0;
          // A part ends where the next begins, the last one at the point count: starts 0 and 5 of
          // 9 points give 0 to 5 and 5 to 9.
          const std::int32_t last = part + 1 < parts ? little32(partStarts + 4 * (part + 1)) : points;
          if (first < 0 || last > points || first >= last) continue;
          std::int64_t px = view.x(real(xy + 16 * first)), py = view.y(real(xy + 16 * first + 8));
          char* o = text.reserve();
          *o++ = 'M';
          text.commit(pair(o, px, py));
          for (std::int32_t i = first + 1; i < last; ++i) {
            const std::int64_t x = view.x(real(xy + 16 * i)), y = view.y(real(xy + 16 * i + 8));
            // Steps are differences of whole pixels, so truncation errors do not add up: x pixels
            // 10, 12, 15 print 10, 2, 3.
            text.commit(pair(text.reserve(), x - px, y - py));
            px = x;
            py = y;
          }
        }
      }
      char* o = text.reserve();
      *o++ = '\n';
      text.commit(o);
      offset += length;
    }
  }
  return ::close(out) == 0 ? 0 : 1;
}
