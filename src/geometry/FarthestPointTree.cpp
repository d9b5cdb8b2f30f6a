#include "geometry/FarthestPointTree.h"

#include <algorithm>
#include <cmath>

namespace quillmap {

namespace {

// Leaves are scanned; nodes of eight leaves and up get a hull of at most
// kHullCap corners (a larger hull is left out and its box bounds the node),
// which keeps the tree within a few words a point for any shape.
constexpr std::size_t kLeafPoints = 32;
constexpr std::size_t kHullCap = 4096;

bool isEmpty(const PixelRect& box) { return box.minX > box.maxX; }

PixelRect unite(const PixelRect& l, const PixelRect& r) {
  if (isEmpty(r)) return l;
  if (isEmpty(l)) return r;
  return {std::min(l.minX, r.minX), std::min(l.minY, r.minY), std::max(l.maxX, r.maxX),
          std::max(l.maxY, r.maxY)};
}

// An unsigned 128-bit product, in 32-bit halves so that it builds for 32-bit
// targets too.
struct Wide {
  std::uint64_t hi;
  std::uint64_t lo;
  friend bool operator<(const Wide& l, const Wide& r) {
    return l.hi != r.hi ? l.hi < r.hi : l.lo < r.lo;
  }
};

Wide multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLo = a & 0xffffffffu, aHi = a >> 32;
  const std::uint64_t bLo = b & 0xffffffffu, bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xffffffffu)};
}

// The largest k with k * lengthSquared < cross^2, capped at INT64_MAX; -1 for
// a cross of 0. On the perpendicular through an end of the chord, a point's
// squared distance from that end is cross^2 / lengthSquared, so a lattice
// point strictly beyond the end and inside a hull that crosses that line is
// no farther from the end than this, or than a hull corner beyond the end.
std::int64_t squaredBelow(std::int64_t cross, std::int64_t lengthSquared) {
  if (cross == 0) return -1;
  const auto c = static_cast<std::uint64_t>(cross);
  const auto l = static_cast<std::uint64_t>(lengthSquared);
  const Wide square = multiply(c, c);
  const double estimate = double(cross) * double(cross) / double(lengthSquared);
  if (estimate >= 9.2e18) return INT64_MAX;
  auto k = static_cast<std::uint64_t>(estimate);
  // The estimate is within a few parts in 2^52; step to the exact answer.
  auto below = [&](std::uint64_t q) { return multiply(q, l) < square; };
  if (below(k)) {
    std::uint64_t step = 1;
    while (below(k + step)) k += step, step *= 2;
    while (step > 1) {
      step /= 2;
      if (below(k + step)) k += step;
    }
  } else {
    // below(0) holds, as cross^2 > 0: step down to a k that is below.
    std::uint64_t step = 1;
    while (k >= step && !below(k - step)) step *= 2;
    std::uint64_t low = k >= step ? k - step : 0;
    std::uint64_t high = k;
    while (high - low > 1) {
      const std::uint64_t mid = low + (high - low) / 2;
      (below(mid) ? low : high) = mid;
    }
    k = low;
  }
  return static_cast<std::int64_t>(std::min<std::uint64_t>(k, INT64_MAX));
}

// Whether l1 * l2 > r1 * r2, for factors below 2^33 in magnitude.
bool productGreater(std::int64_t l1, std::int64_t l2, std::int64_t r1, std::int64_t r2) {
  auto sign = [](std::int64_t v) { return (v > 0) - (v < 0); };
  const int left = sign(l1) * sign(l2);
  const int right = sign(r1) * sign(r2);
  if (left != right || left == 0) return left > right;
  const Wide l = multiply(static_cast<std::uint64_t>(std::llabs(l1)), static_cast<std::uint64_t>(std::llabs(l2)));
  const Wide r = multiply(static_cast<std::uint64_t>(std::llabs(r1)), static_cast<std::uint64_t>(std::llabs(r2)));
  return left > 0 ? r < l : l < r;
}

bool byPosition(const PixelPoint& l, const PixelPoint& r) {
  return l.x != r.x ? l.x < r.x : l.y < r.y;
}

}  // namespace

void FarthestPointTree::build(PixelPoint* first, std::size_t count, bool exact) {
  base_ = first;
  exact_ = exact;
  count_ = count;
  const std::size_t leaves = (count + kLeafPoints - 1) / kLeafPoints;
  treeLeaves_ = 1;
  while (treeLeaves_ < leaves) treeLeaves_ *= 2;
  nodes_.assign(2 * treeLeaves_, Node{});
  hull_.clear();
  for (std::size_t leaf = 0; leaf < leaves; ++leaf) {
    const PixelPoint* p = first + leaf * kLeafPoints;
    const PixelPoint* end = first + std::min(count, (leaf + 1) * kLeafPoints);
    PixelRect box{p->x, p->y, p->x, p->y};
    for (++p; p < end; ++p) {
      box.minX = std::min(box.minX, p->x);
      box.maxX = std::max(box.maxX, p->x);
      box.minY = std::min(box.minY, p->y);
      box.maxY = std::max(box.maxY, p->y);
    }
    nodes_[treeLeaves_ + leaf].box = box;
  }
  for (std::size_t node = treeLeaves_ - 1; node >= 1; --node) {
    nodes_[node].box = unite(nodes_[2 * node].box, nodes_[2 * node + 1].box);
    if (!isEmpty(nodes_[node].box)) buildHull(node);
  }
}

