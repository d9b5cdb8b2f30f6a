#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "shapefile/RecordWalker.h"
#include "support/ShapefileBuilder.h"
#include "svg/BlockWriter.h"
#include "svg/PathDataBuilder.h"

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#define QUILLMAP_HAVE_PTHREAD 1
#endif

namespace quillmap {
namespace {

using testing::Point;
using testing::ShapefileBuilder;

// World units are pixels: x and y are only truncated.
ViewTransform identityView() {
  ViewTransform view;
  view.scaleX = 1;
  view.scaleY = 1;
  return view;
}

std::vector<std::uint8_t> pointBytes(const std::vector<Point>& points) {
  std::vector<std::uint8_t> bytes;
  for (const Point& p : points) {
    testing::putDouble(bytes, p.x);
    testing::putDouble(bytes, p.y);
  }
  return bytes;
}

// One part through loadPart and flushPart.
std::string partText(const std::vector<Point>& points) {
  PathDataBuilder builder(identityView());
  MemoryBlockWriter writer;
  builder.beginRecord(writer);
  std::vector<std::uint8_t> bytes = pointBytes(points);
  builder.loadPart(static_cast<std::int32_t>(points.size()), bytes.data());
  builder.flushPart();
  writer.flushAll();
  return writer.bytes;
}

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// (100 k, 100 (k mod 2)) for k from 0 to count - 1, shifted down by `dy`.
std::vector<Point> zigzag(int count, double dy = 0) {
  std::vector<Point> points;
  for (int k = 0; k < count; ++k) points.push_back({100.0 * k, 100.0 * (k % 2) + dy});
  return points;
}

// (1000 k, 100 (k mod 2)): steps of 9 and 10 characters.
std::vector<Point> wideZigzag(int count) {
  std::vector<Point> points;
  for (int k = 0; k < count; ++k) points.push_back({1000.0 * k, 100.0 * (k % 2)});
  return points;
}

struct PartCase {
  const char* name;
  std::vector<Point> points;
  std::string text;
};

TEST(PathDataBuilder, WritesEachPartAsMoveAndSimplifiedSteps) {
  // Two steps of the zigzag ("100 100 " and "100 -100 ") take 17 characters.
  const std::string twelvePairs = repeat("100 100 100 -100 ", 12);
  const std::vector<PartCase> cases = {
      {"point on the chord", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, "M0 0l10 0 0 10 "},
      {"one point three times", {{7, 3}, {7, 3}, {7, 3}}, "M7 3l0 0 "},
      {"repeats", {{5, 5}, {5, 5}, {6, 6}, {6, 6}}, "M5 5l1 1 "},
      {"0.6 pixel off the chord", {{0, 0}, {0, 1}, {3, 4}}, "M0 0l3 4 "},
      {"1.2 pixels off the chord", {{0, 0}, {0, 2}, {3, 4}}, "M0 0l0 2 3 2 "},
      {"beyond the first end", {{0, 0}, {-1, 0}, {10, 0}}, "M0 0l-1 0 11 0 "},
      {"beyond the last end", {{0, 0}, {11, 0}, {10, 0}}, "M0 0l11 0 -1 0 "},
      {"coinciding ends", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}, "M0 0l2 0 -2 0 "},
      // (3, 4) and (4, 3) are both 5 from the ends; were the later one to
      // split, every point would stay.
      {"equal distances, earliest splits",
       {{0, 0}, {3, 4}, {4, 3}, {4, 1}, {0, 0}},
       "M0 0l3 4 1 -3 -4 -1 "},
      // (5, 4) and (6, 4) are both 4 from the chord; the earlier splits and
      // drops the later (the other way round gives "M0 0l6 4 14 -4 ").
      {"equal distances from the chord", {{0, 0}, {5, 4}, {6, 4}, {20, 0}}, "M0 0l5 4 15 -4 "},
      {"exactly the tolerance", {{0, 0}, {2, 4}, {3, 4}}, "M0 0l2 4 1 0 "},
      {"two vertices", {{3, 4}, {8, 1}}, "M3 4l5 -3 "},
      {"two equal vertices", {{3, 4}, {3, 4}}, "M3 4l0 0 "},
      {"truncated toward zero", {{-0.5, 2.9}, {-1.5, -2.9}}, "M0 2l-1 -4 "},
      // The 25th step starts a line (1 + 12 x 17 = 205 before it), so does
      // the 49th; the last line has the remaining 11 steps and no break.
      {"sixty zigzag points", zigzag(60),
       "M0 0l" + twelvePairs + "\r\n" + twelvePairs + "\r\n" + repeat("100 100 100 -100 ", 5) +
           "100 100 "},
      {"no break after the last step", zigzag(49), "M0 0l" + twelvePairs + "\r\n" + twelvePairs},
      // 1 + 11 x 9 + 10 x 10 = 200 exactly before the 22nd step.
      {"a count of exactly 200", wideZigzag(23),
       "M0 0l" + repeat("1000 100 1000 -100 ", 10) + "1000 100 \r\n1000 -100 "},
      // The largest x is also the removal mark: compaction drops the last
      // point and it is put back; an inner point with that x stays dropped.
      {"last x is the removal mark", {{0, 0}, {5, 3}, {2147483647, 0}}, "M0 0l5 3 2147483642 -3 "},
      {"inner x is the removal mark", {{0, 0}, {2147483647, 5}, {0, 10}}, "M0 0l0 10 "},
      {"first x is the removal mark", {{2147483647, 1}, {0, 1}}, "M2147483647 1l-2147483647 0 "},
      {"one vertex", {{4, 4}}, ""},
  };
  for (const PartCase& c : cases) {
    EXPECT_EQ(partText(c.points), c.text) << c.name;
  }
}

// Owns a main file and the records walked from it.
struct RecordFile {
  explicit RecordFile(const ShapefileBuilder& builder) : bytes(builder.bytes()) {
    NullWarningSink ignore;
    RecordWalker walker(Bytes(bytes), ignore);
    ShapeRecord record;
    while (walker.next(record)) records.push_back(record);
  }
  std::vector<std::uint8_t> bytes;
  std::vector<ShapeRecord> records;
};

struct RecordResult {
  std::int32_t result;
  std::string text;
};

RecordResult writeRecord(ElementWriter& builder, const ShapeRecord* record) {
  MemoryBlockWriter writer;
  std::int32_t result = builder.write(writer, record);
  writer.flushAll();
  return {result, writer.bytes};
}

TEST(PathDataBuilder, WritesTheRecordsPartsInOrderAndSkipsTooShortOnes) {
  RecordFile file(ShapefileBuilder()
                      .poly(3, {{{0, 0}, {10, 0}, {10, 10}},
                                {{20, 20}, {30, 20}, {30, 30}},
                                {{5, 5}, {6, 9}, {1, 1}}})
                      .poly(5, {{{1, 1}}, {{2, 2}, {4, 6}}, {{9, 9}}})
                      .poly(3, {{{1, 1}}, {{9, 9}}})
                      .raw(testing::polyContent(3, 0, 0, {}, {}))
                      .point(1, 2)
                      .nullRecord()
                      .poly(3, {{{0, 0}, {0, 2}, {3, 4}}}));
  ASSERT_EQ(file.records.size(), 7u);
  PathDataBuilder builder(identityView());

  RecordResult three = writeRecord(builder, &file.records[0]);
  EXPECT_EQ(three.result, 1);
  EXPECT_EQ(three.text, "M0 0l10 0 0 10 M20 20l10 0 0 10 M5 5l1 4 -5 -8 ");
  // A single part right after them begins with its move too.
  EXPECT_EQ(writeRecord(builder, &file.records[6]).text, "M0 0l0 2 3 2 ");

  RecordResult middle = writeRecord(builder, &file.records[1]);
  EXPECT_EQ(middle.result, 1);
  EXPECT_EQ(middle.text, "M2 2l2 4 ");

  for (std::size_t i = 2; i < 6; ++i) {
    RecordResult none = writeRecord(builder, &file.records[i]);
    EXPECT_EQ(none.result, 0) << "record " << i + 1;
    EXPECT_EQ(none.text, "") << "record " << i + 1;
  }
  EXPECT_EQ(writeRecord(builder, nullptr).result, 0);

  // Each record starts afresh after one that wrote nothing.
  RecordResult again = writeRecord(builder, &file.records[1]);
  EXPECT_EQ(again.result, 1);
  EXPECT_EQ(again.text, "M2 2l2 4 ");
}

TEST(PathDataBuilder, DrawsEveryPolylineAndPolygonType) {
  for (std::int32_t type : {3, 5, 13, 15, 23, 25}) {
    RecordFile file(ShapefileBuilder().poly(type, {{{0, 0}, {0, 2}, {3, 4}}}));
    PathDataBuilder builder(identityView());
    RecordResult r = writeRecord(builder, &file.records.at(0));
    EXPECT_EQ(r.result, 1) << "type " << type;
    EXPECT_EQ(r.text, "M0 0l0 2 3 2 ") << "type " << type;
  }
}

TEST(PathDataBuilder, CountsEachPartsLineFromItsOwnStart) {
  // 25 steps each: the 25th starts a line in both parts.
  RecordFile file(ShapefileBuilder().poly(3, {zigzag(26), zigzag(26, 1000)}));
  PathDataBuilder builder(identityView());
  const std::string twelvePairs = repeat("100 100 100 -100 ", 12);
  EXPECT_EQ(writeRecord(builder, &file.records.at(0)).text,
            "M0 0l" + twelvePairs + "\r\n100 100 M0 1000l" + twelvePairs + "\r\n100 100 ");
}

// The steps written after the move, and the move's point.
struct ParsedPath {
  std::int64_t x0 = 0, y0 = 0, dx = 0, dy = 0, steps = 0;
  std::size_t longestLine = 0;
};

ParsedPath parsePath(const std::string& text) {
  ParsedPath parsed;
  const char* p = text.c_str();
  char* end = nullptr;
  EXPECT_EQ(*p, 'M');
  parsed.x0 = std::strtoll(p + 1, &end, 10);
  parsed.y0 = std::strtoll(end, &end, 10);
  EXPECT_EQ(*end, 'l');
  p = end + 1;
  while (*p != '\0') {
    parsed.dx += std::strtoll(p, &end, 10);
    parsed.dy += std::strtoll(end, &end, 10);
    EXPECT_EQ(*end, ' ');
    p = end + 1;
    if (*p == '\r') p += 2;
    ++parsed.steps;
  }
  std::size_t start = 0;
  for (std::size_t brk = text.find("\r\n"); start < text.size(); brk = text.find("\r\n", start)) {
    if (brk == std::string::npos) brk = text.size();
    parsed.longestLine = std::max(parsed.longestLine, brk - start);
    start = brk + 2;
  }
  return parsed;
}

TEST(PathDataBuilder, SimplifiesAPartOfMillionsOfVertices) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> step(-3, 3);
  std::vector<Point> walk(2000000);
  double x = 0, y = 0;
  for (Point& p : walk) {
    x += step(random);
    y += step(random);
    p = {x, y};
  }
  std::string text = partText(walk);
  ParsedPath parsed = parsePath(text);
  EXPECT_EQ(parsed.x0, std::int64_t(walk[0].x));
  EXPECT_EQ(parsed.y0, std::int64_t(walk[0].y));
  // The steps lead from the first to the last vertex.
  EXPECT_EQ(parsed.x0 + parsed.dx, std::int64_t(walk.back().x));
  EXPECT_EQ(parsed.y0 + parsed.dy, std::int64_t(walk.back().y));
  EXPECT_GT(parsed.steps, 1000);
  EXPECT_LT(parsed.steps, 2000000);
  EXPECT_LE(parsed.longestLine, 250u);
}

