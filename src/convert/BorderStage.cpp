/*
 * Reads the parts of a line or polygon record into points, clips and projects them where the map
 * calls for it, and adds the results to the batch's BorderSearch.
 */
#include "convert/BorderStage.h"

#include <optional>

namespace quillmap {

void BorderStage::Worker::add(const ShapeRecord& record, BorderSearch& parts) {
  const std::optional<std::int32_t> type = shapeType(record);
  if (!type) return;
  const ShapeKind kind = shapeKind(*type);
  if (kind != ShapeKind::PolyLine && kind != ShapeKind::Polygon) return;
  const std::optional<PolyRecord> poly = PolyRecord::read(record);
  // A record that cannot be read adds no parts, and no warning is given here.
  if (!poly) return;
  const bool ring = kind == ShapeKind::Polygon;
  // As RecordPlacer places them: a record outside the zoom box is left
  // out, one inside it is not clipped.
  const bool transforms = geometry_.transforms();
  const BoxRelation place = transforms ? geometry_.placeRecord(poly->box()) : BoxRelation::Inside;
  if (place == BoxRelation::Outside) return;
  for (std::int32_t i = 0; i < poly->partCount(); ++i) {
    const PolyRecord::Points part = poly->part(i);
    // Fewer than two points make no segment, so there is no border to find.
    if (part.count < 2) continue;
    points_.clear();
    const std::uint8_t* p = part.first;
    // A point takes 16 bytes: x, then y at offset 8.
    for (std::int32_t k = 0; k < part.count; ++k, p += 16) points_.push_back({loadDouble(p), loadDouble(p + 8)});
    if (!transforms) {
      parts.addPart(points_, ring);
      continue;
    }
    mapped_.clear();
    // Clipping is requested just for a record that crosses the zoom box; the loop takes however
    // many parts come back.
    geometry_.addPart(points_, ring, place == BoxRelation::Crossing, mapped_);
    for (std::size_t j = 0; j < mapped_.partCount(); ++j) parts.addPart(mapped_.part(j), ring);
  }
}

}  // namespace quillmap
