// Named hostile inputs run through the whole conversion on bytes: counts and
// lengths at 0, -1 and 2^31 - 1, part indices that decrease or point past
// the points, coordinates and boxes that are not finite or are huge, a part
// of ten million vertices and the worst case of the simplification. Each
// must end in a well-formed document or a failed conversion with its
// reason, and a count the bytes cannot back must never be allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "diag/Diagnostics.h"
#include "shapefile/ShapeLayout.h"
#include "support/ConvertBytes.h"
#include "support/DocumentGrammar.h"
#include "support/XmlCheck.h"
#include "convert/ShapeConverter.h"
#include "support/ShapefileBuilder.h"
#include "support/TempDir.h"
#include "svg/BlockWriter.h"

// The largest single allocation while tracking is on, and a size above
// which allocations fail as if memory had run out. The replacements forward
// to malloc, which the sanitizers still watch; they serve every test of this
// program. ThreadSanitizer's runtime brings its own, which cannot be
// replaced: there nothing is tracked and nothing fails.
#if defined(__SANITIZE_THREAD__)
#define QUILLMAP_TRACKS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUILLMAP_TRACKS_ALLOCATIONS 0
#endif
#endif
#ifndef QUILLMAP_TRACKS_ALLOCATIONS
#define QUILLMAP_TRACKS_ALLOCATIONS 1
#endif

namespace {
constexpr bool kAllocationsTracked = QUILLMAP_TRACKS_ALLOCATIONS;
std::atomic<bool> gTracking{false};
std::atomic<std::size_t> gLargest{0};
std::atomic<std::size_t> gFailAbove{SIZE_MAX};
}  // namespace

