// The first step of drawing a record: its shape read and placed on the map,
// with what became of it, before any markup. A record that cannot be read
// is skipped here with a warning. The buffers are reused from record to
// record, one placer for each worker.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "diag/WarningSink.h"
#include "geometry/Clip.h"
#include "geometry/MapGeometry.h"
#include "geometry/PixelGrid.h"
#include "geometry/ViewTransform.h"
#include "shapefile/ShapeLayout.h"

namespace quillmap {

// What became of one record.
enum class RenderOutcome {
  Drawn,        // its element was written
  TooSmall,     // within one pixel, or a circle of radius 0: nothing written
  Null,         // a null shape, or one with no points
  NotDrawable,  // a shape type with no element (multipatch)
  Damaged,      // skipped with a warning
  Outside,      // left out by the map: outside the zoom box, or on the far side
};

// A record's element before its markup: what it is and where. What it
// points at is the placer's, valid until its next record.
struct RecordGeometry {
  enum class Shape : std::uint8_t {
    None,     // no element
    Circle,   // a point
    Circles,  // a multipoint: a circle for each of its points on the map
    Path,     // a polyline or a polygon
  };
  RenderOutcome outcome = RenderOutcome::Drawn;
  Shape shape = Shape::None;
  // Path: a polygon's path is closed, and fills.
  bool closed = false;
  // Circle: on the placer's grid.
  PixelPoint centre;
  // Circles: on the grid. A multipoint whose box reaches the zoom box but
  // none of whose points is on the map has none, and its outcome is Outside.
  std::span<const PixelPoint> centres;
  // Path: the parts in the input's coordinates, or, with `parts`, what the
  // map made of them, to be placed on the grid.
  const PolyRecord* poly = nullptr;
  const PartList* parts = nullptr;
};

class RecordPlacer {
 public:
  // Without a projection, a zoom box or a finer grid, records are placed
  // with `view` alone. `keepsSmall`: every record on the map has its
  // element, however small (it carries its row's markup).
  RecordPlacer(const ViewTransform& view, const MapSettings& map, const PixelGrid& grid,
               WarningSink& warnings, bool keepsSmall = false);
  RecordPlacer(const RecordPlacer&) = delete;
  RecordPlacer& operator=(const RecordPlacer&) = delete;

  // `circles` false: points and multipoints draw nothing (their circle has
  // a radius of 0).
  RecordGeometry place(const ShapeRecord& record, bool circles = true) {
    // Plain points first, here where the renderer can inline them: most of
    // a point file's time is spent per record.
    constexpr std::size_t kPointRecordSize = 28;
    if (!mapped_ && circles && record.bytes.size() >= kPointRecordSize) {
      const std::uint8_t* at = record.bytes.data();
      if (shapeKind(loadLittleInt32(at + 8)) == ShapeKind::Point) {
        RecordGeometry geometry;
        geometry.shape = RecordGeometry::Shape::Circle;
        geometry.centre = view_.toPixel(loadDouble(at + 12), loadDouble(at + 20));
        return geometry;
      }
    }
    return placeShape(record, circles);
  }

  const PixelGrid& grid() const { return grid_; }

 private:
  RecordGeometry placeShape(const ShapeRecord& record, bool circles);
  RecordGeometry placeMultiPoint(const ShapeRecord& record);
  RecordGeometry placePath(const ShapeRecord& record, bool closed);
  RecordGeometry mapPath(RecordGeometry path);
  RecordGeometry skip(const ShapeRecord& record, WarningKind kind, const std::string& why);

  ViewTransform view_;
  WarningSink& warnings_;
  // Whether records go through map_ and grid_ at all.
  bool mapped_ = false;
  bool keepsSmall_ = false;
  MapGeometry map_;
  PixelGrid grid_;
  std::vector<Point> points_;  // one part's points, reused
  PolyRecord poly_;
  PartList parts_;
  std::vector<PixelPoint> centres_;
};

}  // namespace quillmap
