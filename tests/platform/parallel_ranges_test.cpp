// The ranges of a parallel pass cover every item once, a failure comes
// back in range order, and a sort on several threads gives the one order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/ParallelRanges.h"

namespace quillmap::platform {
namespace {

TEST(ParallelRanges, EveryItemOnceInContiguousRanges) {
  for (unsigned threads : {1u, 2u, 3u, 7u, 64u}) {
    for (std::size_t count : {0u, 1u, 5u, 100u, 1001u}) {
      std::vector<std::atomic<int>> seen(count);
      std::vector<std::size_t> starts(rangeCount(threads, count, 10), SIZE_MAX);
      forEachRange(threads, count, 10, [&](std::size_t r, std::size_t begin, std::size_t end) {
        starts[r] = begin;
        for (std::size_t i = begin; i < end; ++i) ++seen[i];
      });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << threads << " threads, item " << i;
      EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << threads << " threads, " << count;
      EXPECT_LE(starts.size(), std::max<std::size_t>(count / 10, 1));
    }
  }
}

TEST(ParallelRanges, TheFirstFailureInRangeOrderComesBack) {
  try {
    forEachRange(4, 400, 1, [](std::size_t r, std::size_t, std::size_t) {
      if (r >= 1) throw std::runtime_error("range " + std::to_string(r));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "range 1");
  }
}

// Keys that repeat, in all eight bytes or in some: the same order as a
// stable sort by key, whatever the number of ranges, odd numbers included.
TEST(ParallelRanges, RadixSortIsStableOnAnyThreads) {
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

TEST(ParallelRanges, OrderedBitsKeepTheOrderOfDoubles) {
  const double values[] = {-INFINITY, -1e300, -2.5, -1e-300, -0.0, 0.0, 1e-300, 2.5, 1e300, INFINITY};
  for (std::size_t i = 1; i < std::size(values); ++i) {
    EXPECT_LT(orderedBits(values[i - 1]), orderedBits(values[i])) << values[i - 1] << " and " << values[i];
  }
}

}  // namespace
}  // namespace quillmap::platform