void FarthestPointTree::buildHull(std::size_t node) {
  // Hulls are kept every other level from nodes of eight leaves up: half
  // the memory, and a node between is bounded by its parent's hull.
  std::size_t depth = 0;  // levels above the leaves
  for (std::size_t n = node; n < treeLeaves_; n *= 2) ++depth;
  if (depth < 3 || depth % 2 == 0) return;
  // The candidates, sorted by position without repeats: the points of
  // eight leaves, or the corners of the four hulls two levels down.
  merged_.clear();
  auto position = [&](std::uint32_t i) { return base_[i]; };
  auto less = [&](std::uint32_t l, std::uint32_t r) { return byPosition(position(l), position(r)); };
  if (depth == 3) {
    const std::size_t span = kLeafPoints << depth;
    const std::size_t from = (node - (treeLeaves_ >> depth)) * span;
    const std::size_t to = std::min(count_, from + span);
    for (std::size_t i = from; i < to; ++i) merged_.push_back(static_cast<std::uint32_t>(i));
  } else {
    for (std::size_t below = 4 * node; below < 4 * node + 4; ++below) {
      const Node& n = nodes_[below];
      if (isEmpty(n.box)) continue;
      if (n.hullSize == kNoHull) return;
      const auto begin = hull_.begin() + static_cast<std::ptrdiff_t>(n.hullBegin);
      merged_.insert(merged_.end(), begin, begin + static_cast<std::ptrdiff_t>(n.hullSize));
    }
  }
  std::sort(merged_.begin(), merged_.end(), less);
  merged_.erase(std::unique(merged_.begin(), merged_.end(),
                            [&](std::uint32_t l, std::uint32_t r) { return position(l) == position(r); }),
                merged_.end());

  // Andrew's monotone chain; collinear points are not corners.
  auto turnsLeft = [&](std::uint32_t o, std::uint32_t a, std::uint32_t b) {
    const PixelPoint po = position(o), pa = position(a), pb = position(b);
    const std::int64_t ax = std::int64_t{pa.x} - po.x, ay = std::int64_t{pa.y} - po.y;
    const std::int64_t bx = std::int64_t{pb.x} - po.x, by = std::int64_t{pb.y} - po.y;
    // Differences past 32 bits make products past 64.
    if (!exact_) return productGreater(ax, by, ay, bx);
    return ax * by - ay * bx > 0;
  };
  chain_.clear();
  if (merged_.size() <= 2) {
    chain_ = merged_;
  } else {
    for (int pass = 0; pass < 2; ++pass) {
      const std::size_t start = chain_.size();
      for (std::size_t k = 0; k < merged_.size(); ++k) {
        const std::uint32_t p = pass == 0 ? merged_[k] : merged_[merged_.size() - 1 - k];
        while (chain_.size() >= start + 2 && !turnsLeft(chain_[chain_.size() - 2], chain_.back(), p)) {
          chain_.pop_back();
        }
        chain_.push_back(p);
      }
      chain_.pop_back();  // each chain's last point starts the other
    }
    std::sort(chain_.begin(), chain_.end(), less);
  }
  if (chain_.size() > kHullCap) return;
  nodes_[node].hullBegin = static_cast<std::uint32_t>(hull_.size());
  nodes_[node].hullSize = static_cast<std::uint32_t>(chain_.size());
  hull_.insert(hull_.end(), chain_.begin(), chain_.end());
}

