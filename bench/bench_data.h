// Synthetic input for the benchmarks: parts of natural and of adversarial
// shape, as world points on a grid of one world unit a pixel, and whole
// main files in memory.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/ViewTransform.h"
#include "support/RecordBytes.h"
#include "svg/BlockWriter.h"

namespace quillmap::bench {

// One world unit a pixel, y growing downward.
inline ViewTransform unitView() {
  ViewTransform view;
  view.width = 100000;
  view.height = 100000;
  view.scaleX = 1;
  view.scaleY = -1;
  return view;
}

// Points as a shapefile stores them: X then Y, little-endian doubles.
class WorldPoints {
 public:
  void add(double x, double y) {
    const double xy[2] = {x, y};
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 16);
    std::memcpy(bytes_.data() + at, xy, 16);
  }
  std::int32_t count() const { return static_cast<std::int32_t>(bytes_.size() / 16); }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A random walk whose steps have a normal spread of `sigma` pixels a side.
inline WorldPoints randomWalk(std::int32_t n, double sigma, std::uint64_t seed = 1) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> step(0.0, sigma);
  WorldPoints points;
  double x = 50000;
  double y = -50000;
  for (std::int32_t i = 0; i < n; ++i) {
    points.add(x, y);
    x += step(random);
    y += step(random);
  }
  return points;
}

// A closed coastline: a circle of radius `radius` pixels whose radius is
// fractional Brownian noise (midpoint displacement, Hurst exponent 0.75),
// with 2^`levels` vertices, most of them closer than a pixel: as a real
// coastline drawn at map scale.
inline WorldPoints coastline(int levels, double radius, std::uint64_t seed = 2) {
  const std::size_t n = std::size_t{1} << levels;
  std::mt19937_64 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> r(n + 1, 0.0);
  double amplitude = 0.2 * radius;
  for (std::size_t span = n; span > 1; span /= 2) {
    for (std::size_t i = span / 2; i < n; i += span) {
      r[i] = 0.5 * (r[i - span / 2] + r[i + span / 2]) + amplitude * noise(random);
    }
    amplitude *= std::pow(0.5, 0.75);
  }
  WorldPoints points;
  for (std::size_t i = 0; i <= n; ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double rho = radius + r[i % n];
    points.add(50000 + rho * std::cos(angle), -50000 - rho * std::sin(angle));
  }
  return points;
}

// The adversarial case of farthest-point subdivision: a zigzag between two
// lines. The chord from any vertex to the last one leans toward that vertex's
// side, so the farthest vertex is always the next one and every split peels
// off a single vertex: n splits over runs of n, n - 1, ... vertices.
inline WorldPoints lopsidedZigzag(std::int32_t n) {
  WorldPoints points;
  for (std::int32_t i = 0; i < n; ++i) points.add(i, (i % 2 == 0) ? 1000.0 : -1000.0);
  return points;
}

// Jumps far larger than the tolerance: simplification keeps every vertex.
inline WorldPoints randomJumps(std::int32_t n, std::uint64_t seed = 3) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> coordinate(0.0, 100000.0);
  WorldPoints points;
  for (std::int32_t i = 0; i < n; ++i) points.add(coordinate(random), -coordinate(random));
  return points;
}

// A sink that drops the blocks and counts their bytes.
class NullBlockWriter final : public BlockWriter {
 public:
  std::uint64_t bytes = 0;

 protected:
  void writeRaw(const std::uint8_t*, std::size_t count) override { bytes += count; }
};

// A main file in memory, built record by record.
class MainFile {
 public:
  explicit MainFile(std::int32_t type) : type_(type), bytes_(100, 0) {}

  void point(double x, double y) {
    std::uint8_t* content = beginRecord(20);
    putInt(content, type_);
    putDouble(content + 4, x);
    putDouble(content + 12, y);
    include(x, y);
  }

