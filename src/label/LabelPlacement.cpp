#include "label/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

#include "geometry/PortableMath.h"

namespace quillmap {

namespace {

using pmath::kPi;

// The same bits on every C library: square roots are exact, the rest
// comes from the program's own functions.
double distance(double dx, double dy) { return std::sqrt(dx * dx + dy * dy); }
// A hostile ring cannot make the pole's search run on: past this many
// cells the best so far is taken.
constexpr int kMaxPoleCells = 20000;

double signedArea(std::span<const Point> ring) {
  double sum = 0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
  }
  return sum / 2;
}

// Even-odd over every ring.
bool insideRings(Point p, const PartList& rings) {
  bool inside = false;
  for (std::size_t r = 0; r < rings.partCount(); ++r) {
    const std::span<const Point> ring = rings.part(r);
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Point a = ring[i];
      const Point b = ring[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
  }
  return inside;
}

double segmentDistanceSquared(Point p, Point a, Point b) {
  double x = a.x;
  double y = a.y;
  const double dx = b.x - x;
  const double dy = b.y - y;
  if (dx != 0 || dy != 0) {
    const double t = ((p.x - x) * dx + (p.y - y) * dy) / (dx * dx + dy * dy);
    if (t > 1) {
      x = b.x;
      y = b.y;
    } else if (t > 0) {
      x += dx * t;
      y += dy * t;
    }
  }
  return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
}

// Positive inside, negative outside: the nearest edge and the even-odd
// crossings. The edges lie in runs whose boxes let most runs go
// unmeasured: a run that no horizontal through the point crosses
// and whose box lies farther than the nearest edge so far cannot change
// the result. The minimum and the parity do not depend on the order.
class RingDistance {
 public:
  explicit RingDistance(const PartList& rings) : rings_(rings) {
    for (std::size_t r = 0; r < rings.partCount(); ++r) {
      const std::span<const Point> ring = rings.part(r);
      for (std::size_t first = 0; first < ring.size(); first += kRun) {
        Run run{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(first),
                static_cast<std::uint32_t>(std::min(ring.size(), first + kRun)), INFINITY, INFINITY, -INFINITY,
                -INFINITY, true};
        double largest = 1;
        for (std::size_t i = run.first; i < run.last; ++i) {
          for (Point q : {ring[i], ring[i == 0 ? ring.size() - 1 : i - 1]}) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) run.finite = false;
            run.x0 = std::min(run.x0, q.x);
            run.y0 = std::min(run.y0, q.y);
            run.x1 = std::max(run.x1, q.x);
            run.y1 = std::max(run.y1, q.y);
            largest = std::max({largest, std::fabs(q.x), std::fabs(q.y)});
          }
        }
        // Room for the rounding of the nearest point on an edge.
        const double slack = largest * 1e-9;
        run.x0 -= slack;
        run.y0 -= slack;
        run.x1 += slack;
        run.y1 += slack;
        runs_.push_back(run);
      }
    }
  }

  double operator()(Point p) const {
    // The run nearest the point first: its edges bound the rest.
    bounds_.resize(runs_.size());
    std::size_t closest = runs_.size();
    for (std::size_t k = 0; k < runs_.size(); ++k) {
      const Run& run = runs_[k];
      const double dx = std::max({run.x0 - p.x, 0.0, p.x - run.x1});
      const double dy = std::max({run.y0 - p.y, 0.0, p.y - run.y1});
      bounds_[k] = run.finite ? dx * dx + dy * dy : 0;
      if (closest == runs_.size() || bounds_[k] < bounds_[closest]) closest = k;
    }
    double nearest = INFINITY;
    if (closest < runs_.size()) {
      const Run& run = runs_[closest];
      const std::span<const Point> ring = rings_.part(run.ring);
      for (std::size_t i = run.first; i < run.last; ++i) {
        nearest = std::min(nearest, segmentDistanceSquared(p, ring[i], ring[i == 0 ? ring.size() - 1 : i - 1]));
      }
    }
    bool inside = false;
    for (std::size_t k = 0; k < runs_.size(); ++k) {
      const Run& run = runs_[k];
      const bool crossed = !run.finite || !(run.y0 > p.y || run.y1 <= p.y);
      const bool near = k != closest && !(bounds_[k] > nearest * (1 + 1e-9));
      if (!crossed && !near) continue;
      const std::span<const Point> ring = rings_.part(run.ring);
      for (std::size_t i = run.first; i < run.last; ++i) {
        const Point a = ring[i];
        const Point b = ring[i == 0 ? ring.size() - 1 : i - 1];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        if (near) nearest = std::min(nearest, segmentDistanceSquared(p, a, b));
      }
    }
    const double d = std::sqrt(nearest);
    return inside ? d : -d;
  }

