/*
 * Checks how a RecordPlacer turns one shapefile record into geometry to draw. Both tests build
 * record bytes in memory with ShapefileBuilder, read them back as ShapeRecords through a
 * RecordWalker and pass those to place() under one fixed view, with or without a zoom box as the
 * clip. The first test runs a table of records, with a new placer for each row, and compares
 * outcome, shape, centres, parts and warnings. The second sends four records through a single
 * placer, whose buffers are reused from call to call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shapefile/RecordWalker.h"
#include "support/RecordingSink.h"
#include "support/ShapefileBuilder.h"
#include "svg/RecordPlacer.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;
using Shape = RecordGeometry::Shape;

// Origin (100, 250), two pixels a world unit, y growing downward: (x, y) is
// pixel (2 (x - 100), 2 (250 - y)), truncated.
ViewTransform mapView() {
  ViewTransform view;
  view.width = 200;
  // Without a clip box the view's size does not drop a point: the row at (100.75, 200) lands on
  // pixel y = 100, below this height, and must still be Drawn.
  view.height = 50;
  view.originX = 100;
  view.originY = 250;
  // World units per pixel, so 0.5 makes two pixels a unit. The negative y scale turns the axis
  // round: y = 249 gives (249 - 250) / -0.5 = 2, two pixels below the top.
  view.scaleX = 0.5;
  view.scaleY = -0.5;
  return view;
}

// Pixels 0 to 100 both ways.
constexpr Box kZoomBox{100, 200, 150, 250};

// The type followed by zero bytes, so that a row can choose where the content breaks off: type 1
// with 8 extra bytes has room for x but not for y.
std::vector<std::uint8_t> typeOnly(std::int32_t type, std::size_t extraBytes) {
  std::vector<std::uint8_t> content;
  testing::putInt32(content, type);
  content.resize(content.size() + extraBytes, 0);
  return content;
}

// A multipoint of five points that holds one.
std::vector<std::uint8_t> shortMultiPoint() {
  // The 32 zero bytes take the place of the bounding box, which puts the point count at byte 36.
  // With one point the content is 56 bytes long, where five points would need 4 + 32 + 4 + 80 =
  // 120.
  std::vector<std::uint8_t> content = typeOnly(8, 32);
  testing::putInt32(content, 5);
  testing::putDouble(content, 100);
  testing::putDouble(content, 250);
  return content;
}

// One row: the record, the settings it is placed under and the expected result. Rows are
// initialised by position, so the order of the members matters; those from shape on have defaults,
// and a row stops after the last one it changes.
struct PlaceCase {
  const char* name;
  ShapefileBuilder file;  // one record
  RenderOutcome outcome;
  Shape shape = Shape::None;
  // The circle's centre, or the multipoint's; for a path, its part count
  // through the map (none directly).
  std::vector<PixelPoint> centres = {};
  std::size_t mappedParts = 0;
  // Empty means that the row must give no warning at all.
  std::optional<WarningKind> warning = std::nullopt;
  // Through the zoom box, on a grid of `decimals` (-1: whole pixels).
  bool zoomed = false;
  // At 2 decimals a step is a hundredth of a pixel: x = 101.004 is pixel 2.008, or 200.8 steps,
  // and is expected as 201. The finer grid thus rounds where whole pixels truncate, as x = 100.75
  // does from 1.5 to 1.
  int decimals = -1;
  // Draws a polygon that falls within one pixel, which is otherwise TooSmall.
  bool keepsSmall = false;
  // False makes points and multipoints TooSmall; a path is drawn all the same.
  bool circles = true;
};

TEST(RecordPlacer, GivesEachRecordItsGeometryAndOutcome) {
  using enum RenderOutcome;
  // The corners lie between pixels 40.2 and 40.6 both ways, so on whole pixels they fall together
  // on (40, 40). With one decimal they spread from 402 to 406, and the same polygon is large
  // enough to draw.
  const ShapefileBuilder tinySquare =
      ShapefileBuilder().poly(5, {{{120.1, 229.9}, {120.3, 229.9}, {120.3, 229.7}, {120.1, 229.9}}});
  // An Outside polyline can still have a box that overlaps the zoom box: the one from (90, 245) to
  // (105, 260) is already at y = 255 where it reaches x = 100, above the top edge at 250, so it
  // passes the corner without touching.
  const std::vector<PlaceCase> cases = {
      {"null", ShapefileBuilder().nullRecord(), Null},
      {"multipoint without points", ShapefileBuilder().multiPoint({}), Null},
      {"multipatch", ShapefileBuilder().raw(typeOnly(31, 40)), NotDrawable},
      {"type 2", ShapefileBuilder().raw(typeOnly(2, 40)), Damaged, Shape::None, {}, 0,
       WarningKind::UnknownType},
      {"no room for a type", ShapefileBuilder().raw({1, 0}), Damaged, Shape::None, {}, 0,
       WarningKind::FieldsDoNotFit},
      {"point short of its coordinates", ShapefileBuilder().raw(typeOnly(1, 8)), Damaged,
       Shape::None, {}, 0, WarningKind::FieldsDoNotFit},
      {"point short of its coordinates, zoomed", ShapefileBuilder().raw(typeOnly(1, 8)), Damaged,
       Shape::None, {}, 0, WarningKind::FieldsDoNotFit, true},
      {"multipoint short of its points", ShapefileBuilder().raw(shortMultiPoint()), Damaged,
       Shape::None, {}, 0, WarningKind::FieldsDoNotFit},
      {"part outside its points",
       ShapefileBuilder().raw(testing::polyContent(5, 1, 2, {5}, {{100, 250}, {110, 250}})), Damaged,
       Shape::None, {}, 0, WarningKind::PartOutside},

      {"point", ShapefileBuilder().point(100.75, 200), Drawn, Shape::Circle, {{1, 100}}},
      {"point m, zoomed", ShapefileBuilder().point(101, 210, 21), Drawn, Shape::Circle, {{2, 80}},
       0, std::nullopt, true},
      {"point on a finer grid", ShapefileBuilder().point(101.004, 210), Drawn, Shape::Circle,
       {{201, 8000}}, 0, std::nullopt, true, 2},
      {"point outside the zoom box", ShapefileBuilder().point(160, 210), Outside, Shape::None, {}, 0,
       std::nullopt, true},
      {"point without a circle", ShapefileBuilder().point(101, 210), TooSmall, Shape::None, {}, 0,
       std::nullopt, false, -1, false, false},
      {"multipoint without circles", ShapefileBuilder().multiPoint({{101, 210}}), TooSmall,
       Shape::None, {}, 0, std::nullopt, false, -1, false, false},

      {"multipoint", ShapefileBuilder().multiPoint({{100, 250}, {101, 249}, {150, 225}}), Drawn,
       Shape::Circles, {{0, 0}, {2, 2}, {100, 50}}},
      {"multipoint partly in the zoom box",
       ShapefileBuilder().multiPoint({{101, 249}, {160, 225}, {110, 240}}), Drawn, Shape::Circles,
       {{2, 2}, {20, 20}}, 0, std::nullopt, true},
      // Its box reaches the zoom box: the circles are looked at one by one,
      // and a row's markup still gets its (empty) group.
      {"multipoint around the zoom box", ShapefileBuilder().multiPoint({{90, 260}, {160, 190}}),
       Outside, Shape::Circles, {}, 0, std::nullopt, true},
      {"multipoint beside the zoom box", ShapefileBuilder().multiPoint({{160, 190}, {170, 180}}),
       Outside, Shape::None, {}, 0, std::nullopt, true},

      {"polyline", ShapefileBuilder().poly(3, {{{100, 250}, {110, 250}}}), Drawn, Shape::Path},
      {"polyline through the zoom box",
       ShapefileBuilder().poly(13, {{{90, 240}, {110, 240}}, {{140, 190}, {140, 210}, {160, 210}}}),
       Drawn, Shape::Path, {}, 2, std::nullopt, true},
      {"polyline whose box only reaches the zoom box",
       ShapefileBuilder().poly(3, {{{90, 245}, {105, 260}}}), Outside, Shape::None, {}, 0,
       std::nullopt, true},
      {"polygon beside the zoom box",
       ShapefileBuilder().poly(5, {{{160, 210}, {170, 210}, {170, 220}, {160, 210}}}), Outside,
       Shape::None, {}, 0, std::nullopt, true},

      {"polygon within one pixel", tinySquare, TooSmall},
      {"polygon within one pixel, kept", tinySquare, Drawn, Shape::Path, {}, 0, std::nullopt, false,
       -1, true},
      {"polygon within one pixel, zoomed", tinySquare, TooSmall, Shape::None, {}, 0, std::nullopt,
       true},
      {"polygon within one pixel, zoomed and kept", tinySquare, Drawn, Shape::Path, {}, 1,
       std::nullopt, true, -1, true},
      {"polygon within one pixel on a finer grid", tinySquare, Drawn, Shape::Path, {}, 1,
       std::nullopt, true, 1},
      {"polygon without circles", tinySquare, Drawn, Shape::Path, {}, 0, std::nullopt, false, -1,
       true, false},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = c.file.bytes();
    // The walker reports to a sink of its own, so the warnings counted below are the placer's
    // alone.
    NullWarningSink ignore;
    RecordWalker walker(Bytes(bytes), ignore);
    ShapeRecord record;
    ASSERT_TRUE(walker.next(record));

    MapSettings map;
    if (c.zoomed) map.clip = kZoomBox;
    testing::RecordingSink warnings;
    // A new placer for each row keeps the rows independent; reuse is the next test's subject.
    RecordPlacer placer(mapView(), map, PixelGrid(c.decimals), warnings, c.keepsSmall);
    const RecordGeometry geometry = placer.place(record, c.circles);

    EXPECT_EQ(geometry.outcome, c.outcome);
    EXPECT_EQ(geometry.shape, c.shape);
    if (c.shape == Shape::Circle) {
      // Guards the index below against a row that expects a circle but names no centre.
      ASSERT_EQ(c.centres.size(), 1u);
      EXPECT_EQ(geometry.centre, c.centres[0]);
    }
    // Chosen by the expected shape, not by the outcome, so an Outside multipoint has its empty
    // list compared too.
    if (c.shape == Shape::Circles) {
      EXPECT_EQ(std::vector<PixelPoint>(geometry.centres.begin(), geometry.centres.end()), c.centres);
    }
    if (c.shape == Shape::Path) {
      EXPECT_NE(geometry.poly, nullptr);
      // The record's bytes start with its 8-byte header, so byte 8 is the low byte of the
      // little-endian shape type. Of the path types used here, 5 is the polygon, whose rings
      // close, while 3 and 13 are polylines.
      EXPECT_EQ(geometry.closed, record.bytes[8] == 5);
      EXPECT_EQ(geometry.parts ? geometry.parts->partCount() : 0, c.mappedParts);
    }
    if (c.warning) {
      ASSERT_EQ(warnings.kinds.size(), 1u);
      EXPECT_EQ(warnings.kinds[0], *c.warning);
      // The first record follows the 100-byte file header, hence byte 100.
      EXPECT_TRUE(warnings.messages[0].starts_with("record 1 at byte 100: ")) << warnings.messages[0];
      EXPECT_TRUE(warnings.messages[0].ends_with("; skipped")) << warnings.messages[0];
    } else {
      EXPECT_TRUE(warnings.kinds.empty());
    }
  }
}

// A placer is reused from record to record: what one record leaves in its
// buffers never reaches the next.
TEST(RecordPlacer, StartsEachRecordAfresh) {
  // The second record of each kind gives less than the first, so leftovers would show: three
  // centres and then one, two parts and then one.
  const std::vector<std::uint8_t> bytes =
      ShapefileBuilder()
          .multiPoint({{101, 249}, {110, 240}, {120, 230}})
          .multiPoint({{160, 190}, {130, 220}})
          .poly(3, {{{90, 240}, {110, 240}}, {{120, 230}, {130, 230}}})
          .poly(3, {{{140, 190}, {140, 210}}})
          .bytes();
  NullWarningSink ignore;
  RecordWalker walker(Bytes(bytes), ignore);
  std::vector<ShapeRecord> records(4);
  for (ShapeRecord& r : records) ASSERT_TRUE(walker.next(r));
  MapSettings map;
  map.clip = kZoomBox;
  NullWarningSink warnings;
  RecordPlacer placer(mapView(), map, PixelGrid(), warnings);

  EXPECT_EQ(placer.place(records[0]).centres.size(), 3u);
  const RecordGeometry second = placer.place(records[1]);
  // Compared before the next place(), which reuses the buffers. Of the two points (160, 190) is
  // outside, and (130, 220) gives 2 * 30 = 60 both ways.
  EXPECT_EQ(std::vector<PixelPoint>(second.centres.begin(), second.centres.end()),
            (std::vector<PixelPoint>{{60, 60}}));
  EXPECT_EQ(placer.place(records[2]).parts->partCount(), 2u);
  const RecordGeometry fourth = placer.place(records[3]);
  ASSERT_EQ(fourth.parts->partCount(), 1u);
  // Parts are in world units, not pixels: the line rises from y = 190 and is cut where it enters
  // the zoom box, at y = 200.
  EXPECT_EQ(fourth.parts->part(0).front(), (Point{140, 200}));
}

}  // namespace
}  // namespace quillmap