  // A polyline or polygon record of one part.
  void poly(const std::vector<double>& xy) {
    const auto n = static_cast<std::int32_t>(xy.size() / 2);
    std::uint8_t* content = beginRecord(44 + 4 + 16 * static_cast<std::size_t>(n));
    double box[4] = {xy[0], xy[1], xy[0], xy[1]};
    for (std::size_t i = 0; i < xy.size() / 2; ++i) {
      box[0] = std::min(box[0], xy[2 * i]);
      box[1] = std::min(box[1], xy[2 * i + 1]);
      box[2] = std::max(box[2], xy[2 * i]);
      box[3] = std::max(box[3], xy[2 * i + 1]);
      include(xy[2 * i], xy[2 * i + 1]);
    }
    putInt(content, type_);
    for (int i = 0; i < 4; ++i) putDouble(content + 4 + 8 * i, box[i]);
    putInt(content + 36, 1);
    putInt(content + 40, n);
    putInt(content + 44, 0);
    std::memcpy(content + 48, xy.data(), 16 * static_cast<std::size_t>(n));
  }

  std::vector<std::uint8_t> finish() {
    std::vector<std::uint8_t> out = bytes_;
    putBigInt(out.data(), 9994);
    putBigInt(out.data() + 24, static_cast<std::int32_t>(out.size() / 2));
    putInt(out.data() + 28, 1000);
    putInt(out.data() + 32, type_);
    const double box[4] = {xMin_, yMin_, xMax_, yMax_};
    for (int i = 0; i < 4; ++i) putDouble(out.data() + 36 + 8 * i, box[i]);
    return out;
  }

 private:
  std::uint8_t* beginRecord(std::size_t contentBytes) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 8 + contentBytes);
    putBigInt(bytes_.data() + at, ++records_);
    putBigInt(bytes_.data() + at + 4, static_cast<std::int32_t>(contentBytes / 2));
    return bytes_.data() + at + 8;
  }
  void include(double x, double y) {
    if (!any_) {
      xMin_ = xMax_ = x;
      yMin_ = yMax_ = y;
      any_ = true;
    }
    xMin_ = std::min(xMin_, x);
    yMin_ = std::min(yMin_, y);
    xMax_ = std::max(xMax_, x);
    yMax_ = std::max(yMax_, y);
  }
  static void putInt(std::uint8_t* p, std::int32_t v) { testing::setLittleInt32(p, v); }
  static void putDouble(std::uint8_t* p, double v) { testing::setDouble(p, v); }
  static void putBigInt(std::uint8_t* p, std::int32_t v) { testing::setBigInt32(p, v); }

  std::int32_t type_;
  std::vector<std::uint8_t> bytes_;
  std::int32_t records_ = 0;
  bool any_ = false;
  double xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
};

// `records` polylines (type 3) or polygons (5) of `vertices` vertices each:
// random walks of 400-unit steps from random starts in a square of 10^6.
inline std::vector<std::uint8_t> polyFile(std::int32_t type, std::int32_t records,
                                          std::int32_t vertices, std::uint64_t seed = 4) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> start(0.0, 1e6);
  std::normal_distribution<double> step(0.0, 400.0);
  MainFile file(type);
  std::vector<double> xy(2 * static_cast<std::size_t>(vertices));
  for (std::int32_t r = 0; r < records; ++r) {
    double x = start(random);
    double y = start(random);
    for (std::size_t i = 0; i < xy.size() / 2; ++i) {
      xy[2 * i] = x;
      xy[2 * i + 1] = y;
      x += step(random);
      y += step(random);
    }
    if (type == 5) {
      xy[xy.size() - 2] = xy[0];
      xy[xy.size() - 1] = xy[1];
    }
    file.poly(xy);
  }
  return file.finish();
}

inline std::vector<std::uint8_t> pointFile(std::int32_t records, std::uint64_t seed = 5) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> coordinate(0.0, 1e6);
  MainFile file(1);
  for (std::int32_t r = 0; r < records; ++r) {
    const double x = coordinate(random);
    file.point(x, coordinate(random));
  }
  return file.finish();
}

}  // namespace quillmap::bench