double FarthestPointTree::hullBound(const ExactChord& chord, const Node& node) const {
  // Each of distance()'s three forms is bounded apart, in its own integer,
  // so that the bound is one of the values distance() can return and a tie
  // stays a tie: the cross product is largest at a corner; a point beyond an
  // end lies in the part of the hull beyond it, whose corners are hull
  // corners beyond the end and points on the end's perpendicular.
  const std::uint32_t* corner = hull_.data() + node.hullBegin;
  std::int64_t maxCross = 0, maxA2 = -1, maxB2 = -1;
  bool notBeyondA = false, notBeyondB = false;
  for (std::uint32_t k = 0; k < node.hullSize; ++k) {
    const PixelPoint p = base_[corner[k]];
    const std::int64_t apx = std::int64_t{p.x} - chord.a.x;
    const std::int64_t apy = std::int64_t{p.y} - chord.a.y;
    const std::int64_t a2 = apx * apx + apy * apy;
    if (chord.lengthSquared == 0) {
      maxA2 = std::max(maxA2, a2);
      continue;
    }
    const std::int64_t bpx = std::int64_t{p.x} - chord.b.x;
    const std::int64_t bpy = std::int64_t{p.y} - chord.b.y;
    maxCross = std::max<std::int64_t>(maxCross, std::llabs(chord.abx * apy - chord.aby * apx));
    if (apx * chord.abx + apy * chord.aby < 0) {
      maxA2 = std::max(maxA2, a2);
    } else {
      notBeyondA = true;
    }
    if (bpx * chord.abx + bpy * chord.aby > 0) {
      maxB2 = std::max(maxB2, bpx * bpx + bpy * bpy);
    } else {
      notBeyondB = true;
    }
  }
  if (chord.lengthSquared == 0) return chord.endForm(maxA2);
  double bound = 0;
  if (notBeyondA && notBeyondB) bound = chord.lineForm(maxCross);
  for (auto [beyond, notBeyond] : {std::pair{maxA2, notBeyondA}, std::pair{maxB2, notBeyondB}}) {
    if (beyond < 0) continue;  // no corner beyond this end: no point either
    if (notBeyond) beyond = std::max(beyond, squaredBelow(maxCross, chord.lengthSquared));
    bound = std::max(bound, chord.endForm(beyond));
  }
  return bound;
}

double FarthestPointTree::hullBound(const WideChord& chord, const Node& node) const {
  // The true distance is convex: no point of the hull is farther than its
  // farthest corner.
  const std::uint32_t* corner = hull_.data() + node.hullBegin;
  double bound = 0;
  for (std::uint32_t k = 0; k < node.hullSize; ++k) {
    const PixelPoint p = base_[corner[k]];
    bound = std::max(bound, chord.distance(p.x, p.y));
  }
  return bound + WideChord::kMargin;
}

ChordFarthest FarthestPointTree::farthest(PixelPoint* first, PixelPoint* last) {
  if (exact_) return search(ExactChord(*first, *last), first, last);
  return search(WideChord(*first, *last), first, last);
}

template <class Chord>
ChordFarthest FarthestPointTree::search(const Chord& chord, PixelPoint* first, PixelPoint* last) {
  // The nodes are searched farthest bound first. A candidate wins when it
  // is farther than the best so far, or as far and earlier: what the scan of
  // every candidate in order returns. Every bound is at least the distance
  // of each point below it, so a node is passed over only when none of its
  // points could win.
  const std::size_t lo = static_cast<std::size_t>(first + 1 - base_);
  const std::size_t hi = static_cast<std::size_t>(last - base_);
  ChordFarthest best;
  auto mayWin = [&](double bound, std::size_t from) {
    if (bound != best.distance) return bound > best.distance;
    // As far as the best: only an earlier point wins.
    return best.point != nullptr && base_ + from < best.point;
  };
  // The farthest bound first, and of equal bounds the earliest, so that a
  // tie is settled by the first of its points and the rest are pruned.
  auto byBound = [](const Visit& a, const Visit& b) {
    return a.bound < b.bound || (a.bound == b.bound && a.from > b.from);
  };
  visits_.clear();
  auto consider = [&](std::size_t node, std::size_t from, std::size_t to, double parentBound) {
    const Node& n = nodes_[node];
    if (to <= lo || from >= hi || isEmpty(n.box)) return;
    // The box first: it is cheap, and often enough to pass a node over.
    double bound = std::min(parentBound, chord.bound(n.box));
    if (!mayWin(bound, from)) return;
    if (n.hullSize != kNoHull) {
      bound = std::min(bound, hullBound(chord, n));
      if (!mayWin(bound, from)) return;
    }
    visits_.push_back({bound, node, from, to});
    std::push_heap(visits_.begin(), visits_.end(), byBound);
  };
  consider(1, 0, treeLeaves_ * kLeafPoints, INFINITY);
  while (!visits_.empty()) {
    std::pop_heap(visits_.begin(), visits_.end(), byBound);
    const Visit v = visits_.back();
    visits_.pop_back();
    if (v.bound < best.distance) break;  // nothing left can win
    if (!mayWin(v.bound, v.from)) continue;
    if (v.node >= treeLeaves_) {
      PixelPoint* end = base_ + std::min(v.to, hi);
      for (PixelPoint* p = base_ + std::max(v.from, lo); p < end; ++p) {
        const double d = chord.distance(p->x, p->y);
        if (d > best.distance || (best.point != nullptr && d == best.distance && p < best.point)) {
          best = {d, p};
        }
      }
      continue;
    }
    const std::size_t mid = v.from + (v.to - v.from) / 2;
    consider(2 * v.node, v.from, mid, v.bound);
    consider(2 * v.node + 1, mid, v.to, v.bound);
  }
  return best;
}

}  // namespace quillmap
