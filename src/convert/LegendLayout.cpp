/*
 * Finds where legends go, and for a legend over the map picks the corner with the least drawing
 * under it. layOutLegends may first refit the view into what the legends leave of an asked size;
 * it then places the column at once, or for Inside builds one candidate box per corner and passes
 * the four to coverOfCorners. That function takes the layers' records through reprojection,
 * projection and pixel scaling, and marks them on one CoverGrid shared by all layers and corners.
 * The view must be final before the grid is built, since it gives the grid's size and the pixel
 * positions.
 */
#include "convert/LegendLayout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <string>

#include "geometry/Clip.h"
#include "geometry/Reprojection.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"

namespace quillmap {
namespace {

// Of corners equally empty, the one a reader looks for a legend in first.
constexpr std::array<int, 4> kCornerPreference = {3, 2, 1, 0};

// Cells of this many pixels a side: fine enough to tell a coast from the
// sea beside it, coarse enough to stay cheap.
constexpr int kCell = 6;

// A grid of cells over the corner boxes, a cell marked when something is
// drawn at its centre (a polygon) or inside it (a line or a point).
class CoverGrid {
 public:
  // The extra column and row take points on the far edge: a view 600 wide gives 101 columns, and x
  // = 600 falls in column 100. The view is kept by reference, so it must outlive the grid, and the
  // member order matters, as marked_ takes its size from wanted_.
  CoverGrid(const ViewTransform& view, std::span<const LegendBox> corners)
      : view_(view), columns_(view.width / kCell + 1), rows_(view.height / kCell + 1),
        wanted_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 0),
        marked_(wanted_.size(), 0) {
    for (const LegendBox& box : corners) {
      for (int r = box.y / kCell; r <= (box.y + box.height) / kCell && r < rows_; ++r) {
        for (int c = box.x / kCell; c <= (box.x + box.width) / kCell && c < columns_; ++c) wanted_[index(c, r)] = 1;
      }
    }
  }

  // A world point in pixels.
  Point pixel(double x, double y) const {
    return {(x - view_.originX) / view_.scaleX + view_.offsetX, (y - view_.originY) / view_.scaleY + view_.offsetY};
  }
  void markAt(Point p) {
    // Written as a negated test so that NaN fails it too. The upper limits are compared as doubles
    // before the casts, because converting NaN or a huge value to int is undefined.
    if (!(p.x >= 0 && p.y >= 0)) return;
    const double c = p.x / kCell, r = p.y / kCell;
    if (c < columns_ && r < rows_) marked_[index(static_cast<int>(c), static_cast<int>(r))] = 1;
  }
  // Marks the cells a segment passes, in steps of half a cell.
  void markSegment(Point a, Point b) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!std::isfinite(length)) return;
    // A 30-pixel segment gives 30 / 3 + 1 = 11 steps. The added one keeps t from dividing by zero
    // when both ends coincide, and the cap keeps the cast in range.
    const int steps = static_cast<int>(std::min(length / (kCell / 2.0), 1e6)) + 1;
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      markAt({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  // Marks the wanted cells whose centre lies inside the rings (even-odd),
  // `rings` holding each ring's points one after the other.
  void markInside(std::span<const Point> points, std::span<const std::size_t> ringEnds) {
    // NaN points leave the bounds alone, since std::min and std::max return their first argument
    // when the comparison is false; with NaN points only, right stays -INFINITY and the next test
    // returns.
    double left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
    for (const Point& p : points) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    if (!(right >= 0 && bottom >= 0 && left < columns_ * kCell && top < rows_ * kCell)) return;
    const int c0 = static_cast<int>(std::max(0.0, left / kCell)), c1 = static_cast<int>(std::min<double>(columns_ - 1, right / kCell));
    const int r0 = static_cast<int>(std::max(0.0, top / kCell)), r1 = static_cast<int>(std::min<double>(rows_ - 1, bottom / kCell));
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        const std::size_t at = index(c, r);
        // The ring test below visits every point, so it runs only for cells in a corner box that
        // no outline or earlier record has marked.
        if (!wanted_[at] || marked_[at]) continue;
        const Point centre{(c + 0.5) * kCell, (r + 0.5) * kCell};
        bool inside = false;
        std::size_t begin = 0;
        for (std::size_t end : ringEnds) {
          // Starting j at the ring's last point closes the ring. One flag serves all rings, so a
          // centre inside both an outer ring and its hole flips twice and ends up outside.
          for (std::size_t i = begin, j = end - 1; i < end; j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            // The first comparison rules out level edges, so b.y - a.y is not zero. For an edge
            // from (0, 0) to (12, 12) and the centre (3, 9), the crossing is at x = 9, right of
            // the centre, so the flag flips. An edge with a NaN end does not flip it.
            if ((a.y > centre.y) != (b.y > centre.y) && centre.x < (b.x - a.x) * (centre.y - a.y) / (b.y - a.y) + a.x) {
              inside = !inside;
            }
          }
          begin = end;
        }
        if (inside) marked_[at] = 1;
      }
    }
  }
  double cover(const LegendBox& box) const {
    double count = 0;
    for (int r = box.y / kCell; r <= (box.y + box.height) / kCell && r < rows_; ++r) {
      for (int c = box.x / kCell; c <= (box.x + box.width) / kCell && c < columns_; ++c) count += marked_[index(c, r)];
    }
    return count;
  }