 private:
  static constexpr std::size_t kRun = 8;
  struct Run {
    std::uint32_t ring, first, last;
    double x0, y0, x1, y1;
    bool finite;
  };
  const PartList& rings_;
  std::vector<Run> runs_;
  mutable std::vector<double> bounds_;  // each run's least distance squared to the point asked
};

// Whether segment a-b meets the box (Liang-Barsky).
bool segmentMeetsBox(Point a, Point b, const LabelBox& box) {
  double t0 = 0;
  double t1 = 1;
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

LabelSpot centredSpot(Point centre, const TextExtent& text) {
  LabelSpot spot;
  spot.box = {centre.x - text.width / 2, centre.y - text.height() / 2, centre.x + text.width / 2,
              centre.y + text.height() / 2};
  spot.x = spot.box.x0;
  spot.y = spot.box.y0 + text.ascent;
  spot.cx = centre.x;
  spot.cy = centre.y;
  return spot;
}

}  // namespace

void largestPart(const PartList& rings, PartList& out, double& area) {
  area = 0;
  std::size_t largest = rings.partCount();
  double largestSigned = 0;
  for (std::size_t r = 0; r < rings.partCount(); ++r) {
    if (rings.part(r).size() < 3) continue;
    const double a = signedArea(rings.part(r));
    if (std::fabs(a) > area) {
      area = std::fabs(a);
      largest = r;
      largestSigned = a;
    }
  }
  if (largest == rings.partCount()) return;
  auto copy = [&out](std::span<const Point> ring) {
    out.beginPart();
    for (Point p : ring) out.add(p);
    out.endPart(3);
  };
  copy(rings.part(largest));
  if (out.partCount() == 0) return;
  PartList outer;
  outer.beginPart();
  for (Point p : rings.part(largest)) outer.add(p);
  outer.endPart(3);
  for (std::size_t r = 0; r < rings.partCount(); ++r) {
    if (r == largest || rings.part(r).size() < 3) continue;
    const double a = signedArea(rings.part(r));
    if ((a < 0) != (largestSigned < 0) && insideRings(rings.part(r)[0], outer)) {
      copy(rings.part(r));
      area -= std::fabs(a);
    }
  }
}

