/*
 * Places one shape record and returns what to draw, or an outcome telling why nothing is drawn.
 * The type picks the route: points and multipoints become circle centres, polylines and polygons
 * become a path. On each route an unmapped record is placed with the view alone, while a mapped
 * one goes through the map settings and then onto the grid. Results point into the reused buffers
 * for centres, record and parts, so they must be consumed before the next record is placed.
 */
#include "svg/RecordPlacer.h"

#include <optional>

namespace quillmap {

namespace {

// No element, for `why`.
RecordGeometry noElement(RenderOutcome why) {
  RecordGeometry geometry;
  geometry.outcome = why;
  return geometry;
}

RecordGeometry circle(PixelPoint centre) {
  RecordGeometry geometry;
  geometry.shape = RecordGeometry::Shape::Circle;
  geometry.centre = centre;
  return geometry;
}

}  // namespace

RecordPlacer::RecordPlacer(const ViewTransform& view, const MapSettings& map, const PixelGrid& grid,
                           WarningSink& warnings, bool keepsSmall)
    : view_(view), warnings_(warnings), keepsSmall_(keepsSmall), map_(map), grid_(grid) {
  // Set in the body because mapped_ is declared before map_ and grid_: in the initializer list it
  // would read them before they are built.
  mapped_ = map_.transforms() || !grid_.truncates();
}

RecordGeometry RecordPlacer::skip(const ShapeRecord& record, WarningKind kind, const std::string& why) {
  // Gives, for example, "record 7 at byte 1024: its points do not fit its content length;
  // skipped".
  warnings_.warn(kind, "record " + std::to_string(record.number) + " at byte " +
                           std::to_string(record.offset) + ": " + why + "; skipped");
  return noElement(RenderOutcome::Damaged);
}

RecordGeometry RecordPlacer::placeShape(const ShapeRecord& record, bool circles) {
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) return skip(record, WarningKind::FieldsDoNotFit, "its content is too short to hold a shape type");
  const ShapeKind kind = shapeKind(*type);
  // Tested before the points are read, so with circles off a point record with bad contents gives
  // TooSmall and no warning.
  if (!circles && (kind == ShapeKind::Point || kind == ShapeKind::MultiPoint)) {
    return noElement(RenderOutcome::TooSmall);
  }
  switch (kind) {
    case ShapeKind::Point: {
      std::optional<Point> point = firstPoint(record);
      if (!point) return skip(record, WarningKind::FieldsDoNotFit, "its point does not fit its content length");
      // Must give the same pixel as the inline shortcut in place(), which handles unmapped points
      // of 28 bytes or more.
      if (!mapped_) return circle(view_.toPixel(point->x, point->y));
      Point mapped;
      // When mapPoint fails, `mapped` holds nothing usable, so return before placing it.
      if (!map_.mapPoint(*point, mapped)) return noElement(RenderOutcome::Outside);
      return circle(grid_.place(view_, mapped.x, mapped.y));
    }
    case ShapeKind::MultiPoint: return placeMultiPoint(record);
    case ShapeKind::PolyLine: return placePath(record, false);
    case ShapeKind::Polygon: return placePath(record, true);
    case ShapeKind::None:
      // Three cases share this kind: null shapes, known types without an element, and unknown
      // numbers. The last one alone is damage and warns.
      if (*type == shape_type::kNull) return noElement(RenderOutcome::Null);
      if (isKnownShapeType(*type)) return noElement(RenderOutcome::NotDrawable);
      return skip(record, WarningKind::UnknownType,
                  "shape type " + std::to_string(*type) + " is not a shapefile type");
  }
  return noElement(RenderOutcome::NotDrawable);
}

