#include "svg/detail/Simplify.h"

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

// The distance from the segment A-B on exact integer arithmetic: with every
// coordinate difference below 2^31 the products and sums fit 64 bits, so the
// side tests and the cross product are exact.
struct ExactChord {
  ExactChord(PixelPoint from, PixelPoint to)
      : a(from), b(to), abx(std::int64_t{to.x} - from.x), aby(std::int64_t{to.y} - from.y),
        length(std::sqrt(double(abx * abx + aby * aby))) {}

  double distance(std::int32_t x, std::int32_t y) const {
    const std::int64_t apx = std::int64_t{x} - a.x;
    const std::int64_t apy = std::int64_t{y} - a.y;
    if (length == 0 || apx * abx + apy * aby < 0) {  // A and B coincide, or beyond A
      return std::sqrt(double(apx * apx + apy * apy));
    }
    const std::int64_t bpx = std::int64_t{x} - b.x;
    const std::int64_t bpy = std::int64_t{y} - b.y;
    if (bpx * abx + bpy * aby > 0) return std::sqrt(double(bpx * bpx + bpy * bpy));  // beyond B
    return double(std::llabs(abx * apy - aby * apx)) / length;
  }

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
    if (length == 0) return std::sqrt(double(maxA2));
    double d = double(maxCross) / length;
    // The ends count only where the box reaches beyond them.
    if (minDotA < 0) d = std::max(d, std::sqrt(double(maxA2)));
    if (maxDotB > 0) d = std::max(d, std::sqrt(double(maxB2)));
    return d;
  }

  PixelPoint a;
  PixelPoint b;
  std::int64_t abx;
  std::int64_t aby;
  double length;
};

// The candidates strictly between `first` and `last`; only a strictly
// greater distance replaces the best, so the earliest of equals stays.
void scanCandidates(const ExactChord& chord, PixelPoint* from, PixelPoint* to, FarthestPoint& best) {
  for (PixelPoint* p = from; p < to; ++p) {
    double d = chord.distance(p->x, p->y);
    if (d > best.distance) best = {d, p};
  }
}

constexpr std::size_t kLeafPoints = 32;
// Runs shorter than this are scanned; the box tree pays off above it.
constexpr std::ptrdiff_t kTreeRun = 4096;
constexpr std::ptrdiff_t kTreeRange = 8 * kLeafPoints;

bool isEmpty(const PixelRect& box) { return box.minX > box.maxX; }

}  // namespace

static FarthestPoint farthestInRun(PixelPoint* first, PixelPoint* last, bool exact) {
  FarthestPoint result;
  if (exact) {
    scanCandidates(ExactChord(*first, *last), first + 1, last, result);
    return result;
  }
  // Differences beyond 32 bits: the same three cases in floating point.
  const PixelPoint a = *first;
  const PixelPoint b = *last;
  const double abx = double(b.x) - a.x;
  const double aby = double(b.y) - a.y;
  const double abLength = std::sqrt(abx * abx + aby * aby);
  for (PixelPoint* p = first + 1; p < last; ++p) {
    const double apx = double(p->x) - a.x;
    const double apy = double(p->y) - a.y;
    const double bpx = double(p->x) - b.x;
    const double bpy = double(p->y) - b.y;
    double d;
    if (abLength == 0 || apx * abx + apy * aby < 0) {
      d = std::sqrt(apx * apx + apy * apy);
    } else if (bpx * abx + bpy * aby > 0) {
      d = std::sqrt(bpx * bpx + bpy * bpy);
    } else {
      d = std::fabs(abx * apy - aby * apx) / abLength;
    }
    if (d > result.distance) result = {d, p};
  }
  return result;
}