Pole poleOfInaccessibility(const PartList& given, double precision, double needed) {
  if (given.partCount() == 0) return {};
  // Vertices within the precision of the one kept before them move no
  // distance by more than it: the search runs on fewer edges, and the box
  // is still tried against every edge.
  PartList rings;
  const double close = precision;
  for (std::size_t r = 0; r < given.partCount(); ++r) {
    rings.beginPart();
    Point kept{INFINITY, INFINITY};
    for (Point p : given.part(r)) {
      if (std::fabs(p.x - kept.x) < close && std::fabs(p.y - kept.y) < close) continue;
      rings.add(p);
      kept = p;
    }
    rings.endPart(3);
  }
  if (rings.partCount() == 0) return {};
  const std::span<const Point> outer = rings.part(0);
  LabelBox bounds{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (Point p : outer) {
    bounds.x0 = std::min(bounds.x0, p.x);
    bounds.y0 = std::min(bounds.y0, p.y);
    bounds.x1 = std::max(bounds.x1, p.x);
    bounds.y1 = std::max(bounds.y1, p.y);
  }
  const double width = bounds.x1 - bounds.x0;
  const double height = bounds.y1 - bounds.y0;
  const double side = std::min(width, height);
  if (!(side > 0) || !std::isfinite(width) || !std::isfinite(height)) return {{bounds.x0, bounds.y0}, 0};
  // The cells looked at, fewer for rings of many edges: each cell measures
  // every edge.
  std::size_t edges = 0;
  for (std::size_t r = 0; r < rings.partCount(); ++r) edges += rings.part(r).size();
  const int budget = static_cast<int>(std::clamp<std::size_t>(4000000 / std::max<std::size_t>(edges, 1), 64, kMaxPoleCells));

  struct Cell {
    Point c;
    double h;  // half its side
    double d;  // distance from its centre to the rings
    double max;  // the most any point of it can have
  };
  const RingDistance signedDistance(rings);
  auto cell = [&signedDistance](double x, double y, double h) {
    const double d = signedDistance({x, y});
    return Cell{{x, y}, h, d, d + h * std::sqrt(2.0)};
  };
  auto lower = [](const Cell& a, const Cell& b) { return a.max < b.max; };
  std::priority_queue<Cell, std::vector<Cell>, decltype(lower)> queue(lower);
  double h = side / 2;
  // At most a few hundred cells to start with, whatever the shape's sides.
  while (std::ceil(width / (2 * h)) * std::ceil(height / (2 * h)) > 256) h *= 2;
  // Counted, not stepped: far from 0 a step can be lost in the sum.
  const auto columns = static_cast<int>(std::ceil(width / (2 * h)));
  const auto rows = static_cast<int>(std::ceil(height / (2 * h)));
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j < rows; ++j) queue.push(cell(bounds.x0 + (2 * i + 1) * h, bounds.y0 + (2 * j + 1) * h, h));
  }
  // The centroid of the outer ring is a good first guess.
  double cx = 0;
  double cy = 0;
  double a = 0;
  for (std::size_t i = 0, j = outer.size() - 1; i < outer.size(); j = i++) {
    const double f = outer[i].x * outer[j].y - outer[j].x * outer[i].y;
    cx += (outer[i].x + outer[j].x) * f;
    cy += (outer[i].y + outer[j].y) * f;
    a += f * 3;
  }
  Cell best = a != 0 ? cell(cx / a, cy / a, 0) : cell(outer[0].x, outer[0].y, 0);
  const Cell middle = cell(bounds.x0 + width / 2, bounds.y0 + height / 2, 0);
  if (middle.d > best.d) best = middle;
  for (int seen = 0; !queue.empty() && seen < budget; ++seen) {
    const Cell c = queue.top();
    // No cell left can reach what the caller needs: the pole is of no use.
    if (c.max < needed && best.d < needed) break;
    queue.pop();
    if (c.d > best.d) best = c;
    if (c.max - best.d <= precision) continue;
    const double q = c.h / 2;
    queue.push(cell(c.c.x - q, c.c.y - q, q));
    queue.push(cell(c.c.x + q, c.c.y - q, q));
    queue.push(cell(c.c.x - q, c.c.y + q, q));
    queue.push(cell(c.c.x + q, c.c.y + q, q));
  }
  return {best.c, std::max(best.d, 0.0)};
}

bool boxInside(const LabelBox& box, const PartList& rings) {
  if (!insideRings({(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2}, rings)) return false;
  for (std::size_t r = 0; r < rings.partCount(); ++r) {
    const std::span<const Point> ring = rings.part(r);
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      if (segmentMeetsBox(ring[j], ring[i], box)) return false;
    }
  }
  return true;
}

std::optional<LabelSpot> polygonSpot(const PartList& largest, const TextExtent& text, bool overflow) {
  if (largest.partCount() == 0) return std::nullopt;
  if (!overflow) {
    // A part narrower or lower than the text has no room for it: most
    // parts of a map, found without the search.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Point p : largest.part(0)) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    if (!(x1 - x0 > text.width && y1 - y0 > text.height())) return std::nullopt;
  }
  const Pole pole = poleOfInaccessibility(largest, 0.5, overflow ? 0 : text.height() / 2);
  // A pole nearer an edge than half the text's height leaves no room.
  if (!overflow && pole.distance < text.height() / 2) return std::nullopt;
  LabelSpot spot = centredSpot(pole.at, text);
  if (!overflow && !boxInside(spot.box, largest)) return std::nullopt;
  return spot;
}

namespace {

// The k-th of a point's places, in the cartographer's order: right, above
// right, below right, above, below, left, above left, below left.
LabelBox pointBox(Point c, double radius, const TextExtent& text, int k) {
  const double r = radius + kPointLabelGap;
  const double d = r / std::sqrt(2.0);
  const double w = text.width;
  const double h = text.height();
  double x = 0;
  double y = 0;
  switch (k) {
    case 0: x = c.x + r, y = c.y - h / 2; break;
    case 1: x = c.x + d, y = c.y - d - h; break;
    case 2: x = c.x + d, y = c.y + d; break;
    case 3: x = c.x - w / 2, y = c.y - r - h; break;
    case 4: x = c.x - w / 2, y = c.y + r; break;
    case 5: x = c.x - r - w, y = c.y - h / 2; break;
    case 6: x = c.x - d - w, y = c.y - d - h; break;
    default: x = c.x - d - w, y = c.y + d; break;
  }
  return {x, y, x + w, y + h};
}

LabelSpot boxSpot(const LabelBox& box, const TextExtent& text) {
  LabelSpot spot;
  spot.box = box;
  spot.x = box.x0;
  spot.y = box.y0 + text.ascent;
  spot.cx = (box.x0 + box.x1) / 2;
  spot.cy = (box.y0 + box.y1) / 2;
  return spot;
}

}  // namespace

