// The junctions of shared borders on hand-made layers, and the arcs between
// them simplified alike in every part that runs along them.
#include "geometry/SharedBorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <random>
#include <string>
#include <vector>

namespace quillmap {
namespace {

struct Part {
  std::vector<Point> points;
  bool ring = true;
};

// A ring from its corners, closed by a copy of the first as files hold it.
Part ring(std::vector<Point> corners) {
  corners.push_back(corners.front());
  return {corners, true};
}
Part line(std::vector<Point> points) { return {std::move(points), false}; }

bool lessPoint(Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

std::vector<Point> junctionsOf(const std::vector<Part>& parts) {
  BorderSearch search;
  for (const Part& part : parts) search.addPart(part.points, part.ring);
  std::vector<Point> found = search.junctions();
  std::sort(found.begin(), found.end(), lessPoint);
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

struct JunctionCase {
  std::string name;
  std::vector<Part> parts;
  std::vector<Point> junctions;  // sorted by x, then y
};

TEST(SharedBorders, JunctionsOfHandMadeLayers) {
  const std::vector<JunctionCase> cases = {
      // Two squares side by side above a long rectangle: the three meet at
      // (0,0); (0,1) is inside the border of the upper two.
      {"three rings at a point",
       {ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}}), ring({{-2, 0}, {0, 0}, {0, 1}, {0, 2}, {-2, 2}}),
        ring({{-2, 0}, {-2, -2}, {2, -2}, {2, 0}, {0, 0}})},
       {{-2, 0}, {0, 0}, {0, 2}, {2, 0}}},
      // The island runs wholly along the hole, from another start and the
      // other way round: its smallest vertex is the one junction.
      {"a ring inside a hole of another",
       {{{{0, 0}, {0, 9}, {9, 9}, {9, 0}, {0, 0}, {3, 3}, {6, 3}, {6, 6}, {3, 6}, {3, 3}}, true},
        ring({{6, 6}, {6, 3}, {3, 3}, {3, 6}})},
       {{3, 3}}},
      {"an island", {ring({{0, 0}, {1, 0}, {1, 1}}), ring({{5, 5}, {6, 5}, {6, 6}})}, {}},
      // The left square starts in the middle of the border it shares.
      {"a border along a ring's start vertex",
       {ring({{1, 1}, {1, 2}, {0, 2}, {0, 0}, {1, 0}}), ring({{1, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}})},
       {{1, 0}, {1, 2}}},
      {"rings with repeated vertices",
       {ring({{1, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {1, 0}, {1, 0}}),
        ring({{1, 0}, {2, 0}, {2, 2}, {2, 2}, {1, 2}, {1, 1}, {1, 1}, {1, 1}})},
       {{1, 0}, {1, 2}}},
      // Only the middle of the right side runs along the other square.
      {"a border shared by only part of a ring",
       {ring({{0, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {0, 3}}), ring({{3, 1}, {4, 1}, {4, 2}, {3, 2}})},
       {{3, 1}, {3, 2}}},
      {"rings touching at a corner", {ring({{0, 0}, {1, 0}, {1, 1}}), ring({{1, 1}, {2, 1}, {2, 2}})}, {{1, 1}}},
      // A ring on the ring it would share with is no neighbour of its own.
      {"a ring through one vertex twice", {ring({{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}})}, {}},
      // Roads: two lines that run together for a while, and a third that
      // goes on from the end of one.
      {"lines that share a stretch",
       {line({{0, 0}, {1, 0}, {2, 0}, {3, 1}}), line({{0, 1}, {1, 0}, {2, 0}, {3, -1}}),
        line({{3, 1}, {4, 1}})},
       {{1, 0}, {2, 0}, {3, 1}}},
      // Ends that meet nothing else are no junctions; the smallest vertex
      // makes both simplified as one arc.
      {"the same line twice, once reversed",
       {line({{0, 0}, {1, 1}, {2, 0}}), line({{2, 0}, {1, 1}, {0, 0}})},
       {{0, 0}}},
      {"-0 and 0 are one coordinate",
       {ring({{0, 0}, {1, 0}, {1, 1}}), ring({{-0.0, -0.0}, {0, -1}, {1, -1}, {1, 0}})},
       {{0, 0}, {1, 0}}},
  };
  for (const JunctionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Point>& expected = c.junctions;
    EXPECT_EQ(junctionsOf(c.parts), expected);
    // The set answers for exactly the junctions.
    const JunctionSet set(junctionsOf(c.parts));
    for (const Part& part : c.parts) {
      for (Point p : part.points) {
        EXPECT_EQ(set.contains(p), std::find(expected.begin(), expected.end(), p) != expected.end());
      }
    }
  }
}

// The junctions by their rule, the plain way: each distinct point with the
// parts and neighbours of every vertex there.
std::vector<Point> referenceJunctions(const std::vector<Part>& parts) {
  using Key = std::pair<double, double>;
  constexpr Key kEnd{1e300, 1e300};  // beyond a line's end
  struct Visit {
    std::size_t part;
    std::pair<Key, Key> sides;  // the smaller first
  };
  std::map<Key, std::vector<Visit>> visits;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::vector<Point>& p = parts[k].points;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
      const bool ring = parts[k].ring;
      const Key before = i > 0 ? Key{p[i - 1].x, p[i - 1].y} : ring ? Key{p[n - 1].x, p[n - 1].y} : kEnd;
      const Key after = i + 1 < n ? Key{p[i + 1].x, p[i + 1].y} : ring ? Key{p[0].x, p[0].y} : kEnd;
      visits[{p[i].x, p[i].y}].push_back({k, std::minmax(before, after)});
    }
  }
  std::vector<int> state(parts.size(), 0);
  std::vector<Point> found;
  for (const auto& [point, at] : visits) {
    bool several = false;
    bool differ = false;
    for (const Visit& v : at) {
      several = several || v.part != at[0].part;
      differ = differ || v.sides != at[0].sides;
    }
    if (!several) continue;
    for (const Visit& v : at) state[v.part] |= differ ? 3 : 1;
    if (differ) found.push_back({point.first, point.second});
  }
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (state[k] == 1) found.push_back(*std::min_element(parts[k].points.begin(), parts[k].points.end(), lessPoint));
  }
  std::sort(found.begin(), found.end(), lessPoint);
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// A jittered grid of cells whose sides bend through a vertex both cells
// share, with cells missing and a few lines along the sides: enough
// distinct points that some share the half of their hash the search sorts
// by, and runs of equals that cross the threads' ranges.
TEST(SharedBorders, JunctionsOfALargeTessellationMatchTheRule) {
  constexpr int kSide = 300;
  std::mt19937_64 random(27);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  std::vector<Point> nodes((kSide + 1) * (kSide + 1));
  for (Point& p : nodes) p = {jitter(random), jitter(random)};
  auto node = [&](int i, int j) {
    const Point d = nodes[static_cast<std::size_t>(j * (kSide + 1) + i)];
    return Point{i + d.x, j + d.y};
  };
  // The bend of the side from node (i, j) to (i + di, j + dj).
  auto bend = [&](int i, int j, int di, int dj) {
    const Point a = node(i, j);
    const Point b = node(i + di, j + dj);
    return Point{(a.x + b.x) / 2, (a.y + b.y) / 2 + (di != 0 ? 0.01 : -0.01)};
  };
  std::vector<Part> parts;
  for (int j = 0; j < kSide; ++j) {
    for (int i = 0; i < kSide; ++i) {
      if (random() % 7 == 0) continue;
      parts.push_back({{node(i, j), bend(i, j, 1, 0), node(i + 1, j), bend(i + 1, j, 0, 1), node(i + 1, j + 1),
                        bend(i, j + 1, 1, 0), node(i, j + 1), bend(i, j, 0, 1)},
                       true});
      if (random() % 50 == 0) parts.push_back({{node(i, j), bend(i, j, 1, 0), node(i + 1, j)}, false});
    }
  }
  const std::vector<Point> expected = referenceJunctions(parts);
  BorderSearch search;
  for (const Part& part : parts) search.addPart(part.points, part.ring);
  for (const unsigned threads : {1u, 7u}) {
    SCOPED_TRACE(threads);
    std::vector<Point> found = search.junctions(threads);
    std::sort(found.begin(), found.end(), lessPoint);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected);
  }
}

