// Visvalingam-Whyatt by effective area against a plain form that looks for
// the smallest area among every remaining vertex at each step, on random
// parts and on the parts of a real file.
#include "geometry/Visvalingam.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "geometry/Simplify.h"
#include "geometry/SimplifyRun.h"

namespace quillmap {
namespace {

using detail::kRemovedMark;

// O(n^2): the smallest effective area, the earliest of equals, goes while
// it is below the threshold; a neighbour's new area is never below the
// largest removed.
void referenceArea(std::vector<PixelPoint>& run, double area) {
  const std::size_t n = run.size();
  if (n < 3) return;
  std::vector<std::size_t> alive(n);
  for (std::size_t i = 0; i < n; ++i) alive[i] = i;
  std::vector<double> effective(n, 0);
  auto measure = [&](std::size_t k) {
    return detail::doubledTriangleArea(run[alive[k - 1]], run[alive[k]], run[alive[k + 1]]);
  };
  for (std::size_t k = 1; k + 1 < n; ++k) effective[alive[k]] = measure(k);
  double floor = 0;
  while (alive.size() > 2) {
    std::size_t best = 1;
    for (std::size_t k = 2; k + 1 < alive.size(); ++k) {
      if (effective[alive[k]] < effective[alive[best]]) best = k;
    }
    const double smallest = effective[alive[best]];
    if (!(smallest < 2 * area)) break;
    floor = std::max(floor, smallest);
    run[alive[best]].x = kRemovedMark;
    alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(best));
    for (std::size_t k : {best - 1, best}) {
      if (k >= 1 && k + 1 < alive.size()) effective[alive[k]] = std::max(measure(k), floor);
    }
  }
}

std::vector<std::vector<PixelPoint>> randomParts() {
  std::mt19937 random(31);
  std::vector<std::vector<PixelPoint>> parts;
  for (int i = 0; i < 300; ++i) {
    // Walks of short steps, points on a small grid (ties everywhere) and
    // wide spreads.
    const int kind = i % 3;
    const std::int32_t reach = kind == 0 ? 3 : kind == 1 ? 2 : 100000;
    std::uniform_int_distribution<std::int32_t> step(-reach, reach);
    std::uniform_int_distribution<std::size_t> length(3, 400);
    std::vector<PixelPoint> part(length(random));
    PixelPoint at{0, 0};
    for (PixelPoint& p : part) {
      p = kind == 0 ? at = {at.x + step(random), at.y + step(random)} : PixelPoint{step(random), step(random)};
    }
    parts.push_back(part);
  }
  return parts;
}

// The rings of a polygon file in whole pixels of a 2000-pixel-wide view.
std::vector<std::vector<PixelPoint>> realParts(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto integer = [&](std::size_t at, bool big) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v |= std::uint32_t{file[at + (big ? 3 - k : k)]} << (8 * k);
    return static_cast<std::int32_t>(v);
  };
  auto number = [&](std::size_t at) {
    double d = 0;
    std::memcpy(&d, &file[at], 8);
    return d;
  };
  std::vector<std::vector<PixelPoint>> parts;
  if (file.size() < 100) return parts;
  const double xMin = number(36);
  const double yMax = number(60);
  const double scale = 2000 / (number(52) - xMin);
  for (std::size_t at = 100; at + 8 <= file.size();) {
    const std::size_t end = at + 8 + 2 * static_cast<std::size_t>(integer(at + 4, true));
    const std::size_t c = at + 8;
    if (end > file.size()) break;
    if (integer(c, false) == 5) {
      const std::int32_t count = integer(c + 36, false);
      const std::int32_t points = integer(c + 40, false);
      for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t from = integer(c + 44 + 4 * std::size_t(k), false);
        const std::int32_t to = k + 1 < count ? integer(c + 48 + 4 * std::size_t(k), false) : points;
        std::vector<PixelPoint> part;
        for (std::int32_t j = from; j < to; ++j) {
          const std::size_t p = c + 44 + 4 * std::size_t(count) + 16 * std::size_t(j);
          part.push_back({static_cast<std::int32_t>((number(p) - xMin) * scale),
                          static_cast<std::int32_t>((yMax - number(p + 8)) * scale)});
        }
        parts.push_back(part);
      }
    }
    at = end;
  }
  return parts;
}

TEST(Visvalingam, MarksAsThePlainForm) {
  std::vector<std::vector<PixelPoint>> parts = randomParts();
  for (const char* name : {"sf_nc", "spdata_world"}) {
    const std::vector<std::vector<PixelPoint>> real =
        realParts(std::string(QUILLMAP_TEST_DATA) + "/real/" + name + "/" + name + ".shp");
    EXPECT_GT(real.size(), 100u) << name;
    parts.insert(parts.end(), real.begin(), real.end());
  }
  detail::AreaScratch scratch;
  std::size_t removed = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::vector<PixelPoint> part = parts[i];
    part.resize(detail::removeRepeats(part).size());
    for (double area : {0.5, 2.37 * 0.64, 20.0, 1e9}) {
      std::vector<PixelPoint> expected = part;
      std::vector<PixelPoint> actual = part;
      referenceArea(expected, area);
      detail::simplifyByArea(actual, area, scratch);
      ASSERT_EQ(actual, expected) << "part " << i << " area " << area;
      for (const PixelPoint& p : actual) removed += p.x == kRemovedMark ? 1 : 0;
    }
  }
  EXPECT_GT(removed, 10000u);
}

// At tolerance 0 either method drops only what does not move the path:
// points on the segment between their neighbours, not the tip of a spike.
TEST(Visvalingam, ToleranceZeroKeepsWhatMovesThePath) {
  detail::RunScratch scratch;
  for (SimplifyMethod method : {SimplifyMethod::FarthestPoint, SimplifyMethod::Area}) {
    std::vector<PixelPoint> run = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {3, 0}, {3, 1}, {3, 2}, {5, 3}};
    detail::simplifyRun(run, method, 0, scratch);
    EXPECT_EQ(run, (std::vector<PixelPoint>{{0, 0}, {kRemovedMark, 0}, {kRemovedMark, 0}, {4, 0}, {3, 0},
                                            {kRemovedMark, 1}, {3, 2}, {5, 3}}));
  }
}

}  // namespace
}  // namespace quillmap