#if QUILLMAP_TRACKS_ALLOCATIONS
void* operator new(std::size_t n) {
  if (n > gFailAbove.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (gTracking.load(std::memory_order_relaxed)) {
    std::size_t seen = gLargest.load(std::memory_order_relaxed);
    while (n > seen && !gLargest.compare_exchange_weak(seen, n)) {
    }
  }
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
// Not inlined: a `delete` seen as `free` would be taken for a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace quillmap {
namespace {

using testing::documentProblem;
using testing::Part;
using testing::Point;
using testing::polyContent;
using testing::putDouble;
using testing::putInt32;
using testing::ShapefileBuilder;

constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Result {
  bool ok = false;
  std::string document;
  std::string error;
  std::uint64_t warnings = 0;
  std::size_t largestAllocation = 0;
};

using Settings = ViewSettings;

Result convert(const std::vector<std::uint8_t>& file, Settings settings = testing::unitView()) {
  gLargest = 0;
  gTracking = true;
  testing::Converted converted = testing::convertInputs(testing::inputsOf(file), testing::requestFor(settings));
  gTracking = false;
  Result result;
  result.largestAllocation = gLargest;
  result.ok = converted.ok;
  result.document = std::move(converted.document);
  result.error = std::move(converted.error);
  result.warnings = converted.warnings;
  return result;
}

// Well-formed, or failed with a reason.
void expectSound(const Result& r) {
  if (r.ok) {
    EXPECT_EQ(documentProblem(r.document), "");
  } else {
    EXPECT_FALSE(r.error.empty()) << "a failed conversion without a reason";
  }
}

struct Elements {
  int circles = 0;
  std::vector<std::string> paths;  // their d attributes
};

Elements elementsOf(const std::string& doc) {
  Elements e;
  for (std::size_t at = doc.find("<circle "); at != std::string::npos; at = doc.find("<circle ", at + 1)) {
    ++e.circles;
  }
  const std::string start = "<path d='";
  for (std::size_t at = doc.find(start); at != std::string::npos; at = doc.find(start, at + 1)) {
    std::size_t from = at + start.size();
    e.paths.push_back(doc.substr(from, doc.find('\'', from) - from));
  }
  return e;
}

// The pixel vertices of path data, one list a subpath; line breaks are
// only blanks here.
std::vector<std::vector<PixelPoint>> subpathsOf(const std::string& d) {
  std::vector<std::vector<PixelPoint>> result;
  std::size_t i = 0;
  auto number = [&]() -> std::int64_t {
    while (i < d.size() && (d[i] == ' ' || d[i] == '\r' || d[i] == '\n')) ++i;
    std::size_t used = 0;
    std::int64_t v = std::stoll(d.substr(i, 24), &used);
    i += used;
    return v;
  };
  PixelPoint at;
  while (i < d.size()) {
    char c = d[i];
    if (c == ' ' || c == '\r' || c == '\n' || c == 'z') {
      ++i;
    } else if (c == 'M') {
      ++i;
      at.x = static_cast<std::int32_t>(number());
      at.y = static_cast<std::int32_t>(number());
      result.push_back({at});
    } else if (c == 'l') {
      ++i;
    } else {
      // A step: relative to the vertex before.
      at.x = static_cast<std::int32_t>(at.x + number());
      at.y = static_cast<std::int32_t>(at.y + number());
      result.back().push_back(at);
    }
  }
  return result;
}

// A 100-byte header for the box, then the records as given.
std::vector<std::uint8_t> withRecords(double xMin, double yMin, double xMax, double yMax,
                                      const std::vector<std::vector<std::uint8_t>>& contents) {
  ShapefileBuilder b;
  b.box(xMin, yMin, xMax, yMax);
  for (const auto& c : contents) b.raw(c);
  return b.bytes();
}

std::vector<std::uint8_t> pointContent(double x, double y) {
  std::vector<std::uint8_t> c;
  putInt32(c, 1);
  putDouble(c, x);
  putDouble(c, y);
  return c;
}

std::vector<std::uint8_t> multiPointContent(std::int32_t count, const std::vector<Point>& points) {
  std::vector<std::uint8_t> c;
  putInt32(c, 8);
  for (int i = 0; i < 4; ++i) putDouble(c, 0);
  putInt32(c, count);
  for (const Point& p : points) {
    putDouble(c, p.x);
    putDouble(c, p.y);
  }
  return c;
}

const std::vector<Point> kSquare = {{1, 1}, {9, 1}, {9, 9}, {1, 9}};

TEST(HostileHeader, FileLengthZeroNegativeAndHuge) {
  struct Case {
    const char* name;
    std::int32_t words;
    int circles;  // of the two records
    bool warned;
  };
  const Case cases[] = {
      {"0: read as the file's size", 0, 2, true},
      {"-1 (2^32 - 1 words): read as the file's size", -1, 2, true},
      {"50: the header alone", 50, 0, false},
      {"2^31 - 1: past the end", kMaxInt, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapefileBuilder b;
    b.point(1, 2).point(3, 4).fileLengthWords(c.words);
    Result r = convert(b.bytes());
    ASSERT_TRUE(r.ok) << r.error;
    expectSound(r);
    EXPECT_EQ(elementsOf(r.document).circles, c.circles);
    EXPECT_EQ(r.warnings > 0, c.warned);
    EXPECT_LT(r.largestAllocation, std::size_t{1} << 20);
  }
}

TEST(HostileHeader, FilesTooShortOrOfAnotherKindFailWithAReason) {
  std::vector<std::uint8_t> header = ShapefileBuilder().point(1, 2).bytes();
  for (std::size_t size : {std::size_t{0}, std::size_t{4}, std::size_t{99}}) {
    SCOPED_TRACE(size);
    Result r = convert(std::vector<std::uint8_t>(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("fewer than a 100-byte header"), std::string::npos) << r.error;
    EXPECT_TRUE(r.document.empty());
  }
  header[3] = 0x0B;  // file code 9995
  Result r = convert(header);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("9995"), std::string::npos) << r.error;
}

TEST(HostileRecords, ContentLengthZeroNegativeAndHuge) {
  // The middle one of three point records states the length.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> content;
    std::int32_t words;
    int circles;
  };
  const Case cases[] = {
      {"0: an 8-byte record, the next follows", {}, 0, 2},
      {"-1: the walk ends", pointContent(5, 5), -1, 1},
      {"2^31 - 1: past the end, the walk ends", pointContent(5, 5), kMaxInt, 1},
      {"11: two bytes into the next record, the walk then ends", pointContent(5, 5), 11, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapefileBuilder b;
    b.point(1, 2).raw(c.content, c.words).point(3, 4);
    Result r = convert(b.bytes());
    ASSERT_TRUE(r.ok) << r.error;
    expectSound(r);
    EXPECT_EQ(elementsOf(r.document).circles, c.circles);
    EXPECT_GT(r.warnings, 0u);
    EXPECT_LT(r.largestAllocation, std::size_t{1} << 20);
  }
}

TEST(HostileRecords, CountsZeroNegativeAndHuge) {
  // A polyline of one part of four points (a 120-byte record) and a
  // multipoint of four points, with one count replaced.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> content;
    int circles;
    std::vector<std::string> paths;
    bool warned;
  };
  auto poly = [](std::int32_t parts, std::int32_t points) {
    return polyContent(3, parts, points, {0}, kSquare);
  };
  const Case cases[] = {
      {"NumParts 0", poly(0, 4), 0, {""}, false},
      {"NumParts -1", poly(-1, 4), 0, {}, true},
      {"NumParts 2^31 - 1", poly(kMaxInt, 4), 0, {}, true},
      {"NumPoints 0", poly(1, 0), 0, {""}, false},
      {"NumPoints -1", poly(1, -1), 0, {}, true},
      {"NumPoints 2^31 - 1", poly(1, kMaxInt), 0, {}, true},
      {"NumPoints 5, one point short", poly(1, 5), 0, {}, true},
      // No damage, but nothing drawn: the warning that says so.
      {"MultiPoint count 0", multiPointContent(0, kSquare), 0, {}, true},
      {"MultiPoint count -1", multiPointContent(-1, kSquare), 0, {}, true},
      {"MultiPoint count 2^31 - 1", multiPointContent(kMaxInt, kSquare), 0, {}, true},
      {"MultiPoint count 5, one point short", multiPointContent(5, kSquare), 0, {}, true},
      {"as stored", poly(1, 4), 0, {"M1 8l8 0 0 -8 -8 0 "}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = convert(withRecords(0, 0, 10, 9, {c.content}));
    ASSERT_TRUE(r.ok) << r.error;
    expectSound(r);
    Elements e = elementsOf(r.document);
    EXPECT_EQ(e.circles, c.circles);
    EXPECT_EQ(e.paths, c.paths);
    EXPECT_EQ(r.warnings > 0, c.warned);
    // Nothing the size of a stated count: the document and the
    // vertex buffer's first 8 KB are all there is.
    EXPECT_LT(r.largestAllocation, std::size_t{1} << 20);
  }
}

TEST(HostileRecords, PartsThatDecreaseOrPointPastThePoints) {
  // Six vertices that no simplification removes: (0, 10) (10, 0) (20, 10)
  // (30, 0) (40, 10) (50, 0) in pixels.
  const std::vector<Point> zigzag = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}};
  struct Case {
    const char* name;
    std::vector<std::int32_t> parts;
    std::vector<std::string> paths;
    bool warned;
  };
  const Case cases[] = {
      // Counts 3, -2 and 6 - 1 + 0: the middle part is empty, the last
      // runs from vertex 1 to the end.
      {"decreasing", {0, 3, 1}, {"M0 10l10 -10 10 10 M10 0l10 10 10 -10 10 10 10 -10 "}, false},
      {"repeated", {0, 0, 3}, {"M0 10l10 -10 10 10 M30 0l10 10 10 -10 "}, false},
      {"a start at NumPoints is an empty part", {0, 6}, {"M0 10l10 -10 10 10 10 -10 10 10 10 -10 "},
       false},
      {"a start past NumPoints", {0, 7}, {}, true},
      {"a negative start", {0, -1}, {}, true},
      {"a start of 2^31 - 1", {0, kMaxInt}, {}, true},
      // The last part counts NumPoints from the first part's start on.
      {"a first part after vertex 0", {2}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> content =
        polyContent(3, static_cast<std::int32_t>(c.parts.size()), 6, c.parts, zigzag);
    Result r = convert(withRecords(0, 0, 50, 10, {content}));
    ASSERT_TRUE(r.ok) << r.error;
    expectSound(r);
    EXPECT_EQ(elementsOf(r.document).paths, c.paths);
    EXPECT_EQ(r.warnings > 0, c.warned);
  }
}

TEST(HostileCoordinates, NotFiniteAndHugeVerticesGiveIntegerPixels) {
  const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308, 2.1e9, -2.1e9, 4.3e9};
  for (double v : values) {
    SCOPED_TRACE(v);
    ShapefileBuilder b;
    b.box(0, 0, 100, 100);
    b.point(v, 50).point(50, v).multiPoint({{v, v}, {1, 1}});
    // A vertex anywhere in a line and a ring, and a whole ring of it.
    b.poly(3, {{{0, 0}, {v, 50}, {100, 100}}});
    b.poly(5, {{{0, 0}, {v, v}, {100, 0}, {0, 0}}, {{v, v}, {v, v}, {v, v}}});
    for (Settings s : {Settings{}, Settings{0, 600, 0}, Settings{3, 0, 0}}) {
      Result r = convert(b.bytes(), s);
      ASSERT_TRUE(r.ok) << r.error;
      expectSound(r);
      Elements e = elementsOf(r.document);
      EXPECT_EQ(e.circles, 4);
      EXPECT_EQ(e.paths.size(), 2u);
    }
  }
}

// A side that follows from a box that is not finite may be no size a
// document has: that fails, with the size, before a byte is written. Two
// sides given are the document's size whatever the box.
void expectSizeOrSound(const Result& r, const Settings& s) {
  expectSound(r);
  if (r.ok) return;
  EXPECT_FALSE(s.unitsPerMeter == 0 && s.width != 0 && s.height != 0) << r.error;
  EXPECT_EQ(r.error.rfind("the document would be ", 0), 0u) << r.error;
  EXPECT_EQ(r.document, "");
}

TEST(HostileCoordinates, NotFiniteAndHugeHeaderBoxes) {
  const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308};
  for (int field = 0; field < 4; ++field) {
    for (double v : values) {
      SCOPED_TRACE(std::to_string(field) + " " + std::to_string(v));
      double box[4] = {0, 0, 100, 100};
      box[field] = v;
      ShapefileBuilder b;
      b.box(box[0], box[1], box[2], box[3]);
      b.point(50, 50).poly(5, {{{10, 10}, {10, 90}, {90, 90}, {10, 10}}});
      for (Settings s : {Settings{}, Settings{0, 600, 400}, Settings{0, 0, 400}, Settings{1e-300, 0, 0}}) {
        Result r = convert(b.bytes(), s);
        expectSizeOrSound(r, s);
        if (r.ok) {
          EXPECT_EQ(elementsOf(r.document).circles, 1);
        }
      }
    }
  }
  // Every field at once.
  for (double v : values) {
    ShapefileBuilder b;
    b.box(v, v, v, v).point(50, 50);
    const Settings s{0, 600, 0};
    expectSizeOrSound(convert(b.bytes(), s), s);
  }
}

// The document's size from the scale and the box (and the margin, and the
// precision's finer grid) up to the largest side each holds, and one step
// beyond: there the conversion fails with the size and the limit before a
// byte is written. Where the size fits, the far corner's coordinate is
// written whole, not wrapped.
TEST(DocumentSize, SidesBeyondWhatTheDocumentHoldsFail) {
  constexpr double k2p20 = 1048576;
  const char* tooMany = ", more than a document can hold (a side is 2147483647 at most)";
  const char* notANumber = ": the map's box or the scale is not a number";
  struct Case {
    const char* name;
    double box[4];
    Settings settings;
    std::optional<int> precision;
    std::string error;  // empty: the document is written
    std::string corner;  // the path's step to the box's far corner
  };
  auto at = [](double uom, double width, double height, double margin) {
    Settings s(uom, width, height);
    s.margin = margin;
    return s;
  };
  const Case cases[] = {
      {"the largest side", {0, 0, 2147483647, 1}, at(1, 0, 0, 0), {}, "", "l2147483647 -1"},
      {"a pixel more", {0, 0, 2147483648, 1}, at(1, 0, 0, 0), {}, std::string("the document would be 2147483648 x 1 pixels") + tooMany, ""},
      {"the scale times the box", {0, 0, 100, 50}, at(2.2e7, 0, 0, 0), {}, std::string("the document would be 2200000000 x 1100000000 pixels") + tooMany, ""},
      {"a scale no integer shows", {0, 0, 100, 50}, at(1e300, 0, 0, 0), {}, std::string("the document would be 1e+302 x 5e+301 pixels") + tooMany, ""},
      {"an infinite scale", {0, 0, 100, 50}, at(kInf, 0, 0, 0), {}, std::string("the document would be inf x inf pixels") + tooMany, ""},
      {"a scale not a number", {0, 0, 100, 50}, at(kNaN, 0, 0, 0), {}, std::string("the document would be nan x nan pixels") + notANumber, ""},
      {"a point at an infinite scale", {5, 5, 5, 5}, at(kInf, 0, 0, 0), {}, "", ""},
      {"the margin fits", {0, 0, 2147483641, 1}, at(1, 0, 0, 3), {}, "", "l2147483641 -1"},
      {"the margin grows it too far", {0, 0, 2147483641, 1}, at(1, 0, 0, 4), {}, std::string("the document would be 2147483649 x 9 pixels") + tooMany, ""},
      {"the height that follows a width", {0, 0, 1 / k2p20, 4}, at(0, 1024, 0, 0), {}, std::string("the document would be 1024 x 4294967296 pixels") + tooMany, ""},
      {"an infinite box", {0, 0, kInf, 1}, at(1, 0, 0, 0), {}, std::string("the document would be inf x 1 pixels") + tooMany, ""},
      {"a box not a number", {0, 0, kNaN, 1}, at(0, 800, 0, 0), {}, std::string("the document would be 800 x nan pixels") + notANumber, ""},
      {"both sides given", {0, 0, kNaN, 1}, at(0, 800, 600, 0), {}, "", ""},
      // A finer grid counts steps in the same 32 bits.
      {"the largest side at -precision=3", {0, 0, 2147483.647, 1}, at(1, 0, 0, 0), 3, "", "l2147483.647 -1"},
      {"a step more at -precision=3", {0, 0, 2147483.648, 1}, at(1, 0, 0, 0), 3, "the document would be 2147483.648 x 1 pixels, more than a document can hold (at -precision=3 a side is 2147483.647 at most)", ""},
      {"a given side at -precision=1", {0, 0, 100, 1}, at(0, 300000000, 0, 0), 1, "the document would be 300000000 x 3000000 pixels, more than a document can hold (at -precision=1 a side is 214748364.7 at most)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapefileBuilder b;
    b.box(c.box[0], c.box[1], c.box[2], c.box[3]);
    b.poly(3, {{{c.box[0], c.box[1]}, {c.box[2], c.box[3]}}});
    ConversionRequest request = testing::requestFor(c.settings);
    request.map.precision = c.precision;
    const testing::Converted r = testing::convertInputs(testing::inputsOf(b.bytes()), request);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.ok, c.error.empty());
    if (!r.ok) {
      EXPECT_EQ(r.document, "") << "a failed size wrote bytes";
      continue;
    }
    const std::string& document = r.document;
    // Integer steps only on the whole-pixel grid.
    EXPECT_EQ(c.precision ? testing::xmlProblem(document) : documentProblem(document), "");
    if (!c.corner.empty()) {
      EXPECT_NE(document.find(c.corner + " '"), std::string::npos) << document;
    }
  }
}

// One polyline record of `count` vertices, vertex k at pixel `pixel(k)`, at
// scale 1 with the box's top-left at (0, 0): world (x, -y) is pixel (x, y).
// Pixels are not below 0.
template <typename PixelOf>
std::vector<std::uint8_t> lineFile(std::size_t count, PixelOf pixel) {
  double xMax = 0, yMax = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const PixelPoint p = pixel(k);
    xMax = std::max(xMax, double(p.x));
    yMax = std::max(yMax, double(p.y));
  }
  std::vector<std::uint8_t> file = ShapefileBuilder().box(0, -yMax, xMax, 0).bytes();
  const std::uint64_t contentBytes = 44 + 4 + 16 * std::uint64_t(count);
  std::vector<std::uint8_t> head(8, 0);
  testing::setBigInt32(head, 0, 1);  // record number 1
  testing::setBigInt32(head, kContentLengthOffset,
                       static_cast<std::int32_t>(contentBytes / 2));
  putInt32(head, 3);
  for (double v : {0.0, -yMax, xMax, 0.0}) putDouble(head, v);
  putInt32(head, 1);
  putInt32(head, static_cast<std::int32_t>(count));
  putInt32(head, 0);
  const std::size_t at = file.size();
  file.insert(file.end(), head.begin(), head.end());
  file.resize(at + head.size() + 16 * count);
  std::uint8_t* out = file.data() + at + head.size();
  for (std::size_t k = 0; k < count; ++k) {
    const PixelPoint p = pixel(k);
    const double xy[2] = {double(p.x), double(-p.y)};
    std::memcpy(out + 16 * k, xy, 16);
  }
  testing::setBigInt32(file, kFileLengthOffset, static_cast<std::int32_t>(file.size() / 2));
  return file;
}

