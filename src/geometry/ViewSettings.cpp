#include "geometry/ViewSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "diag/Failure.h"
#include "text/NumberText.h"

namespace quillmap {

namespace {

// A margin as whole pixels, never negative; not a number gives 0.
double wholeMargin(double margin) { return margin > 0 ? std::ceil(margin) : 0; }

// The map's extent in pixels along one axis; 0 where no scale measures it.
double pixelExtent(double extent, double scale) {
  if (scale == 0 || !std::isfinite(scale)) return 0;
  return extent / std::fabs(scale);
}

// The map's offset from the document's edge: the margin, and half of
// whatever room the map leaves, in whole pixels.
double offset(double margin, double room, double extent) {
  const double spare = std::floor((room - extent) / 2);
  return margin + (spare > 0 ? spare : 0);
}

std::string numberText(double value) {
  char text[kMaxGeneralChars];
  return std::string(text, writeGeneral6(text, value));
}

[[noreturn]] void refuseMargin(double margin, double side, double most, bool across) {
  throw Failure("-margin=" + numberText(margin) + " leaves the map less than a pixel of the document's " +
                    numberText(std::fabs(side)) + " pixels " + (across ? "across" : "down") + "; " +
                    numberText(most) + " at most leaves it one",
                Failure::kUnusableValueStatus);
}

double halfStroke(double strokeWidth) {
  return std::isfinite(strokeWidth) ? std::fabs(strokeWidth) / 2 : 0;
}

}  // namespace

double pathMargin(double strokeWidth) { return std::ceil(halfStroke(strokeWidth) * kMiterLimit); }

double circleMargin(double strokeWidth, double radius) {
  return std::ceil(halfStroke(strokeWidth) + (std::isfinite(radius) ? std::fabs(radius) : 0));
}


ViewTransform computeView(const Box& bounds, const ViewSettings& settings,
                          double autoMargin, DocumentSize* size) {
  const double unitsPerMeter = settings.unitsPerMeter;
  double width = settings.width;
  const double height = settings.height;
  if (unitsPerMeter == 0 && width == 0 && height == 0) width = kDefaultWidth;
  double margin = wholeMargin(settings.margin.value_or(autoMargin));
  // A requested side keeps at least one pixel for the map: the margin the
  // strokes need gives way, one asked for that leaves none is refused.
  for (double side : {width, height}) {
    if (unitsPerMeter == 0 && side != 0) {
      const double most = std::max(0.0, std::floor((std::fabs(side) - 1) / 2));
      if (settings.margin && margin > most && std::fabs(side) >= 1) refuseMargin(*settings.margin, side, most, side == width);
      margin = std::min(margin, most);
    }
  }

  ViewTransform view;
  const double dx = std::fabs(bounds.width());
  const double dy = std::fabs(bounds.height());
  // The room for the map inside a requested side: at least one pixel.
  auto room = [margin](double side) { return std::max(std::fabs(side) - 2 * margin, 1.0); };
  auto sign = [](double side) { return side < 0 ? -1.0 : 1.0; };

  double s;
  double t;
  if (unitsPerMeter != 0) {
    s = 1 / unitsPerMeter;
    t = -1 / unitsPerMeter;
  } else if (width != 0 && height != 0) {
    const double sx = dx / room(width);
    const double sy = dy / room(height);
    if (settings.stretch) {
      s = sx * sign(width);
      t = -sy * sign(height);
    } else {
      // One scale, the one at which the whole map fits; a map with no
      // extent at all keeps one world unit a pixel.
      double fit = std::isnan(sx) || std::isnan(sy) ? sx + sy : std::max(sx, sy);
      if (fit == 0) fit = 1;
      s = fit * sign(width);
      t = -fit * sign(height);
    }
  } else if (width != 0) {
    // The height follows at the same scale; a box with no width to
    // measure gives no scale, and then one world unit a pixel.
    s = dx / room(width) * sign(width);
    if (s == 0) s = sign(width);
    t = -s;
  } else {
    t = -(dy / room(height)) * sign(height);
    if (t == 0) t = -sign(height);
    s = -t;
  }
  // Not a number counts as set; an exact zero leaves the scale at 0.
  if (s != 0) view.scaleX = s;
  if (t != 0) view.scaleY = t;

  const double mapWidth = pixelExtent(dx, view.scaleX);
  const double mapHeight = pixelExtent(dy, view.scaleY);
  const bool sized = unitsPerMeter == 0;
  // A side given is the document's side; one that follows from the scale
  // is the map's extent and the margin on both sides.
  auto side = [margin](bool given, double requested, double extent) {
    const std::int32_t n =
        given ? truncateToInt32(std::fabs(requested)) : truncateToInt32(extent + 2 * margin);
    return n > 0 ? n : 1;  // a document of size 0 is not rendered at all
  };
  view.width = side(sized && width != 0, width, std::trunc(mapWidth));
  view.height = side(sized && height != 0, height, std::trunc(mapHeight));
  if (size) {
    // The extent without the guard that keeps the view's numbers finite: an
    // infinite box, an infinite scale (stored as none) or one that is not a
    // number gives a side no document has. A box of no extent is a point at
    // any scale.
    auto reach = [margin](bool given, double requested, double extent, double scale) {
      if (given) return std::fabs(requested);
      return (extent == 0 ? 0 : extent / std::fabs(scale)) + 2 * margin;
    };
    size->width = reach(sized && width != 0, width, dx, view.scaleX);
    size->height = reach(sized && height != 0, height, dy, view.scaleY);
  }

  const double offsetX = offset(margin, view.width - 2 * margin, mapWidth);
  const double offsetY = offset(margin, view.height - 2 * margin, mapHeight);
  // The world's left (or, mirrored by a negative scale, right) edge and
  // its top (or bottom) edge map to pixel 0, shifted by the offsets.
  view.originX = view.scaleX < 0 ? bounds.xMax : bounds.xMin;
  view.originY = view.scaleY > 0 ? bounds.yMin : bounds.yMax;
  view.offsetX = truncateToInt32(offsetX);
  view.offsetY = truncateToInt32(offsetY);
  return view;
}

}  // namespace quillmap
