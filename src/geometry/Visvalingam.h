// Visvalingam-Whyatt simplification by plain effective area: the vertex of
// the smallest triangle with its neighbours goes first, its neighbours'
// triangles are measured again, and so on while the smallest is below the
// threshold. A triangle smaller than one removed before it counts as that
// one's area (the effective area), so the order of removal is the order of
// importance. O(n log n) with a heap; ties go to the earlier vertex, so the
// result is a function of the run alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/Pixel.h"

namespace quillmap::detail {

struct AreaScratch {
  struct Entry {
    double area;
    std::uint32_t index;
    std::uint32_t stamp;  // the vertex's stamp when pushed: older entries are stale
  };
  std::vector<Entry> heap;
  std::vector<std::uint32_t> previous;
  std::vector<std::uint32_t> next;
  std::vector<std::uint32_t> stamp;
};

// Twice the area of the triangle a, b, c, exactly for coordinates whose
// differences fit 26 bits and to the nearest double beyond.
double doubledTriangleArea(PixelPoint a, PixelPoint b, PixelPoint c);

// Marks the points of `run` to drop, its ends aside, with kRemovedMark:
// those whose effective area is below `area`. The run holds no two equal
// neighbours (removeRepeats).
void simplifyByArea(std::span<PixelPoint> run, double area, AreaScratch& scratch);

}  // namespace quillmap::detail