void pointSpots(Point c, double radius, const TextExtent& text, std::vector<LabelSpot>& out) {
  for (int k = 0; k < 8; ++k) out.push_back(boxSpot(pointBox(c, radius, text, k), text));
}

double lineLength(std::span<const Point> part) {
  double length = 0;
  for (std::size_t i = 1; i < part.size(); ++i) length += distance(part[i].x - part[i - 1].x, part[i].y - part[i - 1].y);
  return length;
}

std::optional<LabelSpot> lineSpot(std::span<const Point> part, const TextExtent& text) {
  const double need = text.width;
  if (part.size() < 2 || !(need > 0) || !(lineLength(part) >= need)) return std::nullopt;
  // For each vertex the stretch from it as long as the text: the one whose
  // chord is nearest its length is the straightest. Two cursors walk on.
  double bestStraightness = -1;
  Point bestFrom;
  Point bestTo;
  std::size_t j = 0;       // the stretch ends on the segment j, j + 1
  double before = 0;       // the length from vertex i to vertex j
  for (std::size_t i = 0; i + 1 < part.size(); ++i) {
    if (j < i) {
      j = i;
      before = 0;
    }
    double seg = distance(part[j + 1].x - part[j].x, part[j + 1].y - part[j].y);
    while (before + seg < need && j + 2 < part.size()) {
      before += seg;
      ++j;
      seg = distance(part[j + 1].x - part[j].x, part[j + 1].y - part[j].y);
    }
    if (before + seg < need) break;  // the rest of the line is too short
    const double t = seg > 0 ? (need - before) / seg : 0;
    const Point to{part[j].x + (part[j + 1].x - part[j].x) * t, part[j].y + (part[j + 1].y - part[j].y) * t};
    const double straightness = distance(to.x - part[i].x, to.y - part[i].y) / need;
    if (straightness > bestStraightness) {
      bestStraightness = straightness;
      bestFrom = part[i];
      bestTo = to;
    }
    // Vertex i + 1 starts the next stretch.
    const double first = distance(part[i + 1].x - part[i].x, part[i + 1].y - part[i].y);
    if (j > i) {
      before -= first;
    } else {
      before = 0;
    }
  }
  if (bestStraightness < 0) return std::nullopt;
  double angle = pmath::atan2(bestTo.y - bestFrom.y, bestTo.x - bestFrom.x) * 180 / kPi;
  if (angle > 90) angle -= 180;
  if (angle < -90) angle += 180;
  const Point centre{(bestFrom.x + bestTo.x) / 2, (bestFrom.y + bestTo.y) / 2};
  LabelSpot spot = centredSpot(centre, text);
  spot.angle = angle;
  const double c = std::fabs(pmath::cos(angle * kPi / 180));
  const double s = std::fabs(pmath::sin(angle * kPi / 180));
  const double hw = (c * text.width + s * text.height()) / 2;
  const double hh = (s * text.width + c * text.height()) / 2;
  spot.box = {centre.x - hw, centre.y - hh, centre.x + hw, centre.y + hh};
  return spot;
}

LabelGrid::LabelGrid(double width, double height) : width_(width), height_(height), cell_(32) {
  // At most about a million cells, whatever the document's size.
  while ((width_ / cell_ + 1) * (height_ / cell_ + 1) > double(1 << 20)) cell_ *= 2;
  columns_ = static_cast<std::int64_t>(std::max(width_, 0.0) / cell_) + 1;
  rows_ = static_cast<std::int64_t>(std::max(height_, 0.0) / cell_) + 1;
  boxes_.resize(static_cast<std::size_t>(columns_ * rows_));
  circleStart_.assign(boxes_.size() + 1, 0);
}

LabelGrid::Range LabelGrid::cellsOf(const LabelBox& box) const {
  auto column = [this](double x) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(x / cell_)), 0, columns_ - 1);
  };
  auto row = [this](double y) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(y / cell_)), 0, rows_ - 1);
  };
  return {column(box.x0), column(box.x1), row(box.y0), row(box.y1)};
}

