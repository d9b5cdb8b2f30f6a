// A box grown point by point keeps the bits that the order of the points
// gives: a NaN that comes first stays, later ones are passed over, and of
// 0 and -0 the first stays. The projected map's bounds, and so its view,
// hang on these bits.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "coords/Box.h"

namespace quillmap {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::array<std::uint64_t, 4> bitsOf(const Box& b) {
  return {std::bit_cast<std::uint64_t>(b.xMin), std::bit_cast<std::uint64_t>(b.yMin),
          std::bit_cast<std::uint64_t>(b.xMax), std::bit_cast<std::uint64_t>(b.yMax)};
}

TEST(Box, ExtendKeepsTheBitsOfThePointsInOrder) {
  struct Case {
    const char* what;
    std::vector<Point> points;
    Box expected;
  };
  const Case cases[] = {
      {"one point", {{3, -2}}, {3, -2, 3, -2}},
      {"grows each way", {{1, 5}, {4, 2}, {-1, 3}}, {-1, 2, 4, 5}},
      {"an infinite point", {{kInf, -kInf}, {0, 0}}, {0, -kInf, kInf, 0}},
      {"a first NaN stays", {{kNan, 1}, {2, 3}}, {kNan, 1, kNan, 3}},
      {"a later NaN is passed over", {{1, 1}, {kNan, kNan}, {2, 0}}, {1, 0, 2, 1}},
      {"0 before -0", {{0.0, -0.0}, {-0.0, 0.0}}, {0.0, -0.0, 0.0, -0.0}},
  };
  for (const Case& c : cases) {
    Box box = Box::none();
    for (Point p : c.points) box.extend(p);
    EXPECT_EQ(bitsOf(box), bitsOf(c.expected)) << c.what;
    EXPECT_FALSE(box.empty()) << c.what;
  }
}

TEST(Box, EmptyHoldsNoPoint) {
  EXPECT_TRUE(Box::none().empty());
  EXPECT_TRUE((Box{5, 0, 1, 1}.empty()));  // stated the wrong way round
  EXPECT_FALSE(Box{}.empty());             // the zero box holds the origin
  EXPECT_TRUE(Box{}.contains({0, 0}));
  EXPECT_FALSE(Box::none().contains({0, 0}));
  // A point on the edge lies in the box; NaN lies in none.
  const Box box{0, 0, 10, 5};
  EXPECT_TRUE(box.contains({10, 0}));
  EXPECT_FALSE(box.contains({10.5, 0}));
  EXPECT_FALSE(box.contains({kNan, 1}));
}

}  // namespace
}  // namespace quillmap