 private:
  std::size_t index(int c, int r) const {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(c);
  }
  const ViewTransform& view_;
  int columns_, rows_;
  std::vector<std::uint8_t> wanted_;
  std::vector<std::uint8_t> marked_;
};

}  // namespace

void coverOfCorners(std::span<const LayerInputs> layers, std::span<const RowSelection* const> kept,
                    std::span<const MapSettings> maps, const ViewTransform& view, std::span<const LegendBox> corners,
                    std::span<double> cover) {
  CoverGrid grid(view, corners);
  NullWarningSink quiet;  // the drawing walk tells what this one meets
  std::vector<Point> points;
  std::vector<std::size_t> ringEnds;
  for (std::size_t k = 0; k < layers.size(); ++k) {
    const MapSettings& map = maps[k];
    // Its own count of unplaced points is set back before the layer is drawn.
    std::optional<ReprojectionWorker> moved;
    if (map.reprojection) moved.emplace(*map.reprojection);
    // The points of a record into pixels, in place: a point that cannot be
    // placed becomes NaN, which no cell takes.
    auto toPixels = [&](std::span<Point> span) {
      if (moved) moved->transform(span);
      for (Point& p : span) {
        if (map.projection.kind() != ProjectionKind::None) map.projection.forward(p.x, p.y, p.x, p.y);
        p = grid.pixel(p.x, p.y);
      }
    };
    RecordWalker walk(layers[k].mainFile, quiet, layers[k].index);
    ShapeRecord record;
    while (walk.next(record)) {
      // A null selection keeps the whole layer. Record numbers start at 1 and rows at 0, so record
      // 1 asks for row 0.
      if (kept[k] && !kept[k]->keeps(record.number - 1)) continue;
      const std::optional<std::int32_t> type = shapeType(record);
      if (!type) continue;
      const ShapeKind kind = shapeKind(*type);
      // A box in another system than the zoom box's says nothing.
      if (map.clip && !moved) {
        const std::optional<Box> b = box(record);
        if (b && relate(*b, *map.clip) == BoxRelation::Outside) continue;
      }
      points.clear();
      ringEnds.clear();
      if (kind == ShapeKind::Point) {
        if (const std::optional<Point> p = firstPoint(record)) points.push_back(*p);
      } else if (kind == ShapeKind::MultiPoint) {
        if (const std::optional<MultiPointRecord> multi = MultiPointRecord::read(record)) {
          for (std::int32_t i = 0; i < multi->pointCount(); ++i) points.push_back(multi->point(i));
        }
      } else if (kind == ShapeKind::PolyLine || kind == ShapeKind::Polygon) {
        const std::optional<PolyRecord> poly = PolyRecord::read(record);
        if (!poly) continue;
        for (std::int32_t i = 0; i < poly->partCount(); ++i) {
          const PolyRecord::Points part = poly->part(i);
          for (std::int32_t j = 0; j < part.count; ++j) {
            const std::uint8_t* at = part.first + kPointSize * static_cast<std::size_t>(j);
            points.push_back({loadDouble(at), loadDouble(at + 8)});
          }
          // Parts without points get no entry, since the marking below reads the first point of
          // each ring: parts of 5, 0 and 4 points give the ends 5 and 9.
          if (points.size() > (ringEnds.empty() ? 0 : ringEnds.back())) ringEnds.push_back(points.size());
        }
      }
      if (points.empty()) continue;
      toPixels(points);
      if (ringEnds.empty()) {
        for (const Point& p : points) grid.markAt(p);
        continue;
      }
      std::size_t begin = 0;
      for (std::size_t end : ringEnds) {
        grid.markAt(points[begin]);
        for (std::size_t i = begin + 1; i < end; ++i) grid.markSegment(points[i - 1], points[i]);
        begin = end;
      }
      if (kind == ShapeKind::Polygon) grid.markInside(points, ringEnds);
    }
  }
  for (std::size_t c = 0; c < corners.size(); ++c) cover[c] = grid.cover(corners[c]);
}

