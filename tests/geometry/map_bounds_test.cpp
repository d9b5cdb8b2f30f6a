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

std::vector<std::uint64_t> bitsOf(const MapBounds& b) {
  return {std::bit_cast<std::uint64_t>(b.xMin), std::bit_cast<std::uint64_t>(b.yMin),
          std::bit_cast<std::uint64_t>(b.xMax), std::bit_cast<std::uint64_t>(b.yMax),
          std::uint64_t{b.empty}};
}

TEST(MapBounds, RangesAppendToTheBitsOfOnePass) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 1.0, -2.0, nan, -nan};
  constexpr int kValues = 6;
  constexpr int kLength = 4;
  // Every sequence of four x values, y running through them the other way.
  for (int code = 0; code < kValues * kValues * kValues * kValues; ++code) {
    std::vector<GeoPoint> points;
    for (int i = 0, c = code; i < kLength; ++i, c /= kValues) points.push_back({values[c % kValues], 0});
    for (std::size_t i = 0; i < kLength; ++i) points[i].y = points[kLength - 1 - i].x;
    MapBounds whole;
    for (GeoPoint p : points) whole.add(p);
    // Every way to cut the points into ranges, an empty one at each end.
    for (int cuts = 0; cuts < 1 << (kLength - 1); ++cuts) {
      MapBounds joined;
      joined.append(RangeBounds{});
      RangeBounds range;
      for (int i = 0; i < kLength; ++i) {
        range.add(points[static_cast<std::size_t>(i)]);
        if (i == kLength - 1 || (cuts >> i & 1) != 0) {
          joined.append(range);
          range = {};
        }
      }
      joined.append(range);
      ASSERT_EQ(bitsOf(joined), bitsOf(whole)) << "sequence " << code << ", cuts " << cuts;
    }
  }
}

}  // namespace
}  // namespace quillmap
