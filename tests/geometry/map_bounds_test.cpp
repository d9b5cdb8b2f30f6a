// Bounds of ranges surveyed apart and appended in order are the very bits
// one pass gives: -0 against 0 and NaN anywhere, at every cut.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "geometry/MapGeometry.h"

namespace quillmap {
namespace {

std::vector<std::uint64_t> bitsOf(const Box& b) {
  return {std::bit_cast<std::uint64_t>(b.xMin), std::bit_cast<std::uint64_t>(b.yMin),
          std::bit_cast<std::uint64_t>(b.xMax), std::bit_cast<std::uint64_t>(b.yMax),
          std::uint64_t{b.empty()}};
}

TEST(RangeBounds, RangesAppendToTheBitsOfOnePass) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 1.0, -2.0, nan, -nan};
  constexpr int kValues = 6;
  constexpr int kLength = 4;
  // Every sequence of four x values, y running through them the other way.
  for (int code = 0; code < kValues * kValues * kValues * kValues; ++code) {
    std::vector<Point> points;
    for (int i = 0, c = code; i < kLength; ++i, c /= kValues) points.push_back({values[c % kValues], 0});
    for (std::size_t i = 0; i < kLength; ++i) points[i].y = points[kLength - 1 - i].x;
    Box whole = Box::none();
    for (Point p : points) whole.extend(p);
    // Every way to cut the points into ranges, an empty one at each end.
    for (int cuts = 0; cuts < 1 << (kLength - 1); ++cuts) {
      Box joined = Box::none();
      RangeBounds{}.appendTo(joined);
      RangeBounds range;
      for (int i = 0; i < kLength; ++i) {
        range.extend(points[static_cast<std::size_t>(i)]);
        if (i == kLength - 1 || (cuts >> i & 1) != 0) {
          range.appendTo(joined);
          range = {};
        }
      }
      range.appendTo(joined);
      ASSERT_EQ(bitsOf(joined), bitsOf(whole)) << "sequence " << code << ", cuts " << cuts;
    }
  }
}

}  // namespace
}  // namespace quillmap
