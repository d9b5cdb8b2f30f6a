// The ranges of a parallel pass cover every item once, and a failure comes
// back in range order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/ParallelRanges.h"

namespace quillmap::platform {
namespace {

TEST(ParallelRanges, EveryItemOnceInContiguousRanges) {
  for (unsigned threads : {1u, 2u, 3u, 7u, 64u}) {
    for (std::size_t count : {0u, 1u, 5u, 100u, 1001u}) {
      // Atomic counters, so that if two ranges overlapped the item would count 2 rather than race;
      // a skipped item stays 0.
      std::vector<std::atomic<int>> seen(count);
      // A slot that no range fills keeps SIZE_MAX, which fails the sorted check below unless it is
      // the last.
      std::vector<std::size_t> starts(rangeCount(threads, count, 10), SIZE_MAX);
      forEachRange(threads, count, 10, [&](std::size_t r, std::size_t begin, std::size_t end) {
        starts[r] = begin;
        for (std::size_t i = begin; i < end; ++i) ++seen[i];
      });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << threads << " threads, item " << i;
      EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << threads << " threads, " << count;
      // At least ten items to a range, save when there is only one: 1001 items allow at most 100
      // ranges, 5 items just one.
      EXPECT_LE(starts.size(), std::max<std::size_t>(count / 10, 1));
    }
  }
}

TEST(ParallelRanges, TheFirstFailureInRangeOrderComesBack) {
  try {
    // Every range but 0 throws, in whatever order the threads get there, so only a choice by range
    // index gives "range 1" each time.
    forEachRange(4, 400, 1, [](std::size_t r, std::size_t, std::size_t) {
      if (r >= 1) throw std::runtime_error("range " + std::to_string(r));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "range 1");
  }
}

}  // namespace
}  // namespace quillmap::platform
