/*
 * Seeds the box with the first point, so it needs no sentinel values, then widens it; a point
 * below one bound cannot also exceed the other.
 */
#include "geometry/Pixel.h"

namespace quillmap {

void boundsOf(PixelRect& rect, const PixelPoint* points, std::int32_t count) {
  if (count <= 0) return;
  rect = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (std::int32_t i = 1; i < count; ++i) {
    const PixelPoint& p = points[i];
    if (p.x < rect.minX) {
      rect.minX = p.x;
    } else if (p.x > rect.maxX) {
      rect.maxX = p.x;
    }
    if (p.y < rect.minY) {
      rect.minY = p.y;
    } else if (p.y > rect.maxY) {
      rect.maxY = p.y;
    }
  }
}

}  // namespace quillmap
