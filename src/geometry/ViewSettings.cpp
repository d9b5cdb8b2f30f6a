#include "geometry/ViewSettings.h"

#include <cmath>

namespace quillmap {

ViewTransform computeView(const WorldBounds& bounds, const ViewSettings& settings) {
  const double unitsPerMeter = settings.unitsPerMeter;
  const double outputWidth = settings.width;
  const double outputHeight = settings.height;
  ViewTransform view;
  const double dx = std::fabs(bounds.xMax - bounds.xMin);
  const double dy = std::fabs(bounds.yMax - bounds.yMin);
  view.originX = bounds.xMin;
  view.originY = bounds.yMax;  // the top edge: pixel y grows downward

  double s;
  double t;
  const bool sized = unitsPerMeter == 0 && (outputWidth != 0 || outputHeight != 0);
  if (unitsPerMeter != 0) {
    s = 1 / unitsPerMeter;
    t = -1 / unitsPerMeter;
  } else if (outputWidth != 0 && outputHeight != 0) {
    s = dx / outputWidth;
    t = -(dy / outputHeight);
  } else if (outputWidth != 0) {
    // The height follows at the same scale; a box with no width to
    // measure gives no scale, and then one world unit a pixel.
    s = dx / outputWidth;
    if (s == 0) s = 1;
    t = -s;
  } else if (outputHeight != 0) {
    t = -(dy / outputHeight);
    if (t == 0) t = -1;
    s = -t;
  } else {
    s = 1;  // one world unit a pixel
    t = -1;
  }
  // Not a number counts as set; an exact zero leaves the scale at 0.
  if (s != 0) view.scaleX = s;
  if (t != 0) view.scaleY = t;

  auto side = [](double size, double extent, double scale) {
    return truncateToInt32(size != 0 ? std::fabs(size) : extent / std::fabs(scale));
  };
  // At least one pixel a side: a document of size 0 is not rendered at all.
  std::int32_t w = side(sized ? outputWidth : 0, dx, view.scaleX);
  std::int32_t h = side(sized ? outputHeight : 0, dy, view.scaleY);
  view.width = w > 0 ? w : 1;
  view.height = h > 0 ? h : 1;
  return view;
}

}  // namespace quillmap