std::vector<std::uint8_t> lineFile(const std::vector<PixelPoint>& pixels) {
  return lineFile(pixels.size(), [&pixels](std::size_t k) { return pixels[k]; });
}

std::vector<PixelPoint> onlyPath(const Result& r) {
  Elements e = elementsOf(r.document);
  if (e.paths.size() != 1) return {};
  std::vector<std::vector<PixelPoint>> subpaths = subpathsOf(e.paths[0]);
  return subpaths.size() == 1 ? subpaths[0] : std::vector<PixelPoint>{};
}

TEST(HostileParts, TenMillionVerticesOnAStraightLine) {
  constexpr std::int32_t kVertices = 10'000'000;
  Result r = convert(lineFile(kVertices, [](std::size_t k) {
    return PixelPoint{static_cast<std::int32_t>(k), 0};
  }));
  ASSERT_TRUE(r.ok) << r.error;
  expectSound(r);
  EXPECT_EQ(elementsOf(r.document).paths, std::vector<std::string>{"M0 0l9999999 0 "});
  // The tracking sees the vertex buffer of a part that is there, so the
  // small bounds above are no accident of the tracking.
  if (kAllocationsTracked) {
    EXPECT_GE(r.largestAllocation, sizeof(PixelPoint) * kVertices);
  }
}

