// Where labels go, worked out in document pixels with no markup: a spot for
// each record's label (the pole of inaccessibility of a polygon, eight
// places around a point, the straightest stretch of a line), then a greedy
// pass in priority order against a grid index over the document, so that
// no label box overlaps another or a point symbol and every box lies inside
// the document.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "coords/Point.h"
#include "geometry/Clip.h"

namespace quillmap {

// An axis-aligned box, y growing down.
struct LabelBox {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  bool overlaps(const LabelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The box of a line of text in pixels: its advance and the font's extent
// above and below the baseline.
struct TextExtent {
  double width = 0;
  double ascent = 0;
  double descent = 0;
  double height() const { return ascent + descent; }
};

// One place a label may go: its box, the start of its baseline and, for a
// rotated one, the angle in degrees about (cx, cy). The box holds the text
// whatever the angle.
struct LabelSpot {
  LabelBox box;
  double x = 0;
  double y = 0;
  double angle = 0;
  double cx = 0;
  double cy = 0;
};

struct Pole {
  Point at;
  double distance = 0;  // to the nearest edge; 0 for a ring with no inside
};

// The rings of the part with the largest area (its outer ring first, then
// the rings of the other orientation that start inside it: its holes),
// appended to `out`; their area in `area`.
void largestPart(const PartList& rings, PartList& out, double& area);
// The point inside `rings` (outer ring first, then holes) farthest from
// their edges, found to within `precision` (polylabel). The search ends
// early once no point can be `needed` from the edges: the result is then
// nearer than that.
Pole poleOfInaccessibility(const PartList& rings, double precision, double needed = 0);
// Whether the box lies inside the rings: its centre inside, and no edge
// crossing it.
bool boxInside(const LabelBox& box, const PartList& rings);

// A polygon's spot: the text centred on the pole of its largest part, when
// its box lies inside that part or `overflow` allows it out.
std::optional<LabelSpot> polygonSpot(const PartList& largest, const TextExtent& text, bool overflow);
// The eight spots around a circle, in the order of preference.
void pointSpots(Point centre, double radius, const TextExtent& text, std::vector<LabelSpot>& out);
// A line's spot: along the straightest stretch of `part` as long as the
// text, never upside down; none when the part is shorter.
std::optional<LabelSpot> lineSpot(std::span<const Point> part, const TextExtent& text);
// The length of a line part.
double lineLength(std::span<const Point> part);

// The gap between a point's circle and its label, in pixels.
inline constexpr double kPointLabelGap = 2;

// What became of a record's label.
enum class LabelOutcome : std::uint8_t { Placed, NoText, TooSmall, Collision };

// A record's label before placement: its spots, in order of preference;
// a point's eight are made as they are tried, from its circle.
struct LabelCandidate {
  std::uint64_t record = 0;
  // -labelpriority's value, or the lowest for none.
  double priority = -std::numeric_limits<double>::infinity();
  // Pixel area of a polygon's largest part, pixel length of a line; 0 for
  // a point.
  double size = 0;
  std::uint32_t firstSpot = 0;
  std::uint32_t spotCount = 0;
  // A point's: its circle, and the text's extent; a radius below 0 for a
  // polygon or a line.
  Point centre;
  double radius = -1;
  TextExtent extent;
  std::string text;
};

// A layer's candidates and point symbols, in record order.
struct LabelLayer {
  struct Circle {
    Point centre;
    double radius = 0;
  };
  std::vector<LabelCandidate> candidates;
  std::vector<LabelSpot> spots;
  std::vector<Circle> circles;
  std::uint64_t noText = 0;
  std::uint64_t tooSmall = 0;
};

struct PlacedLabel {
  std::uint32_t layer = 0;
  std::uint32_t candidate = 0;
  LabelSpot spot;
};

// Boxes and circles placed so far, in cells over the document. The
// circles are all known before the first box: they lie in one array
// ordered by cell, counted then filled, with no allocation per circle.
class LabelGrid {
 public:
  LabelGrid(double width, double height);
  // Inside the document and clear of everything placed.
  bool fits(const LabelBox& box) const;
  void addBox(const LabelBox& box);
  // Every circle at once, before any box.
  void setCircles(std::span<const LabelLayer> layers);

 private:
  struct Item {
    LabelBox box;
    double radius = -1;  // a circle of this radius about the box's centre; -1 for a box
  };
  struct Range {
    std::int64_t c0, c1, r0, r1;
  };
  Range cellsOf(const LabelBox& box) const;
  bool hits(const Item& item, const LabelBox& box) const;
  // A circle wholly off the document takes no room on it.
  bool onDocument(const LabelBox& box, double radius) const;

  double width_;
  double height_;
  double cell_;
  std::int64_t columns_;
  std::int64_t rows_;
  // Each cell holds its items' copies: a test reads one cell's memory.
  std::vector<std::vector<Item>> boxes_;
  std::vector<std::uint32_t> circleStart_;  // cell k's circles: circles_[start[k], start[k + 1])
  std::vector<Item> circles_;
};

// Places the labels of every layer greedily: larger priority first, then
// layers in order, then larger size, then record order; each at the first
// of its spots that fits. Returns them in placement order; `collided[k]`
// counts the labels of layer k that found no room.
std::vector<PlacedLabel> placeLabels(std::span<const LabelLayer> layers, double width, double height,
                                     std::vector<std::uint64_t>& collided);

}  // namespace quillmap
