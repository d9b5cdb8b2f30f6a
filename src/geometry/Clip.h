// Clipping of lines and polygon rings to an axis-aligned box, and the cut of
// lines and rings at the antimeridian. A ring is clipped on its own
// (Sutherland-Hodgman, one side of the box after the other), so a polygon
// keeps its holes and each clipped ring is closed along the box edge. The
// buffers are reused from record to record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "coords/Box.h"
#include "coords/Point.h"

namespace quillmap {

enum class BoxRelation { Outside, Inside, Crossing };

// Where the box `inner` lies against `box`; boxes that share only an edge
// cross (a record touching the box is drawn where it touches).
BoxRelation relate(const Box& inner, const Box& box);

// The parts of one record: its points and where each part starts.
class PartList {
 public:
  void clear() {
    points_.clear();
    starts_.clear();
    open_ = false;
  }
  void beginPart() {
    if (open_) endPart();
    open_ = true;
    partStart_ = points_.size();
  }
  // A point equal to the one before it is not added.
  void add(Point p) {
    if (points_.size() > partStart_ && points_.back() == p) return;
    points_.push_back(p);
  }
  // Closes the part; one of fewer than `minPoints` points is dropped. A ring
  // is closed first with its first point.
  void endPart(std::size_t minPoints = 2, bool ring = false);
  bool partOpen() const { return open_; }

  std::size_t partCount() const { return starts_.size(); }
  std::span<const Point> part(std::size_t i) const {
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : points_.size();
    return {points_.data() + starts_[i], end - starts_[i]};
  }
  std::size_t pointCount() const { return points_.size(); }

 private:
  std::vector<Point> points_;
  std::vector<std::size_t> starts_;
  std::size_t partStart_ = 0;
  bool open_ = false;
};

// Clips to boxes and strips, with its own scratch space.
class Clipper {
 public:
  // Appends the pieces of `line` that lie in the box, each of 2 points or
  // more; a point on the edge lies in the box.
  void clipLine(std::span<const Point> line, const Box& box, PartList& out);
  // Appends the ring clipped to the box, closed, or nothing when no area of
  // it is left. The ring may or may not repeat its first point at its end.
  void clipRing(std::span<const Point> ring, const Box& box, PartList& out);

  // Longitudes relative to the central meridian: a line or ring that
  // crosses the antimeridian (-180 or 180, or a turn further) is cut there,
  // each piece moved into [-180, 180]. Edges are straight in longitude and
  // latitude, as the data draws them; a ring's pieces are closed along the
  // antimeridian.
  void cutAntimeridian(std::span<const Point> part, bool ring, PartList& out);

 private:
  std::vector<Point> a_;
  std::vector<Point> b_;
  PartList lineA_;
  PartList lineB_;
};

}  // namespace quillmap
