#include "geometry/Simplify.h"

#include "geometry/ChordDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quillmap::detail {

// The runs as pointers to their first and last points.
static PixelPoint* removeRepeatsIn(PixelPoint* first, PixelPoint* end) {
  if (first >= end) return end;
  PixelPoint* kept = first;
  for (PixelPoint* p = first + 1; p != end; ++p) {
    if (p->x != kept->x || p->y != kept->y) *++kept = *p;
  }
  return kept + 1;
}

namespace {

// The candidates strictly between `first` and `last`; only a strictly
// greater distance replaces the best, so the earliest of equals stays.
void scanCandidates(const ExactChord& chord, PixelPoint* from, PixelPoint* to, FarthestPoint& best) {
  for (PixelPoint* p = from; p < to; ++p) {
    double d = chord.distance(p->x, p->y);
    if (d > best.distance) best = {d, p};
  }
}

// Runs shorter than this are scanned; the tree pays off above it, and
// stretches shorter than kTreeRange are scanned even in a tree.
constexpr std::ptrdiff_t kTreeRun = 4096;
constexpr std::ptrdiff_t kTreeRange = 256;

}  // namespace

static FarthestPoint farthestInRun(PixelPoint* first, PixelPoint* last, bool exact) {
  FarthestPoint result;
  if (exact) {
    scanCandidates(ExactChord(*first, *last), first + 1, last, result);
    return result;
  }
  // Differences beyond 32 bits: the same three cases in floating point.
  const WideChord chord(*first, *last);
  for (PixelPoint* p = first + 1; p < last; ++p) {
    const double d = chord.distance(p->x, p->y);
    if (d > result.distance) result = {d, p};
  }
  return result;
}

static FarthestPoint treeFarthestInRun(PixelPoint* first, PixelPoint* last, bool exact,
                                      SimplifyScratch& scratch) {
  scratch.tree.build(first, static_cast<std::size_t>(last - first + 1), exact);
  return scratch.tree.farthest(first, last);
}

static void simplifyRun(PixelPoint* first, PixelPoint* last, double tolerance, SimplifyScratch& scratch) {
  if (last - first < 2) return;
  // Differences beyond 32 bits only arise from pixels near both ends of the
  // integer range; those runs take the floating-point distance.
  std::int32_t minX = first->x, maxX = first->x, minY = first->y, maxY = first->y;
  for (PixelPoint* p = first + 1; p <= last; ++p) {
    minX = std::min(minX, p->x);
    maxX = std::max(maxX, p->x);
    minY = std::min(minY, p->y);
    maxY = std::max(maxY, p->y);
  }
  const bool exact =
      std::int64_t{maxX} - minX < 2147483648LL && std::int64_t{maxY} - minY < 2147483648LL;
  // A long run gets a tree of hulls, so that the search for the farthest
  // point skips the stretches that cannot hold it. Without it a run whose
  // every split is lopsided costs time quadratic in its length.
  const bool tree = last - first + 1 >= kTreeRun;
  if (tree) scratch.tree.build(first, static_cast<std::size_t>(last - first + 1), exact);

  // The splits of the recursive form, in its order, on an explicit stack: a
  // part of millions of points must not exhaust the call stack.
  scratch.pending.clear();
  scratch.pending.emplace_back(first, last);
  while (!scratch.pending.empty()) {
    auto [a, b] = scratch.pending.back();
    scratch.pending.pop_back();
    if (b - a < 2) continue;
    // Half the runs hold one or two candidates: they are settled in place,
    // with the same outcome as the general step below.
    if (b - a == 2 && exact) {
      // One candidate: it is the farthest, and its halves hold none.
      if (ExactChord(*a, *b).distance(a[1].x, a[1].y) < tolerance) a[1].x = kRemovedMark;
      continue;
    }
    if (b - a == 3 && exact) {
      const ExactChord chord(*a, *b);
      const double d1 = chord.distance(a[1].x, a[1].y);
      const double d2 = chord.distance(a[2].x, a[2].y);
      if (std::max(d1, d2) < tolerance) {
        a[1].x = kRemovedMark;
        a[2].x = kRemovedMark;
      } else if (d1 >= d2) {  // the first splits: the second is left between it and B
        if (ExactChord(a[1], *b).distance(a[2].x, a[2].y) < tolerance) a[2].x = kRemovedMark;
      } else {  // the second splits: the first is left between A and it
        if (ExactChord(*a, a[2]).distance(a[1].x, a[1].y) < tolerance) a[1].x = kRemovedMark;
      }
      continue;
    }
    FarthestPoint split = tree && b - a >= kTreeRange ? scratch.tree.farthest(a, b)
                                                      : farthestInRun(a, b, exact);
    if (split.distance < tolerance) {
      for (PixelPoint* p = a + 1; p < b; ++p) p->x = kRemovedMark;
    } else {
      scratch.pending.emplace_back(split.point, b);
      scratch.pending.emplace_back(a, split.point);
    }
  }
}

std::span<PixelPoint> removeRepeats(std::span<PixelPoint> points) {
  PixelPoint* end = removeRepeatsIn(points.data(), points.data() + points.size());
  return points.first(static_cast<std::size_t>(end - points.data()));
}

FarthestPoint farthestPoint(std::span<PixelPoint> run, bool exact) {
  if (run.size() < 3) return {};
  return farthestInRun(run.data(), run.data() + run.size() - 1, exact);
}

FarthestPoint farthestPointByTree(std::span<PixelPoint> run, SimplifyScratch& scratch, bool exact) {
  if (run.size() < 3) return {};
  return treeFarthestInRun(run.data(), run.data() + run.size() - 1, exact, scratch);
}

void simplify(std::span<PixelPoint> run, double tolerance, SimplifyScratch& scratch) {
  if (run.size() < 3) return;
  simplifyRun(run.data(), run.data() + run.size() - 1, tolerance, scratch);
}

}  // namespace quillmap::detail
