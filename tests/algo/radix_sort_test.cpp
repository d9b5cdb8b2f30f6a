// A sort on several threads gives the one order, and its key keeps the
// order of doubles.
#include "algo/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace quillmap::algo {
namespace {

// Keys that repeat, in all eight bytes or in some: the same order as a
// stable sort by key, whatever the number of ranges, odd numbers included.
TEST(RadixSort, IsStableOnAnyThreads) {
  std::mt19937_64 random(7);
  for (std::uint64_t spread : {std::uint64_t{50}, ~std::uint64_t{0}}) {
    std::vector<std::pair<std::uint64_t, int>> items;
    for (int i = 0; i < 5000; ++i) items.emplace_back((random() % spread) << 8, i);
    std::vector<std::pair<std::uint64_t, int>> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (unsigned threads : {1u, 2u, 3u, 5u, 8u}) {
      std::vector<std::pair<std::uint64_t, int>> mine = items;
      parallelRadixSort(mine, [](const auto& item) { return item.first; }, threads, 1);
      EXPECT_EQ(mine, sorted) << threads << " threads, spread " << spread;
    }
  }
  std::vector<std::pair<std::uint64_t, int>> none;
  parallelRadixSort(none, [](const auto& item) { return item.first; }, 4, 1);
  EXPECT_TRUE(none.empty());
}

TEST(RadixSort, OrderedBitsKeepTheOrderOfDoubles) {
  const double values[] = {-INFINITY, -1e300, -2.5, -1e-300, -0.0, 0.0, 1e-300, 2.5, 1e300, INFINITY};
  for (std::size_t i = 1; i < std::size(values); ++i) {
    EXPECT_LT(orderedBits(values[i - 1]), orderedBits(values[i])) << values[i - 1] << " and " << values[i];
  }
}

}  // namespace
}  // namespace quillmap::algo
