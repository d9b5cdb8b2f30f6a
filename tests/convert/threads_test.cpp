// The document and the warnings are the same bytes whatever the number of
// threads: over every real fixture, as it is and projected, and over made
// files that bring every warning, the walk's resyncs, a record too large
// to keep in memory and projected bounds that NaN and -0 put to the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "convert/Conversion.h"
#include "platform/Platform.h"
#include "support/ConvertBytes.h"
#include "support/ShapefileBuilder.h"
#include "support/TableBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

using testing::Part;
using testing::Point;
using testing::polyContent;
using testing::ShapefileBuilder;

using Output = testing::Converted;

Output convert(const std::vector<std::uint8_t>& shp, const std::vector<std::uint8_t>* shx,
               unsigned threads, const ViewSettings& view = {}, const MapRequest& map = {}) {
  ConversionRequest request = testing::requestFor(view);
  request.map = map;
  request.run.threads = threads;
  std::optional<SpanIndexSource> index;
  if (shx) index.emplace(Bytes(shx->data(), shx->size()));
  return testing::convertInputs(testing::inputsOf(shp, index ? &*index : nullptr), request);
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path) {
  const std::string text = testing::readFile(path.string());
  return {text.begin(), text.end()};
}

void expectSameForEveryThreadCount(const std::string& name, const std::vector<std::uint8_t>& shp,
                                   const std::vector<std::uint8_t>* shx, const ViewSettings& view,
                                   const MapRequest& map = {}) {
  const Output one = convert(shp, shx, 1, view, map);
  for (unsigned threads : {2u, 7u, 16u, 0u}) {
    const Output many = convert(shp, shx, threads, view, map);
    EXPECT_EQ(many.ok, one.ok) << name << ", " << threads << " threads";
    EXPECT_TRUE(many.document == one.document) << name << ", " << threads << " threads";
    EXPECT_EQ(many.err, one.err) << name << ", " << threads << " threads";
    EXPECT_TRUE(many.stats == one.stats) << name << ", " << threads << " threads";
  }
}

TEST(Threads, EveryRealFixtureGivesTheSameBytes) {
  const std::filesystem::path root = std::filesystem::path(QUILLMAP_TEST_DATA) / "real";
  int files = 0;
  for (const auto& folder : std::filesystem::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().extension() != ".shp") continue;
      const std::vector<std::uint8_t> shp = bytesOf(entry.path());
      std::filesystem::path shxPath = entry.path();
      shxPath.replace_extension(".shx");
      std::vector<std::uint8_t> shx;
      if (std::filesystem::exists(shxPath)) shx = bytesOf(shxPath);
      ViewSettings view;
      view.width = 600;
      // Projected, the bounds come from a pass over the records first.
      for (ProjectionKind kind : {ProjectionKind::None, ProjectionKind::EqualEarth, ProjectionKind::Albers}) {
        MapRequest map;
        map.projection.kind = kind;
        expectSameForEveryThreadCount(entry.path().filename().string() + " projection " +
                                          std::to_string(static_cast<int>(kind)),
                                      shp, shx.empty() ? nullptr : &shx, view, map);
      }
      ++files;
    }
  }
  EXPECT_GE(files, 20);
}

