// The main-file layout of an ESRI Shapefile: header fields, record framing,
// shape types and the accessors for a record's box, points and parts. Every
// accessor reads through bounds checks on the record's own bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "coords/Box.h"
#include "coords/Point.h"
#include "shapefile/ByteReader.h"

namespace quillmap {

inline constexpr std::int32_t kShapefileCode = 9994;
inline constexpr std::uint64_t kHeaderSize = 100;
inline constexpr std::uint64_t kRecordHeaderSize = 8;
// In a record header, after the record number; big-endian, in 16-bit words.
inline constexpr std::uint64_t kContentLengthOffset = 4;
// Header fields: the file code and length are big-endian, the rest little.
inline constexpr std::uint64_t kFileCodeOffset = 0;
inline constexpr std::uint64_t kFileLengthOffset = 24;
inline constexpr std::uint64_t kHeaderShapeTypeOffset = 32;
inline constexpr std::uint64_t kHeaderBoxOffset = 36;
// A point: X then Y, two doubles.
inline constexpr std::size_t kPointSize = 16;
inline constexpr std::size_t kBoxSize = 32;

namespace shape_type {
inline constexpr std::int32_t kNull = 0;
inline constexpr std::int32_t kPoint = 1;
inline constexpr std::int32_t kPolyLine = 3;
inline constexpr std::int32_t kPolygon = 5;
inline constexpr std::int32_t kMultiPoint = 8;
inline constexpr std::int32_t kPointZ = 11;
inline constexpr std::int32_t kPolyLineZ = 13;
inline constexpr std::int32_t kPolygonZ = 15;
inline constexpr std::int32_t kMultiPointZ = 18;
inline constexpr std::int32_t kPointM = 21;
inline constexpr std::int32_t kPolyLineM = 23;
inline constexpr std::int32_t kPolygonM = 25;
inline constexpr std::int32_t kMultiPointM = 28;
inline constexpr std::int32_t kMultiPatch = 31;
}  // namespace shape_type

enum class ShapeKind { None, Point, MultiPoint, PolyLine, Polygon };

namespace detail {
// By type 0 to 31: the kind, or None; kUnknown for no shape type at all.
inline constexpr std::int8_t kUnknownType = -1;
inline constexpr std::int8_t kKindByType[32] = {
    0, 1, -1, 3, -1, 4, -1, -1, 2, -1, -1, 1, -1, 3, -1, 4,
    -1, -1, 2, -1, -1, 1, -1, 3, -1, 4, -1, -1, 2, -1, -1, 0};
}  // namespace detail

// What a record of this type is drawn as; None for null, multipatch and
// every value that is not a shape type.
inline ShapeKind shapeKind(std::int32_t type) {
  if (type < 0 || type > 31) return ShapeKind::None;
  const std::int8_t kind = detail::kKindByType[type];
  return kind == detail::kUnknownType ? ShapeKind::None : static_cast<ShapeKind>(kind);
}
// True for every type a shapefile may hold, drawable or not.
inline bool isKnownShapeType(std::int32_t type) {
  return type >= 0 && type <= 31 && detail::kKindByType[type] != detail::kUnknownType;
}

// Header fields; `file` must hold the 100-byte header.
std::int32_t fileCode(Bytes file);
std::int32_t fileLengthWords(Bytes file);
// The shape type the header gives for every record.
std::int32_t fileShapeType(Bytes file);
Box boundingBox(Bytes file);
// The header's end of the records in bytes: 2 x its file length in words.
std::int64_t recordsEnd(Bytes file);

// One record: its 8-byte header and its content, exactly as long as its
// content length says and wholly inside the file.
struct ShapeRecord {
  Bytes bytes;
  std::uint64_t offset = 0;  // in the file
  std::uint64_t number = 0;  // 1-based position in file order
};

// The shape type, or none when the content holds no type field.
std::optional<std::int32_t> shapeType(const ShapeRecord& record);
// The one position that stands for a record: the point, a multipoint's first
// point, or the first point of the first part of a polyline or polygon.
std::optional<Point> firstPoint(const ShapeRecord& record);
// The record box of a polyline, polygon or multipoint.
std::optional<Box> box(const ShapeRecord& record);

// The points of a multipoint record, checked against its content length.
class MultiPointRecord {
 public:
  static std::optional<MultiPointRecord> read(const ShapeRecord& record);

  std::int32_t pointCount() const { return count_; }
  Point point(std::int32_t i) const {
    const std::uint8_t* p = points_ + kPointSize * static_cast<std::size_t>(i);
    return {loadDouble(p), loadDouble(p + 8)};
  }

 private:
  const std::uint8_t* points_ = nullptr;
  std::int32_t count_ = 0;
};

// The parts and points of a polyline or polygon record. `read` believes the
// counts only when the content holds the bytes they need and every part's
// points lie inside the point array; the counts are copies, and part()
// checks what it reads again.
class PolyRecord {
 public:
  enum class Problem { None, NotPoly, FieldsDoNotFit, PartOutsidePoints };
  static std::optional<PolyRecord> read(const ShapeRecord& record, Problem* problem = nullptr);

  Box box() const { return box_; }
  std::int32_t partCount() const { return numParts_; }
  std::int32_t pointCount() const { return numPoints_; }
  std::int32_t partStart(std::int32_t i) const {
    return loadLittleInt32(parts_ + 4 * static_cast<std::size_t>(i));
  }
  // The points of part `i` (kPointSize bytes a point, X then Y) and their number.
  // The part's starts are read from the record once and checked against the
  // point count here, at the use, for the mapping may change under a
  // reader: a part that would reach outside the points, or whose starts do
  // not increase, has none. Outside the parts, none.
  struct Points {
    const std::uint8_t* first = nullptr;
    std::int32_t count = 0;
  };
  Points part(std::int32_t i) const;
  // Point `k`, for 0 <= k < pointCount().
  const std::uint8_t* pointBytes(std::int32_t k) const {
    return points_ + kPointSize * static_cast<std::size_t>(k);
  }
  std::int32_t partPointCount(std::int32_t i) const { return part(i).count; }

 private:
  Box box_;
  const std::uint8_t* parts_ = nullptr;
  const std::uint8_t* points_ = nullptr;
  std::int32_t numParts_ = 0;
  std::int32_t numPoints_ = 0;
};

}  // namespace quillmap
