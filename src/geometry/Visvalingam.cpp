#include "geometry/Visvalingam.h"

#include <algorithm>
#include <cmath>

#include "geometry/Simplify.h"

namespace quillmap::detail {

double doubledTriangleArea(PixelPoint a, PixelPoint b, PixelPoint c) {
  const double abx = static_cast<double>(std::int64_t{b.x} - a.x);
  const double aby = static_cast<double>(std::int64_t{b.y} - a.y);
  const double acx = static_cast<double>(std::int64_t{c.x} - a.x);
  const double acy = static_cast<double>(std::int64_t{c.y} - a.y);
  return std::fabs(abx * acy - aby * acx);
}

namespace {

// The heap's order: the smallest area on top, the earlier vertex of equals.
bool later(const AreaScratch::Entry& a, const AreaScratch::Entry& b) {
  return a.area != b.area ? a.area > b.area : a.index > b.index;
}

}  // namespace

void simplifyByArea(std::span<PixelPoint> run, double area, AreaScratch& scratch) {
  const std::size_t n = run.size();
  if (n < 3) return;
  // Doubled areas throughout: the comparison needs no halving.
  const double limit = 2 * area;
  auto& previous = scratch.previous;
  auto& next = scratch.next;
  auto& stamp = scratch.stamp;
  auto& heap = scratch.heap;
  heap.clear();
  // A vertex at or above the threshold stays unless a neighbour's removal
  // measures it again: only those below it go on the heap, and a run with
  // none needs no links.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const double measured = doubledTriangleArea(run[i - 1], run[i], run[i + 1]);
    if (measured < limit) heap.push_back({measured, static_cast<std::uint32_t>(i), 0});
  }
  if (heap.empty()) return;
  previous.resize(n);
  next.resize(n);
  stamp.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    previous[i] = static_cast<std::uint32_t>(i - 1);
    next[i] = static_cast<std::uint32_t>(i + 1);
  }
  std::make_heap(heap.begin(), heap.end(), later);
  double floor = 0;  // the largest effective area removed so far
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const AreaScratch::Entry top = heap.back();
    heap.pop_back();
    if (top.stamp != stamp[top.index]) continue;
    floor = std::max(floor, top.area);
    const std::uint32_t i = top.index;
    const std::uint32_t a = previous[i];
    const std::uint32_t b = next[i];
    next[a] = b;
    previous[b] = a;
    run[i].x = kRemovedMark;
    // The neighbours, ends aside, with their new triangles.
    for (const std::uint32_t k : {a, b}) {
      if (k == 0 || k + 1 == n) continue;
      const double measured = std::max(doubledTriangleArea(run[previous[k]], run[k], run[next[k]]), floor);
      ++stamp[k];  // its entry on the heap, if any, is stale
      if (!(measured < limit)) continue;
      heap.push_back({measured, k, stamp[k]});
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
}

}  // namespace quillmap::detail
