/*
 * Builds shapefile headers and records byte by byte and checks what the layout readers make of
 * them. The content builders return the bytes of one record, OwnedRecord puts the 8-byte header in
 * front and points a ShapeRecord at the result, and the test hands that record to shapeType,
 * firstPoint, box, PolyRecord::read or MultiPointRecord::read. Larger tests run a table of cases
 * and name the current one through SCOPED_TRACE, so that a failure tells its row. Records that
 * must be refused matter as much here as those that must be read: counts and starts are checked
 * against the bytes and points there are.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "shapefile/ShapeLayout.h"
#include "support/ShapefileBuilder.h"

namespace quillmap {
namespace {

using testing::Point;
using testing::polyContent;
using testing::putDouble;
using testing::putInt32;
using testing::ShapefileBuilder;

// A record as the walk hands it out: an 8-byte record header and `content`,
// in storage of exactly that size so that a read past it is caught.
struct OwnedRecord {
  // The record's bytes are a view into this object's own storage. A copy of the struct would still
  // view the storage of the original, so build it in place and pass on `record` while the
  // OwnedRecord lives.
  explicit OwnedRecord(const std::vector<std::uint8_t>& content) : storage(8 + content.size()) {
    testing::setBigInt32(storage, 0, 1);
    // The length is stored in 16-bit words, so an odd size rounds down: 19 bytes of content give
    // 9. Cases cut at an odd byte depend on the size of `bytes`, which stays exact.
    testing::setBigInt32(storage, kContentLengthOffset,
                         static_cast<std::int32_t>(content.size() / 2));
    std::copy(content.begin(), content.end(), storage.begin() + 8);
    record.bytes = Bytes(storage.data(), storage.size());
    // Where the first record of a shapefile starts, right after the 100-byte main header.
    record.offset = 100;
    record.number = 1;
  }
  // Backs record.bytes, so it must not grow or be reassigned while the record is in use.
  std::vector<std::uint8_t> storage;
  ShapeRecord record;
};

// Points whose X tells their index in the point array.
std::vector<Point> indexedPoints(std::int32_t n) {
  std::vector<Point> points;
  // Y is X plus 100, so swapped coordinates show as well as a wrong index: index 3 gives (3, 103).
  // An n of 0 gives no points.
  for (std::int32_t i = 0; i < n; ++i) points.push_back({double(i), 100.0 + i});
  return points;
}

// Content of a point record, little-endian: 20 bytes for a plain point, 28 with M, 36 with Z and
// M. The type is written unchecked, so that a null or a negative type can be put in front of the
// same coordinates.
std::vector<std::uint8_t> pointContent(std::int32_t type, double x, double y) {
  std::vector<std::uint8_t> c;
  putInt32(c, type);
  putDouble(c, x);
  putDouble(c, y);
  // A PointZ passes both conditions, as it stores Z and then M.
  if (type == shape_type::kPointZ) putDouble(c, 7);
  if (type == shape_type::kPointZ || type == shape_type::kPointM) putDouble(c, 8);
  return c;
}

// `count` is written as given and not taken from `points`, so a case can make the two disagree.
// The content is 40 bytes (type, box, count) plus 16 for each point.
std::vector<std::uint8_t> multiPointContent(std::int32_t type, std::int32_t count,
                                            const std::vector<Point>& points) {
  std::vector<std::uint8_t> c;
  putInt32(c, type);
  // A fixed box, unrelated to the points that follow.
  for (double v : {-1.0, -2.0, 3.0, 4.0}) putDouble(c, v);
  putInt32(c, count);
  for (const Point& p : points) {
    putDouble(c, p.x);
    putDouble(c, p.y);
  }
  return c;
}

TEST(ShapeHeader, FileCodeIsBigEndian) {
  std::vector<std::uint8_t> file = ShapefileBuilder().bytes();
  // Proves that the builder writes 9994 with its high byte first; without this, the reader and the
  // builder could share a wrong byte order and still agree.
  ASSERT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 4),
            (std::vector<std::uint8_t>{0x00, 0x00, 0x27, 0x0A}));
  EXPECT_EQ(fileCode(file), kShapefileCode);
  // Read as little-endian these bytes are 9994 again, so a reader that used the byte order of the
  // other fields would accept them.
  const std::uint8_t swapped[] = {0x0A, 0x27, 0x00, 0x00};
  std::copy(std::begin(swapped), std::end(swapped), file.begin());
  EXPECT_NE(fileCode(file), kShapefileCode);
}

TEST(ShapeHeader, FieldsAreReadAsStored) {
  const std::vector<std::uint8_t> file =
      ShapefileBuilder().box(-1.5, 2.25, 1e300, -0.0).fileLengthWords(INT_MAX).bytes();
  EXPECT_EQ(fileLengthWords(file), INT_MAX);
  // Twice the largest length in words does not wrap.
  EXPECT_EQ(recordsEnd(file), 2 * std::int64_t{INT_MAX});
  // The box comes back without being put in order or judged: here yMax is below yMin.
  const Box b = boundingBox(file);
  EXPECT_EQ(b.xMin, -1.5);
  EXPECT_EQ(b.yMin, 2.25);
  EXPECT_EQ(b.xMax, 1e300);
  EXPECT_EQ(b.yMax, 0.0);
  // -0.0 compares equal to 0.0, so the sign bit has to be looked at to show that the stored value
  // survived.
  EXPECT_TRUE(std::signbit(b.yMax));

  // A negative length is passed on, not clamped to 0: the end becomes -4294967296, and code that
  // walks to recordsEnd has to cope with that.
  const std::vector<std::uint8_t> negative = ShapefileBuilder().fileLengthWords(INT_MIN).bytes();
  EXPECT_EQ(recordsEnd(negative), 2 * std::int64_t{INT_MIN});
}

// `parts` goes into the record as it stands. `counts` needs the same length, since the test uses
// one index for both.
struct PartCase {
  const char* name;
  std::int32_t numPoints;
  std::vector<std::int32_t> parts;
  std::vector<std::int32_t> counts;  // of each part
};

// A part runs from its start to the start of the next, and in these cases, where the first start
// is 0, the last part runs to NumPoints. A negative difference counts as 0. With starts 0, 5, 3
// and 8 points the counts are 5 - 0 = 5, 3 - 5 taken as 0, and 8 - 3 = 5. That makes ten points in
// a record of eight, so a sum of part counts is no substitute for pointCount().
TEST(PolyRecord, PartPointCounts) {
  const PartCase cases[] = {
      {"one part", 5, {0}, {5}},
      {"three parts", 12, {0, 4, 9}, {4, 5, 3}},
      {"no parts", 3, {}, {}},
      {"no parts, no points", 0, {}, {}},
      {"an empty first part", 4, {0, 0}, {0, 4}},
      {"an empty last part", 4, {0, 4}, {4, 0}},
      // A part whose starts do not increase has no points; not refused.
      {"decreasing starts", 8, {0, 5, 3}, {5, 0, 5}},
      {"repeated starts", 6, {0, 3, 3}, {3, 0, 3}},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto numParts = static_cast<std::int32_t>(c.parts.size());
    OwnedRecord r(polyContent(shape_type::kPolyLine, numParts, c.numPoints, c.parts,
                              indexedPoints(c.numPoints)));
    // Starts as an error, so that the check for None shows that read() also sets it on success.
    PolyRecord::Problem problem = PolyRecord::Problem::NotPoly;
    std::optional<PolyRecord> poly = PolyRecord::read(r.record, &problem);
    ASSERT_TRUE(poly);
    EXPECT_EQ(problem, PolyRecord::Problem::None);
    EXPECT_EQ(poly->partCount(), numParts);
    EXPECT_EQ(poly->pointCount(), c.numPoints);
    for (std::int32_t i = 0; i < numParts; ++i) {
      const auto at = static_cast<std::size_t>(i);
      EXPECT_EQ(poly->partPointCount(i), c.counts[at]) << "part " << i;
      EXPECT_EQ(poly->partStart(i), c.parts[at]);
      // An empty last part may start at NumPoints itself, as with start 4 of 4 points, and there
      // is no point to load there.
      if (c.parts[at] < c.numPoints) {
        // Point Parts[i] of the array, X then Y.
        const std::uint8_t* p = poly->pointBytes(c.parts[at]);
        EXPECT_EQ(loadDouble(p), double(c.parts[at]));
        // A point is two 8-byte doubles, so Y is 8 bytes after X.
        EXPECT_EQ(loadDouble(p + 8), 100.0 + c.parts[at]);
      }
    }
    // An index outside the parts has no points. INT_MAX is among them because looking up the next
    // part as i + 1 would overflow there, and with no parts even index 0 is outside.
    for (std::int32_t outside : {-1, INT_MIN, numParts, numParts + 1, INT_MAX}) {
      EXPECT_EQ(poly->partPointCount(outside), 0) << "index " << outside;
    }
  }
}

TEST(PolyRecord, ReadsTheBoxAndIgnoresBytesAfterThePoints) {
  // Writers may store more than the fields need: Z and M arrays, padding.
  std::vector<std::uint8_t> content =
      polyContent(shape_type::kPolygonZ, 1, 4, {0}, {{1, 2}, {3, 8}, {-4, 5}, {1, 2}});
  // Filler that is no meaningful Z array: the record is accepted for the bytes up to its last X
  // and Y, and the rest is not looked at.
  content.resize(content.size() + 64, 0xEE);
  OwnedRecord r(content);
  std::optional<PolyRecord> poly = PolyRecord::read(r.record);
  ASSERT_TRUE(poly);
  EXPECT_EQ(poly->partPointCount(0), 4);
  // The bounds of the four points: X from -4 to 3, Y from 2 to 8.
  EXPECT_EQ(poly->box().xMin, -4);
  EXPECT_EQ(poly->box().yMin, 2);
  EXPECT_EQ(poly->box().xMax, 3);
  EXPECT_EQ(poly->box().yMax, 8);
}

// `problem` is the reason that read() has to report when it refuses `content`.
struct RefusalCase {
  const char* name;
  std::vector<std::uint8_t> content;
  PolyRecord::Problem problem;
};

// Drops bytes from the end of its own copy. `drop` must not exceed the size, or the subtraction
// wraps to a huge size. A poly record of no parts and no points has 44 bytes: dropping 40 leaves
// the type, dropping 2 ends inside NumPoints.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> content, std::size_t drop) {
  content.resize(content.size() - drop);
  return content;
}

// FieldsDoNotFit is about bytes, PartOutsidePoints about starts in a record whose bytes do fit.
// One part and five points take 44 + 4 + 80 = 128 bytes; a NumPoints of 6 asks for 144 and is
// refused. The largest counts guard the arithmetic: 4 * (2^31 - 1) wraps to -4 in 32 bits and
// would seem to fit, so the needed size has to be worked out in a wider type.
TEST(PolyRecord, RefusesRecordsWhoseFieldsOrPartsDoNotFit) {
  using P = PolyRecord::Problem;
  const std::vector<Point> five = indexedPoints(5);
  const std::vector<Point> eight = indexedPoints(8);
  const RefusalCase cases[] = {
      {"no content", {}, P::FieldsDoNotFit},
      {"a short shape type", {3, 0}, P::FieldsDoNotFit},
      {"only a shape type", cut(polyContent(3, 0, 0, {}, {}), 40), P::FieldsDoNotFit},
      {"cut inside NumPoints", cut(polyContent(3, 0, 0, {}, {}), 2), P::FieldsDoNotFit},
      {"not a polyline", pointContent(1, 0, 0), P::NotPoly},
      {"a multipoint", multiPointContent(8, 1, {{0, 0}}), P::NotPoly},
      {"NumParts -1", polyContent(3, -1, 5, {0}, five), P::FieldsDoNotFit},
      {"NumPoints -1", polyContent(3, 1, -1, {0}, five), P::FieldsDoNotFit},
      {"NumParts 2^31-1", polyContent(3, INT_MAX, 5, {0}, five), P::FieldsDoNotFit},
      {"NumPoints 2^31-1", polyContent(3, 1, INT_MAX, {0}, five), P::FieldsDoNotFit},
      {"NumParts INT_MIN", polyContent(3, INT_MIN, 5, {0}, five), P::FieldsDoNotFit},
      {"one point fewer than NumPoints", polyContent(3, 1, 6, {0}, five), P::FieldsDoNotFit},
      {"the last point cut short", cut(polyContent(3, 1, 5, {0}, five), 2), P::FieldsDoNotFit},
      // NumParts 2 takes 4 bytes more than the one start stored; the points
      // then end 4 bytes short.
      {"one start fewer than NumParts", polyContent(3, 2, 5, {0}, five), P::FieldsDoNotFit},
      {"a start past NumPoints", polyContent(3, 2, 8, {0, 9}, eight), P::PartOutsidePoints},
      {"a negative start", polyContent(3, 2, 8, {0, -1}, eight), P::PartOutsidePoints},
      {"a first start of INT_MIN", polyContent(3, 1, 8, {INT_MIN}, eight), P::PartOutsidePoints},
      // The last part counts NumPoints points from Parts[0] on: 5 points
      // from index 5 of 8.
      {"the last part reads past the points", polyContent(3, 2, 8, {2, 5}, eight),
       P::PartOutsidePoints},
      {"a lone part not at 0", polyContent(5, 1, 8, {3}, eight), P::PartOutsidePoints},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord r(c.content);
    // Starts as None, so a refusal that sets no reason fails the test.
    PolyRecord::Problem problem = PolyRecord::Problem::None;
    EXPECT_FALSE(PolyRecord::read(r.record, &problem));
    EXPECT_EQ(problem, c.problem);
  }
}

// Two parts and five points take 44 + 8 + 80 = 132 bytes, with nothing to spare. The Z and M types
// (13, 15, 23, 25) pass too, although their Z and M arrays are absent.
TEST(PolyRecord, AcceptsFieldsThatFitExactly) {
  for (std::int32_t type : {3, 13, 23, 5, 15, 25}) {
    SCOPED_TRACE("type " + std::to_string(type));
    OwnedRecord r(polyContent(type, 2, 5, {0, 2}, indexedPoints(5)));
    std::optional<PolyRecord> poly = PolyRecord::read(r.record);
    ASSERT_TRUE(poly);
    // Starts 0 and 2 of five points: 2 - 0 and 5 - 2.
    EXPECT_EQ(poly->partPointCount(0), 2);
    EXPECT_EQ(poly->partPointCount(1), 3);
  }
}

// `first` and `hasBox` are separate expectations, because a record can have either one without the
// other.
struct FirstPointCase {
  const char* name;
  std::vector<std::uint8_t> content;
  std::optional<Point> first;
  bool hasBox;
};

// Point types have a first point and no box; multipoints and poly types have a box even when they
// have no first point.
TEST(ShapeRecord, FirstPointAndBoxByShapeType) {
  const std::vector<Point> three = {{5, 6}, {7, 8}, {9, 10}};
  const Point p{3.5, -2.25};
  // For poly types the first point is sought through the parts. "polygon of no parts" stores three
  // points that no part claims and gives none; a lone part starting at 3 of 3 points gives none
  // either. The box is reported in both cases.
  const FirstPointCase cases[] = {
      {"point", pointContent(1, 3.5, -2.25), p, false},
      {"point Z", pointContent(11, 3.5, -2.25), p, false},
      {"point M", pointContent(21, 3.5, -2.25), p, false},
      {"point cut inside Y", cut(pointContent(1, 3.5, -2.25), 1), std::nullopt, false},
      {"multipoint", multiPointContent(8, 2, {{1, 2}, {3, 4}}), Point{1, 2}, true},
      {"multipoint Z", multiPointContent(18, 2, {{1, 2}, {3, 4}}), Point{1, 2}, true},
      {"multipoint M", multiPointContent(28, 2, {{1, 2}, {3, 4}}), Point{1, 2}, true},
      {"multipoint of no points", multiPointContent(8, 0, {}), std::nullopt, true},
      {"polyline", polyContent(3, 2, 3, {0, 2}, three), Point{5, 6}, true},
      {"polyline Z", polyContent(13, 1, 3, {0}, three), Point{5, 6}, true},
      {"polyline M", polyContent(23, 1, 3, {0}, three), Point{5, 6}, true},
      {"polygon", polyContent(5, 1, 3, {0}, three), Point{5, 6}, true},
      {"polygon Z", polyContent(15, 1, 3, {0}, three), Point{5, 6}, true},
      {"polygon M", polyContent(25, 1, 3, {0}, three), Point{5, 6}, true},
      {"polygon of no parts", polyContent(5, 0, 3, {}, three), std::nullopt, true},
      {"polygon whose only part is empty", polyContent(5, 1, 3, {3}, three), std::nullopt, true},
      // The fields of a null or multipatch record are never read as points,
      // whatever follows the type.
      {"null", pointContent(0, 1, 2), std::nullopt, false},
      {"multipatch", polyContent(31, 1, 3, {0}, three), std::nullopt, false},
      {"unknown type 7", polyContent(7, 1, 3, {0}, three), std::nullopt, false},
      {"negative type", polyContent(-3, 1, 3, {0}, three), std::nullopt, false},
  };
  for (const FirstPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord r(c.content);
    std::optional<Point> first = firstPoint(r.record);
    // Stops on a mismatch, so that c.first holds a value when it is read below.
    ASSERT_EQ(first.has_value(), c.first.has_value());
    if (first) {
      EXPECT_EQ(first->x, c.first->x);
      EXPECT_EQ(first->y, c.first->y);
    }
    EXPECT_EQ(box(r.record).has_value(), c.hasBox);
  }
}

TEST(ShapeRecord, TypeNeedsItsFourBytes) {
  // The record is then its 8-byte header alone.
  OwnedRecord empty({});
  EXPECT_FALSE(shapeType(empty.record));
  EXPECT_FALSE(firstPoint(empty.record));
  EXPECT_FALSE(box(empty.record));
  // The low half of a polygon's type; two bytes must not be taken for type 5.
  OwnedRecord shortType({5, 0});
  EXPECT_FALSE(shapeType(shortType.record));
  // shapeType() reports the stored number even if it names no known type, so knowing that there is
  // a type does not mean that it is one to handle.
  OwnedRecord mixed(pointContent(-2, 0, 0));
  EXPECT_EQ(shapeType(mixed.record), -2);
}

// With no parts and no points there is nothing to work a box out from, so these values can come
// from the stored fields alone.
TEST(ShapeRecord, BoxOfAPolygonIsItsStoredBox) {
  std::vector<std::uint8_t> c;
  putInt32(c, 5);
  for (double v : {1.0, 2.0, 30.0, 40.0}) putDouble(c, v);  // any box, as stored
  putInt32(c, 0);
  putInt32(c, 0);
  OwnedRecord r(c);
  std::optional<Box> b = box(r.record);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->xMin, 1);
  EXPECT_EQ(b->yMin, 2);
  EXPECT_EQ(b->xMax, 30);
  EXPECT_EQ(b->yMax, 40);
  // Cut inside Ymax, there is no box.
  OwnedRecord cutBox(std::vector<std::uint8_t>(c.begin(), c.begin() + 35));
  // Ymax takes content bytes 28 to 35, and the 35 bytes kept end just before its last one.
  EXPECT_FALSE(box(cutBox.record));
}

// An empty `count` means that read() has to refuse the content.
struct MultiPointCase {
  const char* name;
  std::vector<std::uint8_t> content;
  std::optional<std::int32_t> count;
};

// A count n needs 40 + 16n bytes. Three stored points make 88: a count of 2 needs 72 and leaves
// the third point out, a count of 4 needs 104 and is refused outright, not shortened to what is
// there.
TEST(MultiPointRecord, EveryPointWhenTheCountFits) {
  const std::vector<Point> three = {{1, 2}, {3, 4}, {5, 6}};
  const MultiPointCase cases[] = {
      {"three points", multiPointContent(8, 3, three), 3},
      {"fewer than stored", multiPointContent(18, 2, three), 2},
      {"none", multiPointContent(28, 0, {}), 0},
      {"one more than stored", multiPointContent(8, 4, three), std::nullopt},
      {"the last point cut short", cut(multiPointContent(8, 3, three), 1), std::nullopt},
      {"a negative count", multiPointContent(8, -1, three), std::nullopt},
      {"a count of 2^31-1", multiPointContent(8, INT_MAX, three), std::nullopt},
      {"cut inside the count", cut(multiPointContent(8, 0, {}), 1), std::nullopt},
      {"not a multipoint", polyContent(3, 1, 3, {0}, three), std::nullopt},
  };
  for (const MultiPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRecord r(c.content);
    std::optional<MultiPointRecord> multi = MultiPointRecord::read(r.record);
    ASSERT_EQ(multi.has_value(), c.count.has_value());
    if (!multi) continue;
    // Has to hold before the loop, which takes the expected count as the range that point() may be
    // asked for.
    ASSERT_EQ(multi->pointCount(), *c.count);
    for (std::int32_t i = 0; i < *c.count; ++i) {
      EXPECT_EQ(multi->point(i).x, three[static_cast<std::size_t>(i)].x);
      EXPECT_EQ(multi->point(i).y, three[static_cast<std::size_t>(i)].y);
    }
  }
}

}  // namespace
}  // namespace quillmap
