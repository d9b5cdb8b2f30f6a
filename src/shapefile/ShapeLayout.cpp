/*
 * Decodes the big-endian and little-endian fields of a shapefile's header and records from raw
 * bytes. The record accessors share one path: shapeType() reads the type, shapeKind() reduces it
 * to a kind, and the fields are loaded only after fits() has shown that the record holds them.
 * MultiPointRecord and PolyRecord keep pointers into the record's bytes instead of copies of the
 * points, so those bytes must outlive them. Input that fails a check gives an empty result, not an
 * exception.
 */
#include "shapefile/ShapeLayout.h"

namespace quillmap {

namespace {

Box loadBox(const std::uint8_t* p) {
  return {loadDouble(p), loadDouble(p + 8), loadDouble(p + 16), loadDouble(p + 24)};
}

Point loadPoint(const std::uint8_t* p) { return {loadDouble(p), loadDouble(p + 8)}; }

// Record offsets, the 8-byte record header included.
constexpr std::uint64_t kTypeOffset = 8;
constexpr std::uint64_t kPointXOffset = 12;
constexpr std::uint64_t kBoxOffset = 12;
// The 32-byte box runs from 12 to 44; the 4-byte count follows it, so the points start at 48.
constexpr std::uint64_t kMultiPointCountOffset = 44;
constexpr std::uint64_t kMultiPointPointsOffset = 48;
// A poly record has two counts after its box, which moves its array of part starts to 52. The
// points have no fixed offset, as they follow that array.
constexpr std::uint64_t kNumPartsOffset = 44;
constexpr std::uint64_t kNumPointsOffset = 48;
constexpr std::uint64_t kPartsOffset = 52;

}  // namespace

std::int32_t fileCode(Bytes file) { return loadBigInt32(file.data() + kFileCodeOffset); }
std::int32_t fileLengthWords(Bytes file) { return loadBigInt32(file.data() + kFileLengthOffset); }
std::int32_t fileShapeType(Bytes file) { return loadLittleInt32(file.data() + kHeaderShapeTypeOffset); }
Box boundingBox(Bytes file) { return loadBox(file.data() + kHeaderBoxOffset); }
// Widened before doubling, since 2^30 words or more would overflow 32 bits. A negative length
// stays negative, so callers can refuse it by comparing with the header size.
std::int64_t recordsEnd(Bytes file) { return 2 * std::int64_t{fileLengthWords(file)}; }

std::optional<std::int32_t> shapeType(const ShapeRecord& record) {
  // The walk also hands out records with under 4 bytes of content, so the type may be missing.
  if (!fits(record.bytes, kTypeOffset, 4)) return std::nullopt;
  return loadLittleInt32(record.bytes.data() + kTypeOffset);
}

std::optional<Point> firstPoint(const ShapeRecord& record) {
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) return std::nullopt;
  switch (shapeKind(*type)) {
    case ShapeKind::Point:
      if (!fits(record.bytes, kPointXOffset, 16)) return std::nullopt;
      return loadPoint(record.bytes.data() + kPointXOffset);
    case ShapeKind::MultiPoint: {
      std::optional<MultiPointRecord> multi = MultiPointRecord::read(record);
      if (!multi || multi->pointCount() == 0) return std::nullopt;
      return multi->point(0);
    }
    case ShapeKind::PolyLine:
    case ShapeKind::Polygon: {
      std::optional<PolyRecord> poly = PolyRecord::read(record);
      // The start is read once, then checked, then used.
      const std::int32_t start = poly && poly->partCount() > 0 ? poly->partStart(0) : -1;
      // Without a usable record start is -1, and the first test keeps poly from being
      // dereferenced. A record with parts but no points passes read(); its start of 0 is stopped
      // by the second test.
      if (start < 0 || start >= poly->pointCount()) return std::nullopt;
      return loadPoint(poly->pointBytes(start));
    }
    case ShapeKind::None: break;
  }
  return std::nullopt;
}

std::optional<Box> box(const ShapeRecord& record) {
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) return std::nullopt;
  ShapeKind kind = shapeKind(*type);
  // A point has its X at the offset where the other kinds have their box, so it must be turned
  // away before the load.
  if (kind == ShapeKind::None || kind == ShapeKind::Point) return std::nullopt;
  if (!fits(record.bytes, kBoxOffset, kBoxSize)) return std::nullopt;
  return loadBox(record.bytes.data() + kBoxOffset);
}