void SimplifyScratch::buildBoxTree(PixelPoint* first, std::size_t count) {
  treeBase = first;
  std::size_t leaves = (count + kLeafPoints - 1) / kLeafPoints;
  treeLeaves = 1;
  while (treeLeaves < leaves) treeLeaves *= 2;
  boxes.assign(2 * treeLeaves, PixelRect{1, 1, 0, 0});
  for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
    PixelPoint* p = first + leaf * kLeafPoints;
    PixelPoint* end = first + std::min(count, (leaf + 1) * kLeafPoints);
    PixelRect box{p->x, p->y, p->x, p->y};
    for (++p; p < end; ++p) {
      box.minX = std::min(box.minX, p->x);
      box.maxX = std::max(box.maxX, p->x);
      box.minY = std::min(box.minY, p->y);
      box.maxY = std::max(box.maxY, p->y);
    }
    boxes[treeLeaves + leaf] = box;
  }
  for (std::size_t node = treeLeaves - 1; node >= 1; --node) {
    const PixelRect& l = boxes[2 * node];
    const PixelRect& r = boxes[2 * node + 1];
    if (isEmpty(r)) {
      boxes[node] = l;
    } else if (isEmpty(l)) {
      boxes[node] = r;
    } else {
      boxes[node] = {std::min(l.minX, r.minX), std::min(l.minY, r.minY), std::max(l.maxX, r.maxX),
                      std::max(l.maxY, r.maxY)};
    }
  }
}

FarthestPoint SimplifyScratch::treeFarthestPoint(PixelPoint* first, PixelPoint* last) {
  // The boxes are searched farthest bound first. A candidate wins when it
  // is farther than the best so far, or as far and earlier: what the scan of
  // every candidate in order returns.
  const ExactChord chord(*first, *last);
  const std::size_t lo = static_cast<std::size_t>(first + 1 - treeBase);
  const std::size_t hi = static_cast<std::size_t>(last - treeBase);
  FarthestPoint best;
  auto mayWin = [&](double bound, std::size_t from) {
    if (bound != best.distance) return bound > best.distance;
    // As far as the best: only an earlier point wins.
    return best.point != nullptr && treeBase + from < best.point;
  };
  // The farthest bound first, and of equal bounds the earliest, so that a
  // tie is settled by the first of its points and the rest are pruned.
  auto byBound = [](const BoxVisit& a, const BoxVisit& b) {
    return a.bound < b.bound || (a.bound == b.bound && a.from > b.from);
  };
  visits.clear();
  auto consider = [&](std::size_t node, std::size_t from, std::size_t to) {
    if (to <= lo || from >= hi || isEmpty(boxes[node])) return;
    const double bound = chord.bound(boxes[node]);
    if (!mayWin(bound, from)) return;
    visits.push_back({bound, node, from, to});
    std::push_heap(visits.begin(), visits.end(), byBound);
  };
  consider(1, 0, treeLeaves * kLeafPoints);
  while (!visits.empty()) {
    std::pop_heap(visits.begin(), visits.end(), byBound);
    const BoxVisit v = visits.back();
    visits.pop_back();
    if (v.bound < best.distance) break;  // nothing left can win
    if (!mayWin(v.bound, v.from)) continue;
    if (v.node >= treeLeaves) {
      PixelPoint* end = treeBase + std::min(v.to, hi);
      for (PixelPoint* p = treeBase + std::max(v.from, lo); p < end; ++p) {
        const double d = chord.distance(p->x, p->y);
        if (d > best.distance || (best.point != nullptr && d == best.distance && p < best.point)) {
          best = {d, p};
        }
      }
      continue;
    }
    const std::size_t mid = v.from + (v.to - v.from) / 2;
    consider(2 * v.node, v.from, mid);
    consider(2 * v.node + 1, mid, v.to);
  }
  return best;
}

static FarthestPoint boxFarthestInRun(PixelPoint* first, PixelPoint* last, SimplifyScratch& scratch) {
  scratch.buildBoxTree(first, static_cast<std::size_t>(last - first + 1));
  return scratch.treeFarthestPoint(first, last);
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
  // A long run gets a tree of bounding boxes, so that the search for the
  // farthest point skips the stretches that cannot hold it. Without it a
  // run whose every split is lopsided costs time quadratic in its length.
  const bool tree = exact && last - first + 1 >= kTreeRun;
  if (tree) scratch.buildBoxTree(first, static_cast<std::size_t>(last - first + 1));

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
    FarthestPoint split = tree && b - a >= kTreeRange ? scratch.treeFarthestPoint(a, b)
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

FarthestPoint farthestPointByBoxes(std::span<PixelPoint> run, SimplifyScratch& scratch) {
  if (run.size() < 3) return {};
  return boxFarthestInRun(run.data(), run.data() + run.size() - 1, scratch);
}

void simplify(std::span<PixelPoint> run, double tolerance, SimplifyScratch& scratch) {
  if (run.size() < 3) return;
  simplifyRun(run.data(), run.data() + run.size() - 1, tolerance, scratch);
}

}  // namespace quillmap::detail
