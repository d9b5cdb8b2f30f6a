// Proportional symbols: the radius of a value, the drawing order and the
// legend's sample values.
#include "theme/SymbolSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace quillmap {
namespace {

// The radius goes with the square root of the value's share of the largest, 20 * sqrt(100 / 400) =
// 10, so a quarter of the value gets a quarter of the area. Zero, negative and NaN values, or a
// largest value of 0, give radius 0.
TEST(SymbolSize, AreaFollowsTheValue) {
  RadiusScale scale(400, 20);
  EXPECT_EQ(scale.radius(400), 20);
  EXPECT_EQ(scale.radius(100), 10);
  EXPECT_EQ(scale.radius(25), 5);
  EXPECT_EQ(scale.radius(0), 0);
  EXPECT_EQ(scale.radius(-5), 0);
  EXPECT_EQ(scale.radius(std::nan("")), 0);
  EXPECT_EQ(RadiusScale(0, 20).radius(5), 0);
  EXPECT_NEAR(RadiusScale(3, 20).radius(1), 11.547, 1e-3);
}

// Ties keep record order, 0 before 3. NaN, -1 and 0 come last, also in record order: 2, 4, 6.
TEST(SymbolSize, LargestFirstThenRecordOrder) {
  const double none = std::nan("");
  std::vector<double> values{5, 50, none, 5, -1, 500, 0};
  EXPECT_EQ(largestFirstOrder(values), (std::vector<std::uint32_t>{5, 1, 0, 3, 2, 4, 6}));
}

// The expected samples after the first are the largest 1, 2 or 5 times a power of ten within a
// quarter of the one before: 100 / 4 = 25 gives 20, then 5. The second argument is a lower bound:
// 30 drops the 20.
TEST(SymbolSize, SampleValuesAreTheLargestThenRound) {
  EXPECT_EQ(sampleValues(8'398'748, 1), (std::vector<double>{8'398'748, 2'000'000, 500'000}));
  EXPECT_EQ(sampleValues(8'398'748, 1'000'000), (std::vector<double>{8'398'748, 2'000'000}));
  EXPECT_EQ(sampleValues(100, 1), (std::vector<double>{100, 20, 5}));
  EXPECT_EQ(sampleValues(100, 30), (std::vector<double>{100}));
  EXPECT_EQ(sampleValues(0.8, 0.01), (std::vector<double>{0.8, 0.2, 0.05}));
  EXPECT_TRUE(sampleValues(0, 0).empty());
}

}  // namespace
}  // namespace quillmap
