// The tree search picks the very point the plain scan picks, on every shape
// of the worst case: the same distance and the earliest of equals, for the
// stretches that subdivision asks for and for stretches at random.
#include "geometry/FarthestPointTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "support/PartShapes.h"

namespace quillmap {
namespace {

template <class Chord>
ChordFarthest scanWith(PixelPoint* first, PixelPoint* last) {
  const Chord chord(*first, *last);
  ChordFarthest best;
  for (PixelPoint* p = first + 1; p < last; ++p) {
    const double d = chord.distance(p->x, p->y);
    if (d > best.distance) best = {d, p};
  }
  return best;
}

bool exactRun = true;  // the arithmetic of the run under test

ChordFarthest scan(PixelPoint* first, PixelPoint* last) {
  return exactRun ? scanWith<ExactChord>(first, last) : scanWith<WideChord>(first, last);
}

bool fits32Bits(const std::vector<PixelPoint>& run) {
  auto [minX, maxX] = std::minmax_element(run.begin(), run.end(),
                                          [](PixelPoint a, PixelPoint b) { return a.x < b.x; });
  auto [minY, maxY] = std::minmax_element(run.begin(), run.end(),
                                          [](PixelPoint a, PixelPoint b) { return a.y < b.y; });
  return std::int64_t{maxX->x} - minX->x < 2147483648LL &&
         std::int64_t{maxY->y} - minY->y < 2147483648LL;
}

void expectSame(FarthestPointTree& tree, PixelPoint* a, PixelPoint* b, PixelPoint* base) {
  const ChordFarthest expected = scan(a, b);
  const ChordFarthest actual = tree.farthest(a, b);
  ASSERT_EQ(actual.point, expected.point) << "stretch " << a - base << ".." << b - base;
  ASSERT_EQ(actual.distance, expected.distance);
}

// Each shape as made, and stretched past 2^31 pixels, where the distance
// is taken in floating point and the tree's bounds carry a margin.
TEST(FarthestPointTree, PicksThePointTheScanPicks) {
  std::mt19937 random(5);
  for (const shapes::Shape& shape : shapes::worstCases()) {
    for (std::size_t n : {std::size_t{3}, std::size_t{70}, std::size_t{3000}}) {
      for (bool wide : {false, true}) {
        std::vector<PixelPoint> run = wide ? shapes::widened(shape.make(n)) : shape.make(n);
        exactRun = fits32Bits(run);
        if (wide && exactRun) continue;  // a run of one place stays narrow
        SCOPED_TRACE(shape.name + (wide ? " widened" : "") + " of " + std::to_string(n));
        FarthestPointTree tree;
        tree.build(run.data(), run.size(), exactRun);
        PixelPoint* base = run.data();
        // The stretches of a subdivision at a tolerance of 0.8 and of 50.
        for (double tolerance : {0.8, 50.0}) {
          std::vector<std::pair<PixelPoint*, PixelPoint*>> pending{{base, base + n - 1}};
          while (!pending.empty()) {
            auto [a, b] = pending.back();
            pending.pop_back();
            if (b - a < 2) continue;
            ASSERT_NO_FATAL_FAILURE(expectSame(tree, a, b, base));
            const ChordFarthest far = scan(a, b);
            if (far.distance >= tolerance) {
              pending.emplace_back(far.point, b);
              pending.emplace_back(a, far.point);
            }
          }
        }
        std::uniform_int_distribution<std::size_t> index(0, n - 1);
        for (int i = 0; i < 200; ++i) {
          std::size_t a = index(random), b = index(random);
          if (a > b) std::swap(a, b);
          ASSERT_NO_FATAL_FAILURE(expectSame(tree, base + a, base + b, base));
        }
      }
    }
  }
}

// Hand-made ties and near misses: a later point whose box and hull reach
// beyond the chord's end, points as far as the best beyond either end, a
// chord of one point, and coordinates near the ends of the exact range.
TEST(FarthestPointTree, SettlesTiesAsTheScan) {
  struct Case {
    const char* name;
    std::vector<PixelPoint> run;
  };
  std::vector<Case> cases;
  {
    std::vector<PixelPoint> tie(5000);
    for (std::int32_t k = 0; k < 5000; ++k) tie[std::size_t(k)] = {k, 0};
    tie[15] = {15, 7};
    tie[4995] = {4995, 7};
    tie[4996] = {5003, 0};
    cases.push_back({"a later point of equal distance in a farther-reaching node", tie});
  }
  {
    std::vector<PixelPoint> ends(4000);
    for (std::size_t k = 0; k < ends.size(); ++k) ends[k] = {std::int32_t(k % 50) + 100, 0};
    ends.front() = {100, 0};
    ends.back() = {200, 0};
    ends[1000] = {95, 3};    // beyond A, sqrt(34)
    ends[3000] = {205, 3};   // beyond B, as far
    ends[2000] = {150, 5};   // on the line's side, less
    cases.push_back({"equal distances beyond either end", ends});
  }
  {
    std::vector<PixelPoint> loop = shapes::randomWalk(3000, 20.0, 3);
    loop.back() = loop.front();
    cases.push_back({"a chord of one point", loop});
  }
  {
    std::vector<PixelPoint> wide = shapes::smallGrid(3000, 4);
    for (PixelPoint& p : wide) p = {p.x * 357913941 - 1073741823, p.y * 357913941 - 1073741823};
    cases.push_back({"a grid spanning almost 2^31", wide});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    exactRun = true;
    ASSERT_TRUE(fits32Bits(c.run));
    FarthestPointTree tree;
    tree.build(c.run.data(), c.run.size());
    PixelPoint* base = c.run.data();
    const std::size_t n = c.run.size();
    for (std::size_t a = 0; a < n; a += 97) {
      for (std::size_t b = a + 2; b < n; b += 131) {
        ASSERT_NO_FATAL_FAILURE(expectSame(tree, base + a, base + b, base));
      }
      ASSERT_NO_FATAL_FAILURE(expectSame(tree, base + a, base + n - 1, base));
    }
    ASSERT_NO_FATAL_FAILURE(expectSame(tree, base, base + n - 1, base));
  }
}

}  // namespace
}  // namespace quillmap
