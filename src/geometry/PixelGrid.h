// The grid that map coordinates are placed on: whole pixels by truncation
// (the default), or with -precision=N a grid of 1/10^N pixel, rounded to
// nearest, whose points are held as integer counts of grid steps.
#pragma once

#include <cmath>
#include <cstdint>

#include "geometry/ViewTransform.h"

namespace quillmap {

class PixelGrid {
 public:
  PixelGrid() = default;
  // `decimals` of 0 to 3, or -1 for the truncating whole-pixel grid.
  explicit PixelGrid(int decimals) : decimals_(decimals) {
    for (int i = 0; i < decimals; ++i) stepsPerPixel_ *= 10;
  }

  int decimals() const { return decimals_; }
  bool truncates() const { return decimals_ < 0; }
  double stepsPerPixel() const { return stepsPerPixel_; }
  // Whether a document side of `pixels`, and every coordinate on it, has
  // a 32-bit number on this grid: whole pixels truncate, a finer grid
  // counts steps and rounds to the nearest. False for not a number.
  bool holdsSide(double pixels) const {
    return truncates() ? pixels < kLargestSide + 1 : pixels * stepsPerPixel_ < kLargestSide + 0.5;
  }
  // The largest side it holds, in pixels, with the grid's decimals.
  double largestSide() const { return kLargestSide / stepsPerPixel_; }

  PixelPoint place(const ViewTransform& view, double x, double y) const {
    if (truncates()) return view.toPixel(x, y);
    // The view's whole-pixel offsets are whole numbers of steps too.
    return {nearest(((x - view.originX) / view.scaleX + view.offsetX) * stepsPerPixel_),
            nearest(((y - view.originY) / view.scaleY + view.offsetY) * stepsPerPixel_)};
  }

  // Half-way rounds up; beyond the 32-bit range the value wraps as the
  // whole-pixel grid's does.
  static std::int32_t nearest(double value) {
    double whole = std::floor(value);
    if (value - whole >= 0.5) whole += 1;
    return ViewTransform::toPixelAxis(whole);
  }

 private:
  int decimals_ = -1;
  double stepsPerPixel_ = 1;
};

}  // namespace quillmap
