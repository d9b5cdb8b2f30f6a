// Parts of the shapes that make farthest-point subdivision work hardest, as
// pixel points of `n` vertices: for the tests that compare the tree search
// with the plain scan, and for the benchmarks that measure their growth.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/Pixel.h"

namespace quillmap::shapes {

inline PixelPoint at(double x, double y) {
  return {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
}

// Round and round through `k` fixed points, some of them inside the hull of
// the others: every stretch holds the same few positions.
inline std::vector<PixelPoint> cycle(std::size_t n, int k) {
  std::mt19937 random(static_cast<unsigned>(k));
  std::uniform_int_distribution<std::int32_t> coordinate(0, 1000);
  std::vector<PixelPoint> stops(static_cast<std::size_t>(k));
  for (PixelPoint& p : stops) p = {coordinate(random), coordinate(random)};
  std::vector<PixelPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) points[i] = stops[i % stops.size()];
  return points;
}

// A regular polygon of `sides` corners traced again and again.
inline std::vector<PixelPoint> tracedPolygon(std::size_t n, int sides = 100) {
  std::vector<PixelPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * double(i % std::size_t(sides)) / sides;
    points[i] = at(5000 + 4000 * std::cos(angle), 5000 + 4000 * std::sin(angle));
  }
  return points;
}

// Equal teeth of eight points: the tips lie on one line, the feet on
// another, and many chords are parallel to both.
inline std::vector<PixelPoint> sawteeth(std::size_t n) {
  std::vector<PixelPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    points[i] = {static_cast<std::int32_t>(5 * i), static_cast<std::int32_t>(40 * (i % 8))};
  }
  return points;
}

// A zigzag between two lines: the chord from any vertex to the last leans
// toward that vertex's side, so every split peels off one vertex.
inline std::vector<PixelPoint> lopsidedZigzag(std::size_t n) {
  std::vector<PixelPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    points[i] = {static_cast<std::int32_t>(i), i % 2 == 0 ? 1000 : -1000};
  }
  return points;
}

// An outward spiral: every point lies on the hull of those after it.
inline std::vector<PixelPoint> spiral(std::size_t n) {
  std::vector<PixelPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double r = 10.0 + 0.5 * double(i);
    points[i] = at(r * std::cos(0.01 * double(i)), r * std::sin(0.01 * double(i)));
  }
  return points;
}

inline std::vector<PixelPoint> randomWalk(std::size_t n, double sigma = 3.0, unsigned seed = 7) {
  std::mt19937 random(seed);
  std::normal_distribution<double> step(0.0, sigma);
  std::vector<PixelPoint> points(n);
  double x = 0, y = 0;
  for (PixelPoint& p : points) {
    p = at(x, y);
    x += step(random);
    y += step(random);
  }
  return points;
}

// Points on a 7 by 7 grid: equal distances everywhere.
inline std::vector<PixelPoint> smallGrid(std::size_t n, unsigned seed = 11) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int32_t> cell(0, 6);
  std::vector<PixelPoint> points(n);
  for (PixelPoint& p : points) p = {cell(random), cell(random)};
  return points;
}

// A zigzag across nearly the whole 32-bit range: coordinate differences
// beyond 2^31, where distances are taken in floating point.
inline std::vector<PixelPoint> wideZigzag(std::size_t n) {
  std::vector<PixelPoint> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t y = i % 2 == 0 ? 2000000000 : -2000000000;
    points[i] = {static_cast<std::int32_t>(i) - 1000000000 + (i % 3 == 0 ? 7 : 0), y};
  }
  return points;
}

// `points` stretched over the whole 32-bit range on each axis that moves:
// the same shape with differences beyond 2^31.
inline std::vector<PixelPoint> widened(std::vector<PixelPoint> points) {
  std::int64_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  for (const PixelPoint& p : points) {
    minX = std::min<std::int64_t>(minX, p.x), maxX = std::max<std::int64_t>(maxX, p.x);
    minY = std::min<std::int64_t>(minY, p.y), maxY = std::max<std::int64_t>(maxY, p.y);
  }
  auto stretch = [](std::int32_t v, std::int64_t low, std::int64_t high) {
    if (high == low) return v;
    const std::int64_t k = 4294967295LL / (high - low);
    return static_cast<std::int32_t>(INT32_MIN + (v - low) * k);
  };
  for (PixelPoint& p : points) p = {stretch(p.x, minX, maxX), stretch(p.y, minY, maxY)};
  return points;
}

struct Shape {
  std::string name;
  std::vector<PixelPoint> (*make)(std::size_t);
};

// Every shape of the worst case, by name.
inline std::vector<Shape> worstCases() {
  return {
      {"cycle3", [](std::size_t n) { return cycle(n, 3); }},
      {"cycle5", [](std::size_t n) { return cycle(n, 5); }},
      {"cycle9", [](std::size_t n) { return cycle(n, 9); }},
      {"tracedPolygon", [](std::size_t n) { return tracedPolygon(n); }},
      {"sawteeth", sawteeth},
      {"lopsidedZigzag", lopsidedZigzag},
      {"spiral", spiral},
      {"randomWalk", [](std::size_t n) { return randomWalk(n); }},
      {"smallGrid", [](std::size_t n) { return smallGrid(n); }},
      {"wideZigzag", wideZigzag},
  };
}

}  // namespace quillmap::shapes
