// The mapping from world coordinates to the integer pixel grid.
#pragma once

#include <cstdint>

namespace quillmap {

struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelRect {
  std::int32_t minX = 0;
  std::int32_t minY = 0;
  std::int32_t maxX = 0;
  std::int32_t maxY = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Truncation toward zero that wraps modulo 2^32 beyond the 32-bit range;
// not a number, an infinity or a magnitude of 2^63 or more gives 0.
std::int32_t truncateToInt32(double value);

// Sets `rect` to the bounds of the first `count` points; leaves it as it is
// for a count of 0 or less.
void boundsOf(PixelRect& rect, const PixelPoint* points, std::int32_t count);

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

inline std::int32_t truncateToInt32(double value) {
  // Also false for not a number.
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
}

}  // namespace quillmap
