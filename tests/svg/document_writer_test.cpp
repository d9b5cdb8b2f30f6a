/*
 * Builds small shapefiles in memory, turns them into SVG text and compares that text with literal
 * strings. Most tests go through one helper, which opens a group, renders each walked record into
 * the same memory writer, closes the document and returns its bytes. A second helper cuts away
 * head and tail, so that a case states only the elements its records should give. Warnings land in
 * a recording sink, where their number, kind and wording can be checked. The last two tests leave
 * the document out and call the coordinate formatter on walked records directly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shapefile/RecordWalker.h"
#include "support/ShapefileBuilder.h"
#include "svg/BlockWriter.h"
#include "svg/CoordinateFormatter.h"
#include "svg/RecordRenderer.h"
#include "svg/SvgDocumentWriter.h"

namespace quillmap {
namespace {

using testing::Point;
using testing::ShapefileBuilder;

struct Warning {
  WarningKind kind;
  std::string message;
};

class RecordingSink final : public WarningSink {
 public:
  // The message arrives as a view that owns no text, so it is copied to stay readable after the
  // call.
  void warn(WarningKind kind, std::string_view message) override {
    warnings.push_back({kind, std::string(message)});
  }
  std::vector<Warning> warnings;
};

// Origin (100, 250), two pixels a world unit, y growing downward: the box
// from (100, 200) to (300, 250) is 400 x 100 pixels.
ViewTransform mapView() {
  ViewTransform view;
  view.width = 200;
  view.height = 50;
  view.originX = 100;
  view.originY = 250;
  // Scales are world units per pixel and divide the distance from the origin: x = 101 gives (101 -
  // 100) / 0.5 = 2. The negative y scale turns the axis over, so y = 249 gives (249 - 250) / -0.5
  // = 2.
  view.scaleX = 0.5;
  view.scaleY = -0.5;
  return view;
}

// Matches only the default style "s" of document(); a document with another style cannot go
// through elements().
constexpr char kGroupLine[] = "<g style='s'>\r\n";
constexpr char kEnd[] = "</g></svg>";

// The whole document, as the converter drives the writer.
std::string document(const ViewTransform& view, const ShapefileBuilder& file,
                     RecordingSink& warnings, const std::u16string& style = u"s") {
  std::vector<std::uint8_t> bytes = file.bytes();
  MemoryBlockWriter writer;
  SvgDocumentWriter doc(writer, view);
  doc.openGroup(style);
  RecordRenderer renderer(view, warnings);
  // The walker gets its own sink, so the caller's sink holds the renderer's warnings alone and the
  // counts in the tests stay exact.
  NullWarningSink ignore;
  RecordWalker walker(Bytes(bytes), ignore);
  ShapeRecord record;
  while (walker.next(record)) renderer.render(record, writer);
  // The group must close before the document does, and bytes is read only after finish(), as
  // nothing else here flushes the writer.
  doc.closeGroup();
  doc.finish();
  return writer.bytes;
}

// The elements between the group start tag and the end of the document.
std::string elements(const std::string& doc) {
  std::size_t start = doc.find(kGroupLine);
  EXPECT_NE(start, std::string::npos);
  EXPECT_TRUE(doc.ends_with(kEnd)) << doc;
  // EXPECT does not leave the function, so this return keeps npos from entering the arithmetic
  // below, where adding the tag's length would wrap to a small offset.
  if (start == std::string::npos || !doc.ends_with(kEnd)) return "<malformed>";
  // sizeof counts the terminating zero of each literal, hence the - 1 here and for the end tag.
  // With no elements the length comes to 0 and the result is empty.
  start += sizeof kGroupLine - 1;
  return doc.substr(start, doc.size() - (sizeof kEnd - 1) - start);
}

// Record content of a type number followed by zero bytes: too short for its type, or long enough
// that only the type can matter, depending on extraBytes.
std::vector<std::uint8_t> typeOnly(std::int32_t type, std::size_t extraBytes) {
  std::vector<std::uint8_t> content;
  testing::putInt32(content, type);
  content.resize(content.size() + extraBytes, 0);
  return content;
}

TEST(SvgDocumentWriter, WritesTheHead) {
  RecordingSink warnings;
  std::string doc = document(mapView(), ShapefileBuilder(), warnings);
  EXPECT_EQ(doc,
            "<?xml version='1.0' encoding='UTF-8'?>\r\n"
            "<svg width=\"200\" height=\"50\" viewBox=\"0 0 200 50\" "
            "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
            "<CoordinSpec>\r\n"
            "<origin x='100.000000' y='250.000000'/>\r\n"
            "</CoordinSpec>\r\n"
            "<g style='s'>\r\n"
            "</g></svg>");

  // A negative and a fractional origin show the sign and the padding to six decimals.
  ViewTransform view = mapView();
  view.originX = -0.5;
  view.originY = 12.25;
  EXPECT_NE(document(view, ShapefileBuilder(), warnings)
                .find("<origin x='-0.500000' y='12.250000'/>\r\n"),
            std::string::npos);
  EXPECT_TRUE(warnings.warnings.empty());
}

TEST(SvgDocumentWriter, WritesLongOriginsAndStylesWhole) {
  ViewTransform view = mapView();
  view.originX = 1e300;
  view.originY = -1e300;
  char expected[1024];
  // 1e300 has no exact double, so its digits are not a one and zeros; they are taken from
  // snprintf. Each number has 301 digits before the point, which brings the line past 600
  // characters yet within the buffer.
  std::snprintf(expected, sizeof expected, "<origin x='%f' y='%f'/>\r\n", 1e300, -1e300);
  ASSERT_GT(std::string(expected).size(), 600u);

  // The accented letter is one UTF-16 unit but two UTF-8 bytes, so the 408 units of the finished
  // style become 409 bytes.
  std::u16string style = u"stroke:\u00e9";
  std::string styleUtf8 = "stroke:\xc3\xa9";
  for (int i = 0; i < 100; ++i) {
    style += u";x:1";
    styleUtf8 += ";x:1";
  }
  RecordingSink warnings;
  std::string doc = document(view, ShapefileBuilder(), warnings, style);
  EXPECT_NE(doc.find(std::string("\r\n<CoordinSpec>\r\n") + expected +
                     "</CoordinSpec>\r\n<g style='" + styleUtf8 + "'>\r\n</g></svg>"),
            std::string::npos)
      << doc;
}

struct ElementCase {
  const char* name;
  ShapefileBuilder file;
  std::string elements;
  std::size_t warnings = 0;
};

// Truncation goes toward zero: x = 99.8 is pixel -0.4 and gives 0, where rounding down would give
// -1. A poly record is left out only if its box falls in one pixel both ways; x from 100.1 to
// 100.3 is column 0 throughout, but y from 249.9 to 249.0 reaches row 2, so that one is drawn.
// Single vertices far apart pass this test and leave a path without moves. Null and multipatch
// records are dropped silently, unknown types with a warning.
TEST(RecordRenderer, WritesOneElementForEachDrawableRecord) {
  // Under the view, (x, y) is pixel (2 (x - 100), 2 (250 - y)), truncated.
  const std::vector<ElementCase> cases = {
      {"point at the origin", ShapefileBuilder().point(100, 250),
       "<circle cx='0' cy='0' r='1'/>\r\n"},
      {"point", ShapefileBuilder().point(100.75, 200), "<circle cx='1' cy='100' r='1'/>\r\n"},
      {"point z, truncated toward zero", ShapefileBuilder().point(99.8, 250.2, 11),
       "<circle cx='0' cy='0' r='1'/>\r\n"},
      {"point m", ShapefileBuilder().point(99, 251, 21), "<circle cx='-2' cy='-2' r='1'/>\r\n"},
      {"most negative pixels", ShapefileBuilder().point(-1073741724.25, 1073742074.25),
       "<circle cx='-2147483648' cy='-2147483648' r='1'/>\r\n"},
      {"multipoint", ShapefileBuilder().multiPoint({{100, 250}, {101, 249}, {150, 225}}),
       "<circle cx='0' cy='0' r='1'/>\r\n<circle cx='2' cy='2' r='1'/>\r\n"
       "<circle cx='100' cy='50' r='1'/>\r\n"},
      {"multipoint m", ShapefileBuilder().multiPoint({{101, 249}}, 28),
       "<circle cx='2' cy='2' r='1'/>\r\n"},
      {"multipoint without points", ShapefileBuilder().multiPoint({}, 18), ""},
      {"polyline", ShapefileBuilder().poly(3, {{{100, 250}, {110, 250}}}),
       "<path d='M0 0l20 0 '/>\r\n"},
      {"polyline m", ShapefileBuilder().poly(23, {{{100, 250}, {110, 250}}}),
       "<path d='M0 0l20 0 '/>\r\n"},
      {"polygon z, two rings",
       ShapefileBuilder().poly(15,
                               {{{100, 250}, {110, 250}, {100, 250}}, {{100, 240}, {100, 230}}}),
       "<path d='M0 0l20 0 -20 0 M0 20l0 20 z'/>\r\n"},
      {"box within one pixel",
       ShapefileBuilder().poly(5,
                               {{{100.1, 249.9}, {100.3, 249.9}, {100.3, 249.7}, {100.1, 249.9}}}),
       ""},
      {"box within one column",
       ShapefileBuilder().poly(5, {{{100.1, 249.9}, {100.3, 249.0}, {100.1, 249.9}}}),
       "<path d='M0 0l0 2 0 -2 z'/>\r\n"},
      {"box within one row",
       ShapefileBuilder().poly(5, {{{100.1, 249.9}, {101.0, 249.7}, {100.1, 249.9}}}),
       "<path d='M0 0l2 0 -2 0 z'/>\r\n"},
      {"polygon of single vertices", ShapefileBuilder().poly(5, {{{100, 250}}, {{150, 225}}}),
       "<path d='z'/>\r\n"},
      {"polyline of single vertices", ShapefileBuilder().poly(3, {{{100, 250}}, {{150, 225}}}),
       "<path d=''/>\r\n"},
      {"null", ShapefileBuilder().nullRecord(), ""},
      {"multipatch", ShapefileBuilder().raw(typeOnly(31, 40)), ""},
      {"type 2", ShapefileBuilder().raw(typeOnly(2, 40)), "", 1},
      {"type -1", ShapefileBuilder().raw(typeOnly(-1, 0)), "", 1},
  };
  for (const ElementCase& c : cases) {
    // A fresh sink for each case keeps one case's warnings out of the next one's count.
    RecordingSink warnings;
    EXPECT_EQ(elements(document(mapView(), c.file, warnings)), c.elements) << c.name;
    EXPECT_EQ(warnings.warnings.size(), c.warnings) << c.name;
  }
}

// Offsets count the 100-byte file header and 8 bytes before each content: the first point has 20
// bytes of content, so record 2 starts at 100 + 8 + 20 = 128. Record 3 has room for its fields,
// but its part starts at point 5 of 2, hence the different kind.
TEST(RecordRenderer, SkipsRecordsThatDoNotHoldTheirFieldsWithAWarning) {
  std::vector<std::uint8_t> multi = typeOnly(8, 32);  // the box
  // Five points need 80 bytes and only 16 follow.
  testing::putInt32(multi, 5);                        // five points, one present
  testing::putDouble(multi, 100);
  testing::putDouble(multi, 250);
  RecordingSink warnings;
  std::string doc =
      document(mapView(),
               ShapefileBuilder()
                   .point(100, 250)                                                    // at 100
                   .raw(typeOnly(1, 0))                                                // at 128
                   .raw(testing::polyContent(3, 1, 2, {5}, {{100, 250}, {110, 250}}))  // at 140
                   .raw(multi)                                                         // at 228
                   .raw(testing::polyContent(5, 1, 9, {0}, {{100, 250}, {110, 250}}))  // at 292
                   .point(101, 249),
               warnings);
  // The points before and after the bad records are both drawn, so a skipped record does not end
  // the run.
  EXPECT_EQ(elements(doc), "<circle cx='0' cy='0' r='1'/>\r\n<circle cx='2' cy='2' r='1'/>\r\n");
  const std::vector<std::pair<WarningKind, std::string>> expected = {
      {WarningKind::FieldsDoNotFit, "record 2 at byte 128: "},
      {WarningKind::PartOutside, "record 3 at byte 140: "},
      {WarningKind::FieldsDoNotFit, "record 4 at byte 228: "},
      {WarningKind::FieldsDoNotFit, "record 5 at byte 292: "},
  };
  // Must be an ASSERT: the loop indexes warnings by the expected count.
  ASSERT_EQ(warnings.warnings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(warnings.warnings[i].kind, expected[i].first) << i;
    EXPECT_TRUE(warnings.warnings[i].message.starts_with(expected[i].second))
        << warnings.warnings[i].message;
    EXPECT_TRUE(warnings.warnings[i].message.ends_with("; skipped"))
        << warnings.warnings[i].message;
  }
}

TEST(CoordinateFormatter, GivesTheFirstPointsPixelInEachMode) {
  std::vector<std::uint8_t> bytes = ShapefileBuilder()
                                        .point(100.75, 200)
                                        .poly(3, {{{101, 249}, {150, 225}}})
                                        .raw(testing::polyContent(3, 0, 0, {}, {}))
                                        .bytes();
  NullWarningSink ignore;
  RecordWalker walker(Bytes(bytes), ignore);
  std::vector<ShapeRecord> records(3);
  // Stops at a failed read, since the checks below rely on all three records being filled.
  for (ShapeRecord& r : records) ASSERT_TRUE(walker.next(r));

  CoordinateFormatter x(mapView(), CoordinateFormatter::kX);
  CoordinateFormatter y(mapView(), CoordinateFormatter::kY);
  CoordinateFormatter xy(mapView(), CoordinateFormatter::kXY);
  EXPECT_EQ(x.coordinate(&records[0]), 1);
  EXPECT_EQ(y.coordinate(&records[0]), 100);
  // One number cannot hold a pair, so this mode gives 0 although the pixel is (1, 100).
  EXPECT_EQ(xy.coordinate(&records[0]), 0);
  // Wrapping the result in a string compares the characters instead of the pointers.
  EXPECT_EQ(std::u16string(x.format(&records[0])), u"1");
  EXPECT_EQ(std::u16string(y.format(&records[0])), u"100");
  EXPECT_EQ(std::u16string(xy.format(&records[0])), u"1 100");
  EXPECT_EQ(std::u16string(xy.format(&records[1])), u"2 2");
  EXPECT_EQ(y.coordinate(&records[1]), 2);

  // A polyline without parts has no first point.
  EXPECT_EQ(xy.format(&records[2]), nullptr);
  // 0 is also a valid pixel, so only the null from format() tells a missing point from one at the
  // origin.
  EXPECT_EQ(x.coordinate(&records[2]), 0);
  EXPECT_EQ(x.format(nullptr), nullptr);
  EXPECT_EQ(y.coordinate(nullptr), 0);

  MemoryBlockWriter writer;
  // Calls go through the base class, and write() returns the number of characters: 5 for "1 100",
  // 0 when there is no point.
  ElementWriter& element = xy;
  EXPECT_EQ(element.write(writer, &records[0]), 5);
  EXPECT_EQ(element.write(writer, &records[2]), 0);
  // Text may still be buffered until this call, so bytes is read after it.
  writer.flushAll();
  EXPECT_EQ(writer.bytes, "1 100");
}

TEST(CoordinateFormatter, HoldsTheLongestText) {
  // Both coordinates map to -2147483648.5, which truncates to the lowest 32-bit integer, the
  // longest at 11 characters. Two of them and a space make the 23 expected below.
  std::vector<std::uint8_t> bytes = ShapefileBuilder().point(-1073741724.25, 1073742074.25).bytes();
  NullWarningSink ignore;
  RecordWalker walker(Bytes(bytes), ignore);
  ShapeRecord record;
  ASSERT_TRUE(walker.next(record));
  CoordinateFormatter xy(mapView(), CoordinateFormatter::kXY);
  MemoryBlockWriter writer;
  EXPECT_EQ(xy.write(writer, &record), 23);
  writer.flushAll();
  EXPECT_EQ(writer.bytes, "-2147483648 -2147483648");
}

}  // namespace
}  // namespace quillmap