std::vector<PixelPoint> pixels(const std::vector<Point>& points) {
  std::vector<PixelPoint> out;
  for (Point p : points) out.push_back({static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)});
  return out;
}

std::vector<PixelPoint> simplified(const Part& part, const JunctionSet& set, SimplifyMethod method, double tolerance) {
  std::vector<std::uint8_t> flags;
  for (Point p : part.points) flags.push_back(set.contains(p) ? 1 : 0);
  detail::ArcScratch scratch;
  std::vector<PixelPoint> out;
  simplifyByArcs(pixels(part.points), flags, part.ring, method, tolerance, scratch, out);
  return out;
}

// The points of `ring` from `from` to `to`, going forward round it.
std::vector<PixelPoint> stretch(const std::vector<PixelPoint>& ring, PixelPoint from, PixelPoint to) {
  const auto start = std::find(ring.begin(), ring.end(), from);
  EXPECT_NE(start, ring.end());
  std::vector<PixelPoint> out;
  if (start == ring.end()) return out;
  const std::size_t n = ring.size() - 1;  // the last closes the ring
  for (std::size_t k = static_cast<std::size_t>(start - ring.begin());; k = (k + 1) % n) {
    out.push_back(ring[k]);
    if (ring[k] == to || out.size() > n) break;
  }
  return out;
}