LegendColumn layOutLegends(const std::vector<const LegendContent*>& legends, LegendPlace place, const MapFit& fit,
                           std::span<const LayerInputs> layers, std::span<const RowSelection* const> kept,
                           std::span<const MapSettings> maps, ViewTransform& view, DocumentSize& size,
                           WarningSink& told) {
  const bool scaled = fit.asked.unitsPerMeter != 0;
  double ViewSettings::*side = place == LegendPlace::Right ? &ViewSettings::width : &ViewSettings::height;
  // A map with a scale is not fitted again. With a width of 800 and a room of 150 the map is
  // fitted in 650; with a width of 100 the view stays as it was and the warning is told.
  if ((place == LegendPlace::Right || place == LegendPlace::Bottom) && !scaled && fit.asked.*side > 0) {
    const double room = legendRoom(legends, place);
    if (room > 0 && fit.asked.*side - room >= 1) {
      ViewSettings left = fit.asked;
      left.*side -= room;
      view = computeView(fit.bounds, left, fit.margin, &size);
    } else if (room > 0) {
      const char* name = place == LegendPlace::Right ? "width" : "height";
      told.warn(WarningKind::Option, std::string("-legend=") + (place == LegendPlace::Right ? "right" : "bottom") +
                                         ": the legend needs " + std::to_string(static_cast<long long>(room)) +
                                         " pixels of the " + std::to_string(static_cast<long long>(fit.asked.*side)) +
                                         " of -" + name + "; the document grows to hold it");
    }
  }
  if (place != LegendPlace::Inside) return placeLegends(legends, view.width, view.height, place);
  std::array<LegendBox, 4> corners;
  for (int c = 0; c < 4; ++c) {
    const LegendColumn at = placeLegends(legends, view.width, view.height, place, c);
    // The column's box: from its first box to the end of its last.
    LegendBox whole{INT32_MAX, INT32_MAX, 0, 0};
    int right = 0, bottom = 0;
    for (std::size_t i = 0; i < legends.size(); ++i) {
      if (legends[i]->empty()) continue;
      const LegendBox& b = at.boxes[i];
      whole.x = std::min(whole.x, b.x);
      whole.y = std::min(whole.y, b.y);
      right = std::max(right, b.x + b.width);
      bottom = std::max(bottom, b.y + b.height);
    }
    // When all legends are empty, x and y stay INT32_MAX and the clamp gives zero sizes, so x +
    // width does not overflow; the box starts past the grid and counts nothing.
    whole.width = std::max(0, right - whole.x);
    whole.height = std::max(0, bottom - whole.y);
    corners[static_cast<std::size_t>(c)] = whole;
  }
  std::array<double, 4> cover{};
  coverOfCorners(layers, kept, maps, view, corners, cover);
  int best = kCornerPreference[0];
  for (int c : kCornerPreference) {
    // Strictly less, so a tie keeps the corner named earlier in kCornerPreference: covers of 4, 0,
    // 7 and 0 for corners 0 to 3 choose 3, not 1.
    if (cover[static_cast<std::size_t>(c)] < cover[static_cast<std::size_t>(best)]) best = c;
  }
  return placeLegends(legends, view.width, view.height, place, best);
}

}  // namespace quillmap
