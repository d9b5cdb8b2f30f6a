// Points and boxes on the integer pixel grid, and the rule that takes a
// coordinate onto it.
#pragma once

#include <cstdint>

namespace quillmap {

// The largest side a document can have, in pixels: its width and height,
// and every coordinate on its grid, are 32-bit numbers.
inline constexpr double kLargestSide = 2147483647;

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

inline std::int32_t truncateToInt32(double value) {
  // Also false for not a number.
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(
      static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
}

}  // namespace quillmap