// Two polygons along a long wiggly border, each starting elsewhere on it,
// and a third that touches the border's end: whatever the method and the
// tolerance, both keep the same points along it, one in reverse, and each
// ring ends where it starts, at a junction.
TEST(SharedBorders, NeighboursKeepTheSamePointsAlongTheirBorder) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> step(-3, 3);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<Point> border;  // from (0,0) up to (0, 4000)
    double x = 0;
    for (int y = 0; y <= 4000; y += 2) {
      border.push_back({x, double(y)});
      x = y + 2 >= 4000 ? 0 : x + step(random);
    }
    const PixelPoint bottom{0, 0};
    const PixelPoint top{0, 4000};
    // The right polygon goes up the border, the left one down it.
    std::vector<Point> right(border.begin() + 700, border.end());
    right.insert(right.end(), {{900, 4000}, {900, 0}});
    right.insert(right.end(), border.begin(), border.begin() + 701);
    std::vector<Point> left(border.rbegin() + 300, border.rend());
    left.insert(left.end(), {{-900, 0}, {-900, 4000}});
    left.insert(left.end(), border.rbegin(), border.rbegin() + 301);
    const std::vector<Part> parts = {{right, true}, {left, true}, ring({{0, 4000}, {-900, 4000}, {0, 5000}})};
    BorderSearch search;
    for (const Part& part : parts) search.addPart(part.points, part.ring);
    const JunctionSet set(search.junctions());
    ASSERT_TRUE(set.contains({0, 0}));
    ASSERT_TRUE(set.contains({0, 4000}));
    for (SimplifyMethod method : {SimplifyMethod::FarthestPoint, SimplifyMethod::Area}) {
      for (double tolerance : {0.0, 0.8, 3.0, 20.0}) {
        SCOPED_TRACE("trial " + std::to_string(trial) + " tolerance " + std::to_string(tolerance));
        const std::vector<PixelPoint> a = simplified(parts[0], set, method, tolerance);
        const std::vector<PixelPoint> b = simplified(parts[1], set, method, tolerance);
        ASSERT_EQ(a.front(), a.back());
        ASSERT_EQ(b.front(), b.back());
        EXPECT_TRUE(set.contains({double(a.front().x), double(a.front().y)}));
        std::vector<PixelPoint> up = stretch(a, bottom, top);
        const std::vector<PixelPoint> down = stretch(b, top, bottom);
        std::reverse(up.begin(), up.end());
        EXPECT_EQ(up, down);
        EXPECT_GT(up.size(), tolerance == 20.0 ? 2u : 10u);
      }
    }
  }
}

// A part without a junction along it keeps every vertex that moves the
// path at tolerance 0, and the arcs of a line start and end at its ends.
TEST(SharedBorders, LinesKeepTheirEnds) {
  const std::vector<Part> parts = {line({{0, 0}, {5, 0}, {10, 0}, {10, 7}, {20, 7}}),
                                   line({{10, 9}, {10, 7}, {10, 0}, {12, -5}})};
  BorderSearch search;
  for (const Part& part : parts) search.addPart(part.points, part.ring);
  const JunctionSet set(search.junctions());
  const std::vector<PixelPoint> a = simplified(parts[0], set, SimplifyMethod::FarthestPoint, 0);
  EXPECT_EQ(a, (std::vector<PixelPoint>{{0, 0}, {10, 0}, {10, 7}, {20, 7}}));
  const std::vector<PixelPoint> b = simplified(parts[1], set, SimplifyMethod::FarthestPoint, 100);
  EXPECT_EQ(b, (std::vector<PixelPoint>{{10, 9}, {10, 7}, {10, 0}, {12, -5}}));
}

}  // namespace
}  // namespace quillmap