bool LabelGrid::hits(const Item& item, const LabelBox& box) const {
  if (!item.box.overlaps(box)) return false;
  if (item.radius < 0) return true;
  const double cx = (item.box.x0 + item.box.x1) / 2;
  const double cy = (item.box.y0 + item.box.y1) / 2;
  const double nx = std::clamp(cx, box.x0, box.x1) - cx;
  const double ny = std::clamp(cy, box.y0, box.y1) - cy;
  return nx * nx + ny * ny < item.radius * item.radius;
}

bool LabelGrid::fits(const LabelBox& box) const {
  if (!(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= width_ && box.y1 <= height_)) return false;
  const Range range = cellsOf(box);
  for (std::int64_t r = range.r0; r <= range.r1; ++r) {
    for (std::int64_t c = range.c0; c <= range.c1; ++c) {
      const auto cell = static_cast<std::size_t>(r * columns_ + c);
      for (const Item& item : boxes_[cell]) {
        if (hits(item, box)) return false;
      }
      for (std::uint32_t i = circleStart_[cell]; i < circleStart_[cell + 1]; ++i) {
        if (hits(circles_[i], box)) return false;
      }
    }
  }
  return true;
}

void LabelGrid::addBox(const LabelBox& box) {
  const Range range = cellsOf(box);
  for (std::int64_t r = range.r0; r <= range.r1; ++r) {
    for (std::int64_t c = range.c0; c <= range.c1; ++c) boxes_[static_cast<std::size_t>(r * columns_ + c)].push_back({box, -1});
  }
}

bool LabelGrid::onDocument(const LabelBox& box, double radius) const {
  return radius > 0 && !(box.x1 < 0 || box.y1 < 0 || box.x0 > width_ || box.y0 > height_);
}

void LabelGrid::setCircles(std::span<const LabelLayer> layers) {
  // Counted per cell, summed to each cell's start, then filled in order.
  auto each = [&](auto&& visit) {
    for (const LabelLayer& layer : layers) {
      for (const LabelLayer::Circle& circle : layer.circles) {
        const Point c = circle.centre;
        const LabelBox box{c.x - circle.radius, c.y - circle.radius, c.x + circle.radius, c.y + circle.radius};
        if (!onDocument(box, circle.radius)) continue;
        const Range range = cellsOf(box);
        for (std::int64_t r = range.r0; r <= range.r1; ++r) {
          for (std::int64_t col = range.c0; col <= range.c1; ++col) {
            visit(static_cast<std::size_t>(r * columns_ + col), box, circle.radius);
          }
        }
      }
    }
  };
  std::fill(circleStart_.begin(), circleStart_.end(), 0);
  each([&](std::size_t cell, const LabelBox&, double) { ++circleStart_[cell + 1]; });
  for (std::size_t k = 1; k < circleStart_.size(); ++k) circleStart_[k] += circleStart_[k - 1];
  circles_.resize(circleStart_.back());
  std::vector<std::uint32_t> next(circleStart_.begin(), circleStart_.end() - 1);
  each([&](std::size_t cell, const LabelBox& box, double radius) { circles_[next[cell]++] = {box, radius}; });
}

namespace {

// How many circle centres lie in each cell of a coarse raster over the
// document, summed from its corner: a box that holds a whole cell with a
// centre in it meets that circle, found without looking at the circles.
// It only ever refuses a box the exact test would refuse.
class CentreCounts {
 public:
  CentreCounts(std::span<const LabelLayer> layers, double width, double height) {
    // Cells of about 4 pixels, at most about four million of them.
    while ((width / cell_ + 1) * (height / cell_ + 1) > double(1 << 22)) cell_ *= 2;
    columns_ = static_cast<std::int64_t>(std::max(width, 0.0) / cell_) + 1;
    rows_ = static_cast<std::int64_t>(std::max(height, 0.0) / cell_) + 1;
    bool any = false;
    for (const LabelLayer& layer : layers) any = any || !layer.circles.empty();
    if (!any) return;
    sums_.assign(static_cast<std::size_t>((columns_ + 1) * (rows_ + 1)), 0);
    for (const LabelLayer& layer : layers) {
      for (const LabelLayer::Circle& circle : layer.circles) {
        const double cx = std::floor(circle.centre.x / cell_);
        const double cy = std::floor(circle.centre.y / cell_);
        if (!(circle.radius > 0) || !(cx >= 0 && cy >= 0 && cx < double(columns_) && cy < double(rows_))) continue;
        ++sums_[at(static_cast<std::int64_t>(cx) + 1, static_cast<std::int64_t>(cy) + 1)];
      }
    }
    for (std::int64_t y = 1; y <= rows_; ++y) {
      for (std::int64_t x = 1; x <= columns_; ++x) {
        sums_[at(x, y)] += sums_[at(x - 1, y)] + sums_[at(x, y - 1)] - sums_[at(x - 1, y - 1)];
      }
    }
  }