// Every kind of record and every warning a record can bring, many times
// over, so that the counts of the warnings not shown are summed too.
TEST(Threads, EveryWarningInRecordOrder) {
  ShapefileBuilder b;
  for (int i = 0; i < 3000; ++i) {
    const double x = i % 97, y = i % 89;
    switch (i % 9) {
      case 0: b.point(x, y); break;
      case 1: b.poly(3, {{{x, y}, {x + 5, y + 1}, {x + 2, y + 7}}}); break;
      case 2: b.poly(5, {{{x, y}, {x + 9, y}, {x + 9, y + 9}, {x, y}}, {{x, y}, {x + 1, y + 1}}}); break;
      case 3: b.multiPoint({{x, y}, {y, x}}); break;
      case 4: b.nullRecord(); break;
      case 5: b.raw({1, 0, 0, 0, 1, 2}); break;  // a point cut short
      case 6: b.raw(polyContent(3, 2, 3, {0, 7}, {{0, 0}, {1, 1}, {2, 2}})); break;  // a part outside
      case 7: b.raw({42, 0, 0, 0}); break;  // no shapefile type
      case 8: b.raw({3, 0, 0, 0, 9, 0}); break;  // a line whose fields do not fit
    }
  }
  const std::vector<std::uint8_t> shp = b.bytes();
  const Output one = convert(shp, nullptr, 1);
  EXPECT_NE(one.err.find("more records with the same problem"), std::string::npos);
  expectSameForEveryThreadCount("all warnings", shp, nullptr, {});
}

// Bytes that cannot be read between records: the walk goes on from the
// index, and says so, at the same places whatever the threads.
TEST(Threads, ResyncsFromTheIndex) {
  std::vector<std::uint8_t> shx;
  std::vector<std::uint8_t> shp = testing::pointsWithGaps(2000, 37, 5, shx);
  shp.resize(shp.size() - 9);  // and the last record cut short
  const Output one = convert(shp, &shx, 1);
  EXPECT_NE(one.err.find("going on from the index"), std::string::npos);
  expectSameForEveryThreadCount("resyncs", shp, &shx, {});
}

// Records the walk steps over from the index count as read and damaged,
// once each, in file order and in the drawing order of proportional
// circles, whatever the threads.
TEST(Threads, RecordsTheWalkStepsOverAreCountedOnce) {
  ShapefileBuilder b;
  testing::TableBuilder table;
  table.field("V", 'N', 6, 0);
  const std::uint32_t records = 3000;
  for (std::uint32_t i = 0; i < records; ++i) {
    b.point(i % 97, i % 89);
    table.row({std::to_string(i % 50 + 1)});
  }
  std::vector<std::uint8_t> shp = b.bytes();
  const std::vector<std::uint8_t> shx = b.index();
  const std::vector<std::uint8_t> dbf = table.bytes();
  std::vector<std::uint32_t> broken = {1500, 1501, 1502};  // a run, besides one in 37
  for (std::uint32_t n = 1; n < records; n += 37) broken.push_back(n);
  const testing::RecordBreak ways[] = {testing::RecordBreak::ForeignType, testing::RecordBreak::NegativeLength,
                                       testing::RecordBreak::LengthPastTheEnd};
  for (std::uint32_t n : broken) testing::breakRecord(shp, shx, n, ways[n % 3]);

  ConversionStats expected;
  expected.recordsRead = records;
  expected.damaged = broken.size();
  expected.drawn = records - broken.size();
  SpanIndexSource index(Bytes(shx.data(), shx.size()));
  for (const char* radiusField : {"", "V"}) {
    auto run = [&](unsigned threads) {
      ConversionRequest request = testing::requestFor({});
      request.run.threads = threads;
      request.layer().theme.radiusField = radiusField;
      return testing::convertInputs(testing::inputsOf(shp, dbf, &index), request);
    };
    const testing::Converted one = run(1);
    ASSERT_TRUE(one.ok) << one.err;
    ConversionStats counts = one.stats;
    counts.outputBytes = 0;
    EXPECT_TRUE(counts == expected) << radiusField << ": " << counts.recordsRead << " read, "
                                    << counts.damaged << " damaged, " << counts.drawn << " drawn";
    for (unsigned threads : {3u, 16u}) {
      const testing::Converted many = run(threads);
      EXPECT_TRUE(many.document == one.document) << radiusField << ", " << threads << " threads";
      EXPECT_EQ(many.err, one.err) << radiusField << ", " << threads << " threads";
      EXPECT_TRUE(many.stats == one.stats) << radiusField << ", " << threads << " threads";
    }
  }
}

