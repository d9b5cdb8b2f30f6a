// The distance of a pixel point from a chord A-B, as simplification measures
// it: to A when the point lies beyond A, to B beyond B, else to the line.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "geometry/Pixel.h"

namespace quillmap {

// Exact integer arithmetic: with every coordinate difference below 2^31 the
// products and sums fit 64 bits, so the side tests and the cross product are
// exact, and each of the three forms is a rounding of one exact integer.
struct ExactChord {
  ExactChord(PixelPoint from, PixelPoint to)
      : a(from), b(to), abx(std::int64_t{to.x} - from.x), aby(std::int64_t{to.y} - from.y),
        lengthSquared(abx * abx + aby * aby), length(std::sqrt(double(lengthSquared))) {}

  double distance(std::int32_t x, std::int32_t y) const {
    const std::int64_t apx = std::int64_t{x} - a.x;
    const std::int64_t apy = std::int64_t{y} - a.y;
    if (length == 0 || apx * abx + apy * aby < 0) {  // A and B coincide, or beyond A
      return endForm(apx * apx + apy * apy);
    }
    const std::int64_t bpx = std::int64_t{x} - b.x;
    const std::int64_t bpy = std::int64_t{y} - b.y;
    if (bpx * abx + bpy * aby > 0) return endForm(bpx * bpx + bpy * bpy);  // beyond B
    return lineForm(std::llabs(abx * apy - aby * apx));
  }

  // The forms, each growing with its integer.
  double endForm(std::int64_t squared) const { return std::sqrt(double(squared)); }
  double lineForm(std::int64_t cross) const { return double(cross) / length; }

  // No point of the box is farther than this, in the very values that
  // distance() computes: each of its three forms grows with an integer that
  // is largest at a corner of the box (the cross product, or the squared
  // distance from an end), and the rounding of each form keeps that order.
  // So no margin is needed, and a tie is seen as a tie.
  double bound(const PixelRect& box) const {
    std::int64_t maxCross = 0, maxA2 = 0, maxB2 = 0;
    std::int64_t minDotA = INT64_MAX, maxDotB = INT64_MIN;
    for (std::int32_t x : {box.minX, box.maxX}) {
      for (std::int32_t y : {box.minY, box.maxY}) {
        const std::int64_t apx = std::int64_t{x} - a.x;
        const std::int64_t apy = std::int64_t{y} - a.y;
        const std::int64_t bpx = std::int64_t{x} - b.x;
        const std::int64_t bpy = std::int64_t{y} - b.y;
        maxCross = std::max<std::int64_t>(maxCross, std::llabs(abx * apy - aby * apx));
        maxA2 = std::max(maxA2, apx * apx + apy * apy);
        maxB2 = std::max(maxB2, bpx * bpx + bpy * bpy);
        minDotA = std::min(minDotA, apx * abx + apy * aby);
        maxDotB = std::max(maxDotB, bpx * abx + bpy * aby);
      }
    }
    if (length == 0) return endForm(maxA2);
    double d = lineForm(maxCross);
    // The ends count only where the box reaches beyond them.
    if (minDotA < 0) d = std::max(d, endForm(maxA2));
    if (maxDotB > 0) d = std::max(d, endForm(maxB2));
    return d;
  }

  PixelPoint a;
  PixelPoint b;
  std::int64_t abx;
  std::int64_t aby;
  std::int64_t lengthSquared;
  double length;
};

// The same three cases in floating point, for runs whose differences pass
// 32 bits. Each product rounds, so the values are not monotone in any
// integer; bounds carry kMargin instead.
struct WideChord {
  WideChord(PixelPoint from, PixelPoint to)
      : a(from), b(to), abx(double(to.x) - from.x), aby(double(to.y) - from.y),
        abLength(std::sqrt(abx * abx + aby * aby)) {}

  double distance(std::int32_t x, std::int32_t y) const {
    const double apx = double(x) - a.x;
    const double apy = double(y) - a.y;
    const double bpx = double(x) - b.x;
    const double bpy = double(y) - b.y;
    if (abLength == 0 || apx * abx + apy * aby < 0) return std::sqrt(apx * apx + apy * apy);
    if (bpx * abx + bpy * aby > 0) return std::sqrt(bpx * bpx + bpy * bpy);
    return std::fabs(abx * apy - aby * apx) / abLength;
  }

  // How far distance() may stray from the true distance to the segment. The
  // differences are exact and below 2^33, so each form errs by a few units
  // of 2^-53 times 2^33, about 2^-18 in all; a side test that rounds the
  // wrong way only happens within that much of the end's perpendicular,
  // where the forms agree to as little. The margin covers a point's error
  // and a hull corner's, with room to spare.
  static constexpr double kMargin = 1.0 / 1024;

  // No point of the box computes farther than this, with no margin: every
  // rounding step is monotone, so each form's value and each side test is
  // monotone in x and in y apart, and is largest and smallest at corners.
  // So a tie is seen as a tie.
  double bound(const PixelRect& box) const {
    double maxCross = 0, maxA2 = 0, maxB2 = 0;
    double minDotA = INFINITY, maxDotB = -INFINITY;
    for (std::int32_t x : {box.minX, box.maxX}) {
      for (std::int32_t y : {box.minY, box.maxY}) {
        const double apx = double(x) - a.x;
        const double apy = double(y) - a.y;
        const double bpx = double(x) - b.x;
        const double bpy = double(y) - b.y;
        maxCross = std::max(maxCross, std::fabs(abx * apy - aby * apx));
        maxA2 = std::max(maxA2, apx * apx + apy * apy);
        maxB2 = std::max(maxB2, bpx * bpx + bpy * bpy);
        minDotA = std::min(minDotA, apx * abx + apy * aby);
        maxDotB = std::max(maxDotB, bpx * abx + bpy * aby);
      }
    }
    if (abLength == 0) return std::sqrt(maxA2);
    double d = maxCross / abLength;
    if (minDotA < 0) d = std::max(d, std::sqrt(maxA2));
    if (maxDotB > 0) d = std::max(d, std::sqrt(maxB2));
    return d;
  }

  PixelPoint a;
  PixelPoint b;
  double abx;
  double aby;
  double abLength;
};

}  // namespace quillmap
