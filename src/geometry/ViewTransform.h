// The mapping from world coordinates to the integer pixel grid.
#pragma once

#include <cstdint>

#include "coords/Box.h"
#include "geometry/Pixel.h"

namespace quillmap {

struct ViewTransform {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double originX = 0;  // the world position of pixel (offsetX, offsetY)
  double originY = 0;
  double scaleX = 0;  // world units per pixel; scaleY is negative when y grows down
  double scaleY = 0;
  // Whole pixels added after the mapping (the margin, the centring), so
  // that they shift every vertex by exactly as much.
  std::int32_t offsetX = 0;
  std::int32_t offsetY = 0;

  PixelPoint toPixel(double x, double y) const {
    return {shifted(toPixelAxis((x - originX) / scaleX), offsetX),
            shifted(toPixelAxis((y - originY) / scaleY), offsetY)};
  }
  // The world position of pixel (0, 0).
  double pixelZeroX() const { return offsetX == 0 ? originX : originX - offsetX * scaleX; }
  double pixelZeroY() const { return offsetY == 0 ? originY : originY - offsetY * scaleY; }
  PixelRect projectBox(const Box& box) const;

  // A positive value whose truncation wraps to the most negative integer
  // is kept positive.
  // Wraps as the rest of the mapping does.
  static std::int32_t shifted(std::int32_t v, std::int32_t by) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(by));
  }
  static std::int32_t toPixelAxis(double p) {
    std::int32_t v = truncateToInt32(p);
    if (v == INT32_MIN && p > 0) v = 2147483646;
    return v;
  }
};

}  // namespace quillmap