  // Whether a cell wholly inside the box holds a circle's centre. A box
  // off the document's top or left is refused by the exact test anyway.
  bool meets(const LabelBox& box) const {
    if (sums_.empty() || !(box.x0 >= 0 && box.y0 >= 0)) return false;
    // Cells are a power of two: the product is the quotient. The cast
    // rounds down a value known to be small and not negative.
    const double inverse = 1 / cell_;
    const double fx0 = box.x0 * inverse;
    const double fy0 = box.y0 * inverse;
    const double fx1 = box.x1 * inverse;
    const double fy1 = box.y1 * inverse;
    if (!(fx1 < double(columns_ + 1) && fy1 < double(rows_ + 1))) return false;
    auto down = [](double v) { return static_cast<std::int64_t>(v); };
    auto up = [](double v) {
      const auto t = static_cast<std::int64_t>(v);
      return t + (static_cast<double>(t) < v ? 1 : 0);
    };
    // A centre on a cell's far edge may lie on the box's edge: only cells
    // strictly inside count.
    const std::int64_t a = up(fx0);
    const std::int64_t b = up(fy0);
    const std::int64_t c = down(fx1);
    const std::int64_t d = down(fy1);
    if (!(a < c && b < d) || c > columns_ || d > rows_) return false;
    return sums_[at(c, d)] - sums_[at(a, d)] - sums_[at(c, b)] + sums_[at(a, b)] > 0;
  }

 private:
  std::size_t at(std::int64_t x, std::int64_t y) const { return static_cast<std::size_t>(y * (columns_ + 1) + x); }

  double cell_ = 4;
  std::int64_t columns_ = 0;
  std::int64_t rows_ = 0;
  std::vector<std::uint32_t> sums_;
};

}  // namespace

std::vector<PlacedLabel> placeLabels(std::span<const LabelLayer> layers, double width, double height,
                                     std::vector<std::uint64_t>& collided) {
  LabelGrid grid(width, height);
  collided.assign(layers.size(), 0);
  grid.setCircles(layers);
  // The keys sorted by value: no look-up of a candidate while sorting.
  struct Entry {
    double priority;
    double size;
    std::uint64_t record;
    std::uint32_t layer;
    std::uint32_t candidate;
  };
  std::vector<Entry> order;
  std::size_t count = 0;
  for (const LabelLayer& layer : layers) count += layer.candidates.size();
  order.reserve(count);
  for (std::uint32_t k = 0; k < layers.size(); ++k) {
    for (std::uint32_t c = 0; c < layers[k].candidates.size(); ++c) {
      const LabelCandidate& candidate = layers[k].candidates[c];
      order.push_back({candidate.priority, candidate.size, candidate.record, k, c});
    }
  }
  auto before = [](const Entry& a, const Entry& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.size != b.size) return a.size > b.size;
    return a.record != b.record ? a.record < b.record : a.candidate < b.candidate;
  };
  // Points without priorities come in record order already.
  if (!std::is_sorted(order.begin(), order.end(), before)) std::sort(order.begin(), order.end(), before);
  const CentreCounts centres(layers, width, height);
  std::vector<PlacedLabel> placed;
  for (const Entry& entry : order) {
    const LabelLayer& layer = layers[entry.layer];
    const LabelCandidate& candidate = layer.candidates[entry.candidate];
    bool found = false;
    if (candidate.radius >= 0) {
      for (int k = 0; k < 8 && !found; ++k) {
        const LabelBox box = pointBox(candidate.centre, candidate.radius, candidate.extent, k);
        if (!centres.meets(box) && grid.fits(box)) {
          grid.addBox(box);
          placed.push_back({entry.layer, entry.candidate, boxSpot(box, candidate.extent)});
          found = true;
        }
      }
    }
    for (std::uint32_t s = 0; s < candidate.spotCount && !found; ++s) {
      const LabelSpot& spot = layer.spots[candidate.firstSpot + s];
      if (!centres.meets(spot.box) && grid.fits(spot.box)) {
        grid.addBox(spot.box);
        placed.push_back({entry.layer, entry.candidate, spot});
        found = true;
      }
    }
    if (!found) ++collided[entry.layer];
  }
  return placed;
}

}  // namespace quillmap
