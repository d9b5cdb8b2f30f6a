// The geometry of one record on its way to the map: clipped to the zoom box
// in the input's units, then, with a projection, cut at the antimeridian or
// at the orthographic horizon and projected. A pure function of the part
// and the settings; the buffers are reused from part to part, one
// MapGeometry for each worker.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "geometry/Clip.h"
#include "geometry/ClipSphere.h"
#include "geometry/Projection.h"
#include "geometry/Reprojection.h"

namespace quillmap {

struct MapSettings {
  Projection projection;    // ProjectionKind::None: the input's own coordinates
  std::optional<Box> clip;  // the zoom box, in the input's units
  // A layer in another system than the one the zoom box and the projection
  // work in is taken there first, by PROJ; none for none.
  std::shared_ptr<const Reprojection> reprojection;
  // The map's system as PROJ has it, for the metadata; empty where PROJ
  // draws nothing.
  std::string systemCode;
  std::string systemProj;
};

// The bounds of one range of points, kept apart so that ranges surveyed on
// their own append in order to what one pass over them all gives.
struct RangeBounds {
  struct Axis {
    double min = 0;
    double max = 0;
    bool any = false;  // a value that is not NaN
  };
  Point first;  // the range's first point, NaN or not
  Axis x;       // over the values that are not NaN
  Axis y;
  bool empty = true;

  void extend(Point p);
  // Extends `bounds` by the points of this range, which come after every
  // point in it so far: the very bits that extending it by each point in
  // turn gives.
  void appendTo(Box& bounds) const;
};

class MapGeometry {
 public:
  explicit MapGeometry(const MapSettings& settings);

  const MapSettings& settings() const { return settings_; }
  // Whether parts go through clip() at all; without a zoom box or a
  // projection the input's coordinates are drawn as they are.
  bool transforms() const {
    return settings_.clip || settings_.projection.kind() != ProjectionKind::None || reprojector_;
  }
  // Where a record's box lies against the zoom box: a record wholly outside
  // is skipped before its points are read, and one wholly inside is not
  // clipped. Inside without a zoom box.
  BoxRelation placeRecord(const Box& recordBox) const {
    // A record's box in another system than the zoom box's says nothing.
    if (reprojector_) return settings_.clip ? BoxRelation::Crossing : BoxRelation::Inside;
    return settings_.clip ? relate(recordBox, *settings_.clip) : BoxRelation::Inside;
  }

  // Appends the pieces of one part that are drawn, in map coordinates.
  // `clipToBox` false skips the zoom box (the record lies inside it).
  void addPart(std::span<const Point> part, bool ring, bool clipToBox, PartList& out);
  // One point: false when it lies outside the zoom box or behind the globe.
  bool mapPoint(Point p, Point& mapped) const;

 private:
  void addPlaced(std::span<const Point> part, bool ring, bool clipToBox, PartList& out);
  void projectPiece(std::span<const Point> piece, bool ring, PartList& out);

  MapSettings settings_;
  std::unique_ptr<ReprojectionWorker> reprojector_;
  std::vector<Point> moved_;
  std::vector<Point> rotated_;
  Clipper clipper_;
  FarSideClipper farSide_;
  PartList clipped_;
  PartList cut_;
  std::vector<Point> relative_;
};

// The box's outline walked anticlockwise from its lower left corner, 256
// points a side, the first corner not repeated at the end.
std::vector<Point> boxOutline(const Box& box);

// The bounds of the zoom box once projected: its outline, sampled densely,
// or for the orthographic view the visible part of it (the whole disc when
// none is visible). Box::none() when no point of it reaches the map.
Box projectedBoxBounds(const Box& box, const Projection& projection);

}  // namespace quillmap