std::optional<MultiPointRecord> MultiPointRecord::read(const ShapeRecord& record) {
  std::optional<std::int32_t> type = shapeType(record);
  if (!type || shapeKind(*type) != ShapeKind::MultiPoint) return std::nullopt;
  if (!fits(record.bytes, kMultiPointCountOffset, 4)) return std::nullopt;
  std::int32_t count = loadLittleInt32(record.bytes.data() + kMultiPointCountOffset);
  // Must come before the cast below, which would turn a negative count into a huge unsigned one.
  if (count < 0) return std::nullopt;
  if (!fits(record.bytes, kMultiPointPointsOffset, kPointSize * std::uint64_t(count))) {
    return std::nullopt;
  }
  MultiPointRecord multi;
  multi.points_ = record.bytes.data() + kMultiPointPointsOffset;
  multi.count_ = count;
  return multi;
}

// Sets `problem`, when given, on every way out. A record too short for a type counts as
// FieldsDoNotFit, not NotPoly.
std::optional<PolyRecord> PolyRecord::read(const ShapeRecord& record, Problem* problem) {
  auto refuse = [problem](Problem why) {
    if (problem) *problem = why;
    return std::nullopt;
  };
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) return refuse(Problem::FieldsDoNotFit);
  ShapeKind kind = shapeKind(*type);
  if (kind != ShapeKind::PolyLine && kind != ShapeKind::Polygon) return refuse(Problem::NotPoly);
  const Bytes bytes = record.bytes;
  // 40 bytes: the box and both counts, so the loads below need no checks of their own.
  if (!fits(bytes, kBoxOffset, kPartsOffset - kBoxOffset)) return refuse(Problem::FieldsDoNotFit);
  std::int32_t numParts = loadLittleInt32(bytes.data() + kNumPartsOffset);
  std::int32_t numPoints = loadLittleInt32(bytes.data() + kNumPointsOffset);
  if (numParts < 0 || numPoints < 0) return refuse(Problem::FieldsDoNotFit);
  // Two parts put the points at 52 + 8 = 60; ten points then need the bytes up to 220.
  std::uint64_t pointsOffset = kPartsOffset + 4 * std::uint64_t(numParts);
  if (!fits(bytes, kPartsOffset, 4 * std::uint64_t(numParts)) ||
      !fits(bytes, pointsOffset, kPointSize * std::uint64_t(numPoints))) {
    return refuse(Problem::FieldsDoNotFit);
  }

  PolyRecord poly;
  poly.box_ = loadBox(bytes.data() + kBoxOffset);
  poly.parts_ = bytes.data() + kPartsOffset;
  poly.points_ = bytes.data() + pointsOffset;
  poly.numParts_ = numParts;
  poly.numPoints_ = numPoints;
  for (std::int32_t i = 0; i < numParts; ++i) {
    std::int32_t start = poly.partStart(i);
    // A start equal to numPoints is let through: it marks an empty part at the end.
    if (start < 0 || start > numPoints) return refuse(Problem::PartOutsidePoints);
  }
  // With every start inside the points the counts cannot overflow; a part
  // that would read past the last point makes the whole record suspect.
  for (std::int32_t i = 0; i < numParts; ++i) {
    const std::int32_t start = poly.partStart(i);
    const std::int64_t count = i < numParts - 1 ? std::int64_t{poly.partStart(i + 1)} - start
                                                : std::int64_t{numPoints} - start + poly.partStart(0);
    // Starts that go backwards are not refused. With 10 points and starts 0, 4, 2 the middle part
    // counts -2, passes here, and comes out of part() empty.
    if (count > 0 && start + count > numPoints) return refuse(Problem::PartOutsidePoints);
  }
  if (problem) *problem = Problem::None;
  return poly;
}

PolyRecord::Points PolyRecord::part(std::int32_t i) const {
  if (i < 0 || i >= numParts_) return {};
  const std::int32_t start = partStart(i);
  // The last part runs to the end of the points, less the first's start.
  const std::int64_t end = i < numParts_ - 1 ? partStart(i + 1)
                                             : std::int64_t{numPoints_} + (i == 0 ? start : partStart(0));
  // Once this passes, 0 <= start < end <= numPoints_, so the difference fits the 32-bit count.
  // With 10 points and starts 0 and 4, part 1 is 6 points from byte 64 of the array.
  if (start < 0 || end <= start || end > numPoints_) return {};
  return {points_ + 16 * static_cast<std::size_t>(start), static_cast<std::int32_t>(end - start)};
}

}  // namespace quillmap