RecordGeometry RecordPlacer::placeMultiPoint(const ShapeRecord& record) {
  std::optional<MultiPointRecord> multi = MultiPointRecord::read(record);
  if (!multi) return skip(record, WarningKind::FieldsDoNotFit, "its points do not fit its content length");
  if (multi->pointCount() == 0) return noElement(RenderOutcome::Null);
  if (mapped_) {
    // Without a readable box there is no early exit, and each point is tested by itself below.
    if (std::optional<Box> b = box(record); b && map_.placeRecord(*b) == BoxRelation::Outside) {
      return noElement(RenderOutcome::Outside);
    }
  }
  // Every point is a site of its own.
  centres_.clear();
  // Points off the map are dropped and the rest keep their order: five points with two off the map
  // give three centres.
  for (std::int32_t i = 0; i < multi->pointCount(); ++i) {
    const Point p = multi->point(i);
    Point mapped;
    if (!mapped_) {
      centres_.push_back(view_.toPixel(p.x, p.y));
    } else if (map_.mapPoint(p, mapped)) {
      centres_.push_back(grid_.place(view_, mapped.x, mapped.y));
    }
  }
  RecordGeometry geometry;
  geometry.shape = RecordGeometry::Shape::Circles;
  // Taken after the loop, since a push_back that reallocates would leave the span dangling.
  geometry.centres = centres_;
  if (centres_.empty()) geometry.outcome = RenderOutcome::Outside;
  return geometry;
}

RecordGeometry RecordPlacer::placePath(const ShapeRecord& record, bool closed) {
  PolyRecord::Problem problem = PolyRecord::Problem::None;
  std::optional<PolyRecord> poly = PolyRecord::read(record, &problem);
  if (!poly) {
    if (problem == PolyRecord::Problem::PartOutsidePoints) {
      return skip(record, WarningKind::PartOutside, "a part points outside its points");
    }
    return skip(record, WarningKind::FieldsDoNotFit, "its parts and points do not fit its content length");
  }
  // Copied to the member because the geometry keeps a pointer to it, and the local ends with this
  // call.
  poly_ = *poly;
  RecordGeometry path;
  path.shape = RecordGeometry::Shape::Path;
  path.closed = closed;
  path.poly = &poly_;
  // Leaves before the box test below: mapPath makes its own size test on the points the map
  // produced.
  if (mapped_) return mapPath(path);
  if (!keepsSmall_) {
    // A box from pixel (40,12) to (40,12) is dropped; one from (40,12) to (41,12) is kept.
    const PixelRect rect = view_.projectBox(path.poly->box());
    if (rect.minX == rect.maxX && rect.minY == rect.maxY) {  // within one pixel
      return noElement(RenderOutcome::TooSmall);
    }
  }
  return path;
}

RecordGeometry RecordPlacer::mapPath(RecordGeometry path) {
  const PolyRecord& poly = *path.poly;
  const BoxRelation place = map_.placeRecord(poly.box());
  if (place == BoxRelation::Outside) return noElement(RenderOutcome::Outside);  // its points are never read
  parts_.clear();
  for (std::int32_t i = 0; i < poly.partCount(); ++i) {
    const PolyRecord::Points part = poly.part(i);
    const std::int32_t count = part.count;
    // A part with fewer than two points has no line to draw. If that holds for all parts, the
    // record ends as Outside below.
    if (count < 2) continue;
    const std::uint8_t* p = part.first;
    points_.clear();
    // A point takes 16 bytes, x then y: the third starts at byte 32, with its y at byte 40.
    for (std::int32_t k = 0; k < count; ++k, p += 16) points_.push_back({loadDouble(p), loadDouble(p + 8)});
    map_.addPart(points_, path.closed, place == BoxRelation::Crossing, parts_);
  }
  // Nothing drawn, or all of it within one point of the grid: no element,
  // unless the record keeps it and some of it is on the map.
  if (parts_.partCount() == 0) return noElement(RenderOutcome::Outside);
  // Once set, the renderer writes these parts and no longer the record's own points, though poly
  // stays set.
  path.parts = &parts_;
  if (keepsSmall_) return path;
  // Relies on the first part holding at least one point.
  const Point start = parts_.part(0).front();
  const PixelPoint first = grid_.place(view_, start.x, start.y);
  for (std::size_t i = 0; i < parts_.partCount(); ++i) {
    for (Point q : parts_.part(i)) {
      // Compares grid steps, not pixels, so on a finer grid a record inside one pixel can still be
      // drawn. The first point that differs ends the search.
      if (!(grid_.place(view_, q.x, q.y) == first)) return path;
    }
  }
  return noElement(RenderOutcome::TooSmall);
}

}  // namespace quillmap