// A record whose path data is larger than a batch may keep goes out as it
// is made, between its neighbours.
TEST(Threads, ARecordLargerThanABatchKeeps) {
  ShapefileBuilder b;
  for (int i = 0; i < 50; ++i) b.point(i, i);
  std::vector<Part> parts;
  for (int i = 0; i < 320000; ++i) {
    const double x = i % 1000, y = 3.0 * (i / 1000);
    parts.push_back({{x, y}, {x + 0.5, y + 2}, {x + 1, y}});
  }
  b.poly(3, parts);
  for (int i = 0; i < 50; ++i) b.poly(3, {{{0, 0}, {double(i), 5}}});
  const std::vector<std::uint8_t> shp = b.bytes();
  ViewSettings view;
  view.unitsPerMeter = 4;
  const Output one = convert(shp, nullptr, 1, view);
  EXPECT_GT(one.document.size(), std::size_t{5} << 20);  // beyond the 4 MB a batch keeps
  expectSameForEveryThreadCount("one large record", shp, nullptr, view);
}

// Degrees over more than the 4 MB the default keeps on one thread, so that
// the default runs in batches too. Each record begins with a NaN, which the
// bounds of a whole pass skip; the farthest points come last, and the
// bounds meet -0 and 0 on the left and at the bottom.
TEST(Threads, ProjectedBoundsOfALargeFile) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ShapefileBuilder b;
  b.point(0.0, -0.0);
  for (int i = 0; i < 90000; ++i) {
    const double x = (i % 2 == 0 ? -0.0 : 0.0), y = (i % 3 == 0 ? 0.0 : -0.0);
    const double far = 1 + 170.0 * i / 90000;
    b.multiPoint({{nan, y}, {x, nan}, {far, far / 2}, {x, y}});
  }
  const std::vector<std::uint8_t> shp = b.bytes();
  ASSERT_GT(shp.size(), std::size_t{4} << 20);
  MapRequest map;
  map.projection.kind = ProjectionKind::EqualEarth;
  const Output one = convert(shp, nullptr, 1, {}, map);
  ASSERT_TRUE(one.ok) << one.err;
  expectSameForEveryThreadCount("large projected", shp, nullptr, {}, map);
}

// Circles drawn largest first and classes over a table of many rows: the
// table's passes and the drawing order run in several ranges and batches.
// Values tie, are zero, negative, -0 or missing; ids repeat; the last
// records have no row.
TEST(Threads, ProportionalCirclesAndAttributesOfManyRecords) {
  ShapefileBuilder b;
  testing::TableBuilder table;
  table.field("ID", 'N', 8, 0).field("V", 'N', 10, 1).field("NAME", 'C', 12, 0);
  const int rows = 140000;
  for (int i = 0; i < rows + 500; ++i) {
    b.point(i % 997, i % 991);
    if (i >= rows) continue;
    const int v = (i * 7919) % 3001 - 100;
    table.row({std::to_string(i % 50000), i % 13 == 0 ? "" : i % 17 == 0 ? "-0.0" : std::to_string(v),
               "n" + std::to_string(i % 37)});
  }
  const std::vector<std::uint8_t> shp = b.bytes();
  const std::vector<std::uint8_t> dbf = table.bytes();
  auto run = [&](unsigned threads, BreakMethod breaks) {
    ConversionRequest request = testing::requestFor({});
    request.run.threads = threads;
    request.layer().theme.radiusField = "V";
    request.layer().theme.fillBy = "V";
    request.layer().theme.breaks = breaks;
    request.layer().theme.legend = true;
    request.layer().attributes.idField = "ID";
    request.layer().attributes.dataFields = {"*"};
    return testing::convertInputs(testing::inputsOf(shp, dbf), request);
  };
  for (BreakMethod breaks : {BreakMethod::Quantile, BreakMethod::Natural}) {
    const testing::Converted one = run(1, breaks);
    ASSERT_TRUE(one.ok) << one.err;
    ASSERT_NE(one.err.find("repeat the id"), std::string::npos) << one.err;
    for (unsigned threads : {2u, 3u, 16u}) {
      const testing::Converted many = run(threads, breaks);
      EXPECT_TRUE(many.document == one.document) << static_cast<int>(breaks) << ", " << threads << " threads";
      EXPECT_EQ(many.err, one.err) << static_cast<int>(breaks) << ", " << threads << " threads";
    }
  }
}

