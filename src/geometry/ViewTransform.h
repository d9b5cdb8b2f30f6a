// The mapping from world coordinates to the integer pixel grid.
#pragma once

#include <cstdint>

#include "geometry/Pixel.h"

namespace quillmap {

struct ViewTransform {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double originX = 0;  // the world position of pixel (0, 0)
  double originY = 0;
  double scaleX = 0;  // world units per pixel; scaleY is negative when y grows down
  double scaleY = 0;

  PixelPoint toPixel(double x, double y) const {
    return {toPixelAxis((x - originX) / scaleX), toPixelAxis((y - originY) / scaleY)};
  }
  PixelRect projectBox(double xMin, double yMin, double xMax, double yMax) const;

  // A positive value whose truncation wraps to the most negative integer
  // is kept positive.
  static std::int32_t toPixelAxis(double p) {
    std::int32_t v = truncateToInt32(p);
    if (v == INT32_MIN && p > 0) v = 2147483646;
    return v;
  }
};

}  // namespace quillmap
