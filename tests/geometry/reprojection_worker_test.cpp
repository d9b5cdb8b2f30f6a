// Workers take PROJ's objects over from workers that ended, and start on
// many threads at once: every one places the points with the very bits the
// first did, a point it cannot place as NaN, and the lost points add up.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

#include "geometry/Reprojection.h"

namespace quillmap {
namespace {

std::vector<std::uint64_t> bitsOf(const std::vector<Point>& points) {
  std::vector<std::uint64_t> bits;
  for (Point p : points) {
    bits.push_back(std::bit_cast<std::uint64_t>(p.x));
    bits.push_back(std::bit_cast<std::uint64_t>(p.y));
  }
  return bits;
}

struct Case {
  const char* what;
  const char* source;
  const char* target;
  std::vector<Point> points;
  std::size_t lost;  // by each transform
};

TEST(ReprojectionWorker, WorkersAfterAndBesideOthersPlaceTheSameBits) {
  if (!projAvailable()) GTEST_SKIP() << "this build has no PROJ";
  const Case cases[] = {
      // Straight to the target: no area of use to check.
      {"UTM to Albers", "EPSG:32617", "EPSG:5070", {{700000, 3900000}, {500000, 3500000}, {650000, 4000000}}, 0},
      // Through the target's longitude and latitude: the far hemisphere
      // is not placed.
      {"degrees to UTM", "OGC:CRS84", "EPSG:32617", {{-80, 35}, {100, 35}, {-81, 36}, {-79, 34}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reprojection reprojection(CoordinateReference::read(c.source), CoordinateReference::read(c.target), true);
    std::vector<std::uint64_t> first;
    {
      ReprojectionWorker worker(reprojection);
      std::vector<Point> points = c.points;
      EXPECT_EQ(worker.transform(points), c.lost);
      first = bitsOf(points);
    }
    EXPECT_NE(first, bitsOf(c.points));
    // Again, with the first worker's objects, twice in a row.
    {
      ReprojectionWorker worker(reprojection);
      for (int round = 0; round < 2; ++round) {
        std::vector<Point> points = c.points;
        EXPECT_EQ(worker.transform(points), c.lost);
        EXPECT_EQ(bitsOf(points), first);
      }
    }
    constexpr int kThreads = 6;
    std::vector<std::vector<std::uint64_t>> placed(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ReprojectionWorker worker(reprojection);
        std::vector<Point> points = c.points;
        worker.transform(points);
        placed[static_cast<std::size_t>(t)] = bitsOf(points);
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const auto& bits : placed) EXPECT_EQ(bits, first);
    EXPECT_EQ(reprojection.unplaced(), c.lost * (1 + 2 + kThreads));
  }
}

}  // namespace
}  // namespace quillmap
