// The simplification's steps against their first, plainer forms: the
// farthest point by angles, the recursive subdivision, the scan of every
// candidate.
#include "geometry/Simplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/PartShapes.h"

namespace quillmap {
namespace {

using detail::FarthestPoint;
using detail::kRemovedMark;

// The points from `first` to `last`, both included.
std::span<PixelPoint> runOf(PixelPoint* first, PixelPoint* last) {
  return {first, static_cast<std::size_t>(last - first + 1)};
}

// The farthest-point search as first described: angles from atan2 and the
// sine of their difference.
struct ReferenceFarthest {
  double best = 0;
  double second = 0;
  const PixelPoint* far = nullptr;
};

ReferenceFarthest referenceFarthest(const PixelPoint* first, const PixelPoint* last) {
  ReferenceFarthest r;
  const PixelPoint a = *first;
  const PixelPoint b = *last;
  auto d2 = [](PixelPoint p, PixelPoint q) {
    double dx = double(std::int64_t{p.x} - q.x);
    double dy = double(std::int64_t{p.y} - q.y);
    return dx * dx + dy * dy;
  };
  const double ab2 = d2(a, b);
  const double angle = std::atan2(double(std::int64_t{b.y} - a.y), double(std::int64_t{b.x} - a.x));
  for (const PixelPoint* p = first + 1; p < last; ++p) {
    double pa2 = d2(*p, a);
    double pb2 = d2(*p, b);
    double d;
    if (a == b) {
      d = std::sqrt(pa2);
    } else if (pa2 + ab2 < pb2) {
      d = std::sqrt(pa2);
    } else if (ab2 + pb2 < pa2) {
      d = std::sqrt(pb2);
    } else {
      double pAngle =
          std::atan2(double(std::int64_t{p->y} - a.y), double(std::int64_t{p->x} - a.x));
      d = std::fabs(std::sin(pAngle - angle) * std::sqrt(pa2));
    }
    if (d > r.best) {
      r.second = r.best;
      r.best = d;
      r.far = p;
    } else if (d > r.second) {
      r.second = d;
    }
  }
  return r;
}

bool near(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max({std::fabs(a), std::fabs(b), 1.0});
}

// Where the two forms may round a near tie or a near-tolerance distance
// differently, neither answer is wrong.
bool ambiguous(const ReferenceFarthest& r) {
  return near(r.best, r.second) || near(r.best, kSimplifyTolerance);
}

void referenceSimplify(PixelPoint* first, PixelPoint* last, bool& unclear) {
  if (last - first < 2) return;
  ReferenceFarthest r = referenceFarthest(first, last);
  if (near(r.best, kSimplifyTolerance) ||
      (r.best >= kSimplifyTolerance && near(r.best, r.second))) {
    unclear = true;
  }
  if (r.best < kSimplifyTolerance) {
    for (PixelPoint* p = first + 1; p < last; ++p) p->x = kRemovedMark;
    return;
  }
  PixelPoint* far = first + (r.far - first);
  referenceSimplify(first, far, unclear);
  referenceSimplify(far, last, unclear);
}

enum class Shape { SmallGrid, WideSpread, Walk };

std::vector<PixelPoint> randomPart(std::mt19937& random, Shape shape) {
  std::uniform_int_distribution<int> sizes(3, shape == Shape::Walk ? 300 : 60);
  std::vector<PixelPoint> points(static_cast<std::size_t>(sizes(random)));
  std::uniform_int_distribution<std::int32_t> small(0, 15);
  std::uniform_int_distribution<std::int32_t> wide(-1000000000, 1000000000);
  // Short steps make near-collinear runs that simplify away, long ones
  // mostly stay.
  const std::int32_t reach = random() % 2 == 0 ? 3 : 50;
  std::uniform_int_distribution<std::int32_t> step(-reach, reach);
  PixelPoint at{wide(random), wide(random)};
  for (PixelPoint& p : points) {
    switch (shape) {
      case Shape::SmallGrid: p = {small(random), small(random)}; break;
      case Shape::WideSpread: p = {wide(random), wide(random)}; break;
      case Shape::Walk:
        at = {at.x + step(random), at.y + step(random)};
        p = at;
        break;
    }
  }
  // Ends that coincide, as in a ring.
  if (shape != Shape::WideSpread && random() % 4 == 0) points.back() = points.front();
  return points;
}

TEST(Simplify, RemoveRepeatsKeepsTheFirstOfEachRun) {
  struct Case {
    std::vector<PixelPoint> points;
    std::vector<PixelPoint> kept;
  };
  const Case cases[] = {
      {{}, {}},
      {{{1, 1}}, {{1, 1}}},
      {{{1, 1}, {1, 1}, {1, 1}}, {{1, 1}}},
      {{{1, 1}, {2, 1}, {2, 1}, {1, 1}, {1, 1}}, {{1, 1}, {2, 1}, {1, 1}}},
      {{{0, 0}, {0, 1}, {1, 1}}, {{0, 0}, {0, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    std::vector<PixelPoint> points = c.points;
    std::span<PixelPoint> kept = detail::removeRepeats(points);
    EXPECT_EQ(kept.data(), points.data());
    EXPECT_EQ(std::vector<PixelPoint>(kept.begin(), kept.end()), c.kept);
  }
}

TEST(Simplify, FarthestPointAgreesWithTheAngleForm) {
  std::mt19937 random(20240511);
  int compared = 0;
  for (Shape shape : {Shape::SmallGrid, Shape::WideSpread, Shape::Walk}) {
    for (int i = 0; i < 1500; ++i) {
      std::vector<PixelPoint> points = randomPart(random, shape);
      PixelPoint* first = points.data();
      PixelPoint* last = first + points.size() - 1;
      ReferenceFarthest expected = referenceFarthest(first, last);
      if (ambiguous(expected)) continue;
      FarthestPoint actual = detail::farthestPoint(runOf(first, last));
      ASSERT_EQ(actual.point, expected.far) << "shape " << int(shape) << " part " << i;
      ASSERT_TRUE(near(actual.distance, expected.best))
          << actual.distance << " vs " << expected.best << ", shape " << int(shape);
      ++compared;
    }
  }
  EXPECT_GT(compared, 2000);  // the comparison is not skipped wholesale
}

TEST(Simplify, MarksAsTheRecursiveForm) {
  std::mt19937 random(77);
  detail::SimplifyScratch scratch;
  int compared = 0;
  for (Shape shape : {Shape::SmallGrid, Shape::WideSpread, Shape::Walk}) {
    for (int i = 0; i < 1000; ++i) {
      std::vector<PixelPoint> expected = randomPart(random, shape);
      std::vector<PixelPoint> actual = expected;
      bool unclear = false;
      referenceSimplify(expected.data(), expected.data() + expected.size() - 1, unclear);
      if (unclear) continue;
      detail::simplify(actual, kSimplifyTolerance, scratch);
      ASSERT_EQ(actual, expected) << "shape " << int(shape) << " part " << i;
      ++compared;
    }
  }
  EXPECT_GT(compared, 1500);
}

// Long runs search a tree of bounding boxes for the farthest point; the
// marks must be those of scanning every candidate, ties and all.
void scanSimplify(PixelPoint* first, PixelPoint* last, bool exact) {
  std::vector<std::pair<PixelPoint*, PixelPoint*>> pending{{first, last}};
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    if (b - a < 2) continue;
    FarthestPoint split = detail::farthestPoint(runOf(a, b), exact);
    if (split.distance < kSimplifyTolerance) {
      for (PixelPoint* p = a + 1; p < b; ++p) p->x = kRemovedMark;
    } else {
      pending.emplace_back(split.point, b);
      pending.emplace_back(a, split.point);
    }
  }
}

TEST(Simplify, LongRunsMarkAsScanningEveryCandidate) {
  std::mt19937 random(4242);
  std::vector<std::vector<PixelPoint>> runs;
  for (int i = 0; i < 6; ++i) {
    // Random walks of short and long steps, and points on a small grid,
    // where equal distances are everywhere.
    const std::int32_t reach = i % 2 == 0 ? 2 : 40;
    std::uniform_int_distribution<std::int32_t> step(-reach, reach);
    std::vector<PixelPoint> walk(5000 + 3000 * static_cast<std::size_t>(i));
    PixelPoint at{0, 0};
    for (PixelPoint& p : walk) p = at = {at.x + step(random), at.y + step(random)};
    runs.push_back(walk);
    std::uniform_int_distribution<std::int32_t> cell(0, 6);
    std::vector<PixelPoint> grid(6000);
    for (PixelPoint& p : grid) p = {cell(random), cell(random)};
    runs.push_back(grid);
  }
  // Every split lopsided: each farthest point is the one before the last.
  std::vector<PixelPoint> peeling;
  for (std::int32_t k = 0; k < 9000; ++k) peeling.push_back({100 * k, (k % 2) * (100 + k)});
  runs.push_back(peeling);
  // A zigzag between two lines: every other chord is parallel to them, and
  // the earliest of the points across is the farthest.
  std::vector<PixelPoint> between;
  for (std::int32_t k = 0; k < 9000; ++k) between.push_back({k, k % 2 == 0 ? 1000 : -1000});
  runs.push_back(between);

  // A spiral, every point on the hull of those after it.
  std::vector<PixelPoint> spiral;
  for (int k = 0; k < 8000; ++k) {
    double r = 10.0 + 3.0 * k;
    spiral.push_back({static_cast<std::int32_t>(r * std::cos(k * 0.05)),
                      static_cast<std::int32_t>(r * std::sin(k * 0.05))});
  }
  runs.push_back(spiral);
  runs.push_back(std::vector<PixelPoint>(5000, PixelPoint{3, 3}));  // all at one place

  // Each run also stretched past 2^31 pixels: the floating-point distance.
  detail::SimplifyScratch scratch;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (bool exact : {true, false}) {
      SCOPED_TRACE("run " + std::to_string(i) + (exact ? "" : " widened"));
      std::vector<PixelPoint> expected = exact ? runs[i] : shapes::widened(runs[i]);
      if (!exact && expected == runs[i]) continue;  // all at one place
      std::vector<PixelPoint> actual = expected;
      scanSimplify(expected.data(), expected.data() + expected.size() - 1, exact);
      detail::simplify(actual, kSimplifyTolerance, scratch);
      ASSERT_EQ(actual, expected);
    }
  }
}

// The search through the boxes picks the very point the scan picks, for
// any stretch of a run: the same distance, and the earliest of equals.
TEST(Simplify, BoxSearchPicksThePointTheScanPicks) {
  std::mt19937 random(99);
  std::vector<std::vector<PixelPoint>> runs;
  // Points as far from the chord, the later one in a box whose corner
  // reaches farther (beyond the chord's end), so that its box is searched
  // first and the earlier point must still win.
  std::vector<PixelPoint> tie;
  for (std::int32_t k = 0; k < 5000; ++k) tie.push_back({k, 0});
  tie[15] = {15, 7};
  tie[4995] = {4995, 7};
  tie[4996] = {5003, 0};
  runs.push_back(tie);
  std::uniform_int_distribution<std::int32_t> cell(0, 5);
  std::vector<PixelPoint> grid(3000);
  for (PixelPoint& p : grid) p = {cell(random), cell(random)};
  runs.push_back(grid);
  std::uniform_int_distribution<std::int32_t> step(-30, 30);
  std::vector<PixelPoint> walk(3000);
  PixelPoint at{0, 0};
  for (PixelPoint& p : walk) p = at = {at.x + step(random), at.y + step(random)};
  runs.push_back(walk);

  detail::SimplifyScratch scratch;
  int compared = 0;
  for (std::vector<PixelPoint>& run : runs) {
    std::uniform_int_distribution<std::size_t> index(0, run.size() - 1);
    for (int i = 0; i < 300; ++i) {
      std::size_t a = index(random), b = index(random);
      if (a > b) std::swap(a, b);
      if (i == 0) a = 0, b = run.size() - 1;
      FarthestPoint scan = detail::farthestPoint(runOf(&run[a], &run[b]));
      FarthestPoint boxes = detail::farthestPointByTree(runOf(&run[a], &run[b]), scratch);
      ASSERT_EQ(boxes.point, scan.point) << "stretch " << a << ".." << b;
      ASSERT_EQ(boxes.distance, scan.distance);
      ++compared;
    }
  }
  EXPECT_EQ(compared, 900);
}

}  // namespace
}  // namespace quillmap
