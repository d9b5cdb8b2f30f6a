// What the caller asks of the view, and the view that follows from the
// world bounds of the map.
#pragma once

#include <optional>

#include "coords/Box.h"
#include "geometry/ViewTransform.h"

namespace quillmap {

// The document's width when neither a scale nor a size is asked for.
inline constexpr double kDefaultWidth = 800;

struct ViewSettings {
  // The scale and the size; everything else has its default.
  ViewSettings(double scale = 0, double w = 0, double h = 0)
      : unitsPerMeter(scale), width(w), height(h) {}

  // Pixels per world unit; 0 when not given, and then the size counts.
  double unitsPerMeter = 0;
  // The document's size in pixels; 0 for a side not given, which then
  // keeps the other side's scale. With neither side nor a scale, the width
  // is kDefaultWidth.
  double width = 0;
  double height = 0;
  // With both sides: fill each with its own scale instead of fitting the
  // map inside them with one.
  bool stretch = false;
  // Whole pixels between the map and the document's edges; absent for the
  // margin that the strokes and circles need.
  std::optional<double> margin;
};

// SVG's default stroke-miterlimit: a sharp corner's mitred join reaches up
// to this many half stroke widths beyond its vertex.
inline constexpr double kMiterLimit = 4;

// Just enough room, in whole pixels, that no stroke drawn at the map's edge
// is cut: for paths, the reach of a mitred corner (half the stroke width
// times the miter limit); for circles, half the stroke width and the radius.
double pathMargin(double strokeWidth);
double circleMargin(double strokeWidth, double radius);

// The document's sides in pixels as the settings ask for them, before they
// are cut to whole pixels, held in 32 bits and raised to 1: a side that
// follows from the scale may be more than any document holds, infinite, or
// not a number.
struct DocumentSize {
  double width = 0;
  double height = 0;
};

// The view of `bounds` under `settings`; `autoMargin` is the margin when
// the settings give none. A requested size is the document's size, with the
// margin inside it; with a scale the document grows by the margin. A map
// smaller than its room is centred in it, on whole pixels. Each side of the
// document is at least 1 pixel; the map's corner is (originX, originY),
// and the margin and centring are the view's whole-pixel offsets. `size`,
// when given, receives the sides before they are held in the view, which
// wraps those beyond 32 bits: only a size that fits gives a usable view.
ViewTransform computeView(const Box& bounds, const ViewSettings& settings,
                          double autoMargin = 0, DocumentSize* size = nullptr);

}  // namespace quillmap