TEST(HostileParts, ARandomLineOfAMillionVerticesKeepsItsEnds) {
  constexpr std::int32_t kVertices = 1'000'000;
  std::mt19937 random(6);
  std::uniform_int_distribution<int> step(-3, 3);
  std::vector<PixelPoint> pixels(kVertices);
  PixelPoint at{5000, 5000};
  for (PixelPoint& p : pixels) {
    at.x = std::clamp(at.x + step(random), 0, 10000);
    at.y = std::clamp(at.y + step(random), 0, 10000);
    p = at;
  }
  Result r = convert(lineFile(pixels));
  ASSERT_TRUE(r.ok) << r.error;
  expectSound(r);
  std::vector<PixelPoint> drawn = onlyPath(r);
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn.front(), pixels.front());
  EXPECT_EQ(drawn.back(), pixels.back());
  EXPECT_LT(drawn.size(), pixels.size());
}

TEST(HostileParts, ZigzagWhereEverySplitIsLopsided) {
  // Vertex k at (k, (-1)^k k): the vertex farthest from the chord of any
  // run that starts at vertex 0 is the one before its end, so each split
  // takes one vertex off and the subdivision goes n levels deep. Every
  // vertex is farther than the tolerance from its chord and stays.
  constexpr std::int32_t kVertices = 20'000;
  std::vector<PixelPoint> pixels(kVertices);
  for (std::int32_t k = 0; k < kVertices; ++k) {
    pixels[static_cast<std::size_t>(k)] = {k, (k % 2 == 0 ? k : -k) + kVertices};
  }
  Result r = convert(lineFile(pixels));
  ASSERT_TRUE(r.ok) << r.error;
  expectSound(r);
  EXPECT_EQ(onlyPath(r), pixels);
}