// Circles of a walk that loses its step and goes on from the index: the
// batches of the gathering walk warn, the records after a broken one are
// not the n-th the walk hands out, and the last records have no row.
TEST(Threads, ProportionalCirclesOfAWalkThatResyncs) {
  std::vector<std::uint8_t> shx;
  std::vector<std::uint8_t> shp = testing::pointsWithGaps(30000, 37, 5, shx);
  // Records the walk steps over: the records after them are not the n-th.
  for (std::uint32_t number : {100u, 12000u, 25001u}) {
    testing::breakRecord(shp, shx, number, testing::RecordBreak::NegativeLength);
  }
  testing::TableBuilder table;
  table.field("V", 'N', 6, 0);
  for (int i = 0; i < 29000; ++i) table.row({std::to_string(i % 500)});
  const std::vector<std::uint8_t> dbf = table.bytes();
  SpanIndexSource index(Bytes(shx.data(), shx.size()));
  auto run = [&](unsigned threads) {
    ConversionRequest request = testing::requestFor({});
    request.run.threads = threads;
    request.layer().theme.radiusField = "V";
    request.layer().attributes.dataFields = {"*"};
    return testing::convertInputs(testing::inputsOf(shp, dbf, &index), request);
  };
  const testing::Converted one = run(1);
  ASSERT_TRUE(one.ok) << one.err;
  ASSERT_NE(one.err.find("going on from the index"), std::string::npos) << one.err;
  for (unsigned threads : {2u, 5u, 16u}) {
    const testing::Converted many = run(threads);
    EXPECT_TRUE(many.document == one.document) << threads << " threads";
    EXPECT_EQ(many.err, one.err) << threads << " threads";
  }
}

// Text in a double-byte code page goes through the system's one converter,
// which the batches' threads take in turn.
TEST(Threads, TextOfADoubleByteTableOnManyThreads) {
  if (!platform::CodePageConverter(936).isOpen()) GTEST_SKIP() << "no converter for GBK here";
  ShapefileBuilder b;
  testing::TableBuilder table;
  table.field("NAME", 'C', 20, 0);
  // "中文" and "汉字" in GBK, with a number that differs row by row.
  const std::string words[] = {"\xD6\xD0\xCE\xC4", "\xBA\xBA\xD7\xD6"};
  for (int i = 0; i < 20000; ++i) {
    b.point(i % 101, i % 103);
    table.row({words[i % 2] + std::to_string(i)});
  }
  const std::vector<std::uint8_t> shp = b.bytes();
  const std::vector<std::uint8_t> dbf = table.bytes();
  auto run = [&](unsigned threads) {
    ConversionRequest request = testing::requestFor({});
    request.run.threads = threads;
    request.layer().attributes.dataFields = {"*"};
    request.layer().attributes.encoding = "GBK";
    return testing::convertInputs(testing::inputsOf(shp, dbf), request);
  };
  const testing::Converted one = run(1);
  ASSERT_TRUE(one.ok) << one.err;
  ASSERT_NE(one.document.find("data-name='\xE4\xB8\xAD\xE6\x96\x87" "19998'"), std::string::npos);
  for (unsigned threads : {4u, 16u}) {
    const testing::Converted many = run(threads);
    EXPECT_TRUE(many.document == one.document) << threads << " threads";
    EXPECT_EQ(many.err, one.err) << threads << " threads";
  }
}

}  // namespace
}  // namespace quillmap