// Each farthest point is the one before the last, so a recursive form would
// nest one call deeper a point; a small stack shows the difference.
std::vector<Point> rightPeelingZigzag(int count) {
  std::vector<Point> points;
  for (int k = 0; k < count; ++k) points.push_back({100.0 * k, (k % 2) * (100.0 + k)});
  return points;
}

struct DeepRun {
  std::vector<Point> points;
  std::string text;
};

void* runDeep(void* arg) {
  auto* run = static_cast<DeepRun*>(arg);
  run->text = partText(run->points);
  return nullptr;
}

TEST(PathDataBuilder, SimplifyNeedsNoDeepStack) {
  DeepRun run{rightPeelingZigzag(16000), {}};
#ifdef QUILLMAP_HAVE_PTHREAD
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, runDeep, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
#else
  runDeep(&run);
#endif
  ParsedPath parsed = parsePath(run.text);
  EXPECT_EQ(parsed.steps, 15999);  // every point stays
  EXPECT_EQ(parsed.x0 + parsed.dx, 1599900);
  EXPECT_EQ(parsed.y0 + parsed.dy, 100 + 15999);
  EXPECT_EQ(run.text.substr(0, 24), "M0 0l100 101 100 -101 10");
}

TEST(PathDataBuilder, SurvivesDifferencesBeyondThirtyTwoBits) {
  // No defined text; the run must only end without fault.
  std::string text = partText({{-2000000000, 0}, {2000000000, 5}, {-2000000000, 10}, {0, 0}});
  EXPECT_EQ(text.substr(0, 14), "M-2000000000 0");
}

// The buffer doubles for small growth, and takes no more than asked for a
// large part: a part's pixels never take twice what they need.
TEST(PathDataBuilder, BufferGrowsByDoublingOrToWhatAPartNeeds) {
  VertexBuffer buffer;
  EXPECT_EQ(buffer.capacity(), 1024u);
  for (std::int32_t i = 0; i < 1000; ++i) *buffer.end++ = {i, -i};
  buffer.grow(500);
  EXPECT_EQ(buffer.capacity(), 2048u);
  buffer.grow(5000);
  EXPECT_EQ(buffer.capacity(), 6000u);
  ASSERT_EQ(buffer.size(), 1000u);
  EXPECT_EQ(buffer.begin[999], (PixelPoint{999, -999}));
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.capacity(), 6000u);
  buffer.grow(6000);
  EXPECT_EQ(buffer.capacity(), 6000u);
}

}  // namespace
}  // namespace quillmap