// Running out of memory midway (a vertex buffer too large to allocate)
// leaves neither a temporary file nor a changed target: the output's
// destructor removes what the conversion wrote.
TEST(HostileParts, RunningOutOfMemoryLeavesNoTemporaryFile) {
  if (!kAllocationsTracked) GTEST_SKIP() << "no allocation can be made to fail here";
  testing::TempDir dir;
  const std::vector<std::uint8_t> line =
      lineFile(200'000, [](std::size_t k) { return PixelPoint{static_cast<std::int32_t>(k), 0}; });
  testing::writeFile(dir.file("line.shp"), std::string(line.begin(), line.end()));
  testing::writeFile(dir.file("line.svg"), "before");
  ConversionRequest request;
  request.layer().input.derivePaths(dir.file("line.shp"));
  request.outputPath = dir.file("line.svg");
  Diagnostics diagnostics(nullptr);
  ShapeConverter converter(request, diagnostics);
  gFailAbove = 1 << 20;  // the part's 1.6 MB of pixels
  EXPECT_THROW(converter.convert(), std::bad_alloc);
  gFailAbove = SIZE_MAX;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"line.shp", "line.svg"}));
  EXPECT_EQ(testing::readFile(dir.file("line.svg")), "before");
  // Without the limit the same conversion succeeds.
  EXPECT_NO_THROW(converter.convert());
  EXPECT_NE(testing::readFile(dir.file("line.svg")), "before");
}

}  // namespace
}  // namespace quillmap
