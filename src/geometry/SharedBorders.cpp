/*
 * Finds the points where borders shared by several parts meet or part, and simplifies lines arc by
 * arc between such points, so that a border comes out the same in each part that has it.
 * BorderSearch gathers the parts, and its junctions() sorts all vertices by hash to compare the
 * neighbours of equal points. JunctionSet holds the resulting points in a hash table, and
 * markEach() writes one flag a point, the form in which simplifyByArcs() takes them. Parts have to
 * be added before junctions() is called, which only reads them.
 */
#include "geometry/SharedBorders.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "algo/RadixSort.h"
#include "geometry/Simplify.h"
#include "platform/ParallelRanges.h"

namespace quillmap {

namespace {

constexpr std::uint32_t kNone = 0xffffffffu;

// -0 and 0 are one coordinate.
Point normal(Point p) { return {p.x + 0.0, p.y + 0.0}; }

// Each step can be undone, so different inputs stay different. The shifts and products carry every
// bit into both halves: JunctionSet takes the low bits, the sort in junctions() the high ones.
std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// Equal points must hash alike, so the bits are taken after normal(): -0 and 0 compare equal but
// differ in their sign bit. Mixing y first keeps (a, b) and (b, a) apart.
std::uint64_t hashOf(Point p) {
  const Point q = normal(p);
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::memcpy(&x, &q.x, sizeof x);
  std::memcpy(&y, &q.y, sizeof y);
  return mix(x ^ mix(y + 0x9e3779b97f4a7c15ULL));
}

// A table of at least 4/3 slots a key, a power of two.
std::size_t slotsFor(std::size_t keys) {
  // 24 keys give 24 + 8 + 1 = 33, so 64 slots; no keys give 16. A slot is always left free, which
  // is what ends a probe.
  return std::bit_ceil(std::max<std::size_t>(keys + keys / 3 + 1, 16));
}

bool lessPoint(Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }
bool lessPixel(PixelPoint a, PixelPoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

}  // namespace

// Open addressing with linear probing. Sized for twice the junctions, the table stays less than
// half full and probes stay short. A junction given twice is stored and counted once.
JunctionSet::JunctionSet(const std::vector<Point>& junctions) {
  const std::size_t slots = slotsFor(2 * junctions.size());
  slots_.resize(slots);
  // A slot's use is kept apart from its point, since any point, (0, 0) too, may be a real
  // junction.
  used_.assign(slots, 0);
  mask_ = slots - 1;
  for (const Point p : junctions) {
    std::size_t h = static_cast<std::size_t>(hashOf(p) & mask_);
    bool found = false;
    while (used_[h] != 0) {
      if (slots_[h] == p) {
        found = true;
        break;
      }
      h = (h + 1) & mask_;
    }
    if (found) continue;
    used_[h] = 1;
    slots_[h] = normal(p);
    ++count_;
  }
}

bool JunctionSet::contains(Point p) const {
  if (count_ == 0) return false;
  // The first free slot proves the point absent, because insertion would have taken it; this holds
  // as long as no slot is ever freed.
  for (std::size_t h = static_cast<std::size_t>(hashOf(p) & mask_); used_[h] != 0; h = (h + 1) & mask_) {
    if (slots_[h] == p) return true;
  }
  return false;
}

void JunctionSet::markEach(std::span<const Point> points, std::uint8_t* out) const {
  const std::size_t n = points.size();
  if (count_ == 0) {
    std::fill(out, out + n, std::uint8_t{0});
    return;
  }
  constexpr std::size_t kAhead = 8;
  auto fetch = [&](Point p) {
    const std::size_t h = static_cast<std::size_t>(hashOf(p) & mask_);
    __builtin_prefetch(&used_[h]);
    __builtin_prefetch(&slots_[h]);
  };
  // The first eight are asked for here, and step i of the loop then asks for point i + 8, so each
  // point is fetched once, ahead of its lookup. `out` needs room for one byte a point.
  for (std::size_t i = 0; i < std::min(n, kAhead); ++i) fetch(points[i]);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) fetch(points[i + kAhead]);
    out[i] = contains(points[i]) ? 1 : 0;
  }
}

void BorderSearch::clear() {
  points_.clear();
  partOf_.clear();
  starts_.clear();
  rings_.clear();
}

void BorderSearch::reserve(std::size_t vertices) {
  points_.reserve(vertices);
  partOf_.reserve(vertices);
}

// Stores the part without repeats and, for a ring, without its closing point: A A B C A becomes A
// B C. Neighbours by index are then different points, which the comparison in junctions() rests
// on. A part without points leaves no entry.
void BorderSearch::addPart(std::span<const Point> part, bool ring) {
  const std::size_t start = points_.size();
  for (const Point p : part) {
    // Compared only within this part: a part that begins where the last one ended keeps its first
    // point.
    if (points_.size() > start && points_.back() == p) continue;
    points_.push_back(p);
  }
  if (ring && points_.size() - start > 1 && points_.back() == points_[start]) points_.pop_back();
  if (points_.size() == start) return;
  partOf_.resize(points_.size(), static_cast<std::uint32_t>(starts_.size()));
  starts_.push_back(static_cast<std::uint32_t>(start));
  rings_.push_back(ring ? 1 : 0);
}

// Both offsets are taken before the vector they measure grows. After 5 points in 2 parts, the
// other's part 0 becomes part 2, starting at 5. `other` must be a different object, as it is read
// while this one grows.
void BorderSearch::append(const BorderSearch& other) {
  const auto offset = static_cast<std::uint32_t>(points_.size());
  points_.insert(points_.end(), other.points_.begin(), other.points_.end());
  const auto partOffset = static_cast<std::uint32_t>(starts_.size());
  for (const std::uint32_t part : other.partOf_) partOf_.push_back(part + partOffset);
  for (const std::uint32_t start : other.starts_) starts_.push_back(start + offset);
  rings_.insert(rings_.end(), other.rings_.begin(), other.rings_.end());
}

// A junction is a point that several parts share and at which the neighbours differ. The result
// may hold a point twice, as when two equal rings each add their lowest point at the end;
// JunctionSet drops the repeat.
std::vector<Point> BorderSearch::junctions(unsigned asked) const {
  const unsigned threads = std::max(1u, asked);
  const std::size_t n = points_.size();
  if (n > kMostVertices) throw std::bad_alloc();
  std::vector<Point> found;
  if (n == 0) return found;
  const std::size_t parts = starts_.size();
  auto partEnd = [&](std::uint32_t part) {
    return part + 1 < parts ? starts_[part + 1] : static_cast<std::uint32_t>(n);
  };
  // A vertex's neighbours; kNone beyond a line's end.
  struct Sides {
    std::uint32_t before;
    std::uint32_t after;
  };
  // Within a part, the neighbours are beside the vertex: the part's table
  // is looked at only at its ends.
  auto sidesOf = [&](std::uint32_t i) {
    const std::uint32_t part = partOf_[i];
    const bool first = i == 0 || partOf_[i - 1] != part;
    const bool last = i + 1 == n || partOf_[i + 1] != part;
    if (!first && !last) return Sides{i - 1, i + 1};
    const bool ring = rings_[part] != 0;
    // In a ring stored at 4 to 6, vertex 4 has 6 before it and 5 after it.
    const std::uint32_t before = !first ? i - 1 : ring ? partEnd(part) - 1 : kNone;
    const std::uint32_t after = !last ? i + 1 : ring ? starts_[part] : kNone;
    return Sides{before, after};
  };
  auto same = [&](std::uint32_t a, std::uint32_t b) {
    return a == kNone || b == kNone ? a == b : points_[a] == points_[b];
  };
  // Either direction counts as the same, since parts on two sides of a border often run along it
  // in opposite ways.
  auto sameSides = [&](Sides a, Sides b) {
    return (same(a.before, b.before) && same(a.after, b.after)) ||
           (same(a.before, b.after) && same(a.after, b.before));
  };

  // Equal points have equal hashes: sorted by the top half of its hash,
  // each vertex lies beside its equals, and each run of equal hashes is
  // then looked at on its own. An item is the half hash above the vertex's
  // index; a run whose points are not all equal (two points of one half
  // hash) is sorted by its points in a copy. 1 in a part's state: it
  // shares a vertex with another part; 2: it has a junction.
  platform::FilledVector<std::uint64_t> items(n);
  platform::forEachRange(threads, n, algo::kSortedPerThread, [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) items[i] = (hashOf(points_[i]) & ~std::uint64_t{0xffffffff}) | i;
  });
  algo::parallelRadixSort(items, [](std::uint64_t item) { return item >> 32; }, threads, algo::kSortedPerThread);
  std::vector<std::atomic<std::uint8_t>> partState(parts);
  for (std::atomic<std::uint8_t>& state : partState) state.store(0, std::memory_order_relaxed);
  const std::size_t ranges = platform::rangeCount(threads, n, algo::kSortedPerThread);
  std::vector<std::vector<Point>> rangeFound(ranges);
  auto indexOf = [](std::uint64_t item) { return static_cast<std::uint32_t>(item); };
  auto keyOf = [](std::uint64_t item) { return item >> 32; };
  // One group of equal points, given by their indices.
  auto group = [&](const std::uint64_t* first, const std::uint64_t* last, std::vector<Point>& into) {
    // Comparing each vertex with the first is enough: if all have its two neighbours, they have
    // each other's.
    if (last - first < 2) return;
    const std::uint32_t head = indexOf(*first);
    const Sides reference = sidesOf(head);
    bool several = false;
    bool differ = false;
    for (const std::uint64_t* it = first + 1; it != last; ++it) {
      const std::uint32_t i = indexOf(*it);
      several = several || partOf_[i] != partOf_[head];
      differ = differ || !sameSides(reference, sidesOf(i));
    }
    // A part that only touches itself makes no junction.
    if (!several) return;
    const std::uint8_t state = differ ? 3 : 1;
    for (const std::uint64_t* it = first; it != last; ++it) {
      // Threads may reach one part through different points, hence the atomic; bits are only
      // added, so their order does not matter.
      partState[partOf_[indexOf(*it)]].fetch_or(state, std::memory_order_relaxed);
    }
    if (differ) into.push_back(points_[head]);
  };
  auto bitsOf = [&](std::uint64_t item) {
    const Point q = normal(points_[indexOf(item)]);
    return std::pair{algo::orderedBits(q.x), algo::orderedBits(q.y)};
  };
  platform::forEachRange(threads, n, algo::kSortedPerThread, [&](std::size_t range, std::size_t from, std::size_t to) {
    std::vector<Point>& into = rangeFound[range];
    std::vector<std::uint64_t> mixed;
    std::size_t i = from;
    // A run that began in the range before is that range's.
    while (i < to && i > 0 && keyOf(items[i - 1]) == keyOf(items[i])) ++i;
    // The points beside a vertex are far from its equals: asked for well
    // before they are read, their cache misses overlap.
    constexpr std::size_t kAhead = 24;
    std::size_t fetched = i;
    while (i < to) {
      for (const std::size_t ahead = std::min(n, i + kAhead); fetched < ahead; ++fetched) {
        const std::uint32_t k = indexOf(items[fetched]);
        __builtin_prefetch(&partOf_[k]);
        __builtin_prefetch(&points_[k > 0 ? k - 1 : k]);
        __builtin_prefetch(&points_[k + 1 < n ? k + 1 : k]);
      }
      // A run is followed past `to`: with keys 5 5 | 5 7, the first range takes all three 5s and
      // the second starts at 7.
      std::size_t end = i + 1;
      while (end < n && keyOf(items[end]) == keyOf(items[i])) ++end;
      const Point head = points_[indexOf(items[i])];
      bool equal = true;
      for (std::size_t k = i + 1; k < end && equal; ++k) equal = points_[indexOf(items[k])] == head;
      if (equal) {
        group(&items[i], &items[0] + end, into);
      } else {
        mixed.assign(&items[i], &items[0] + end);
        std::stable_sort(mixed.begin(), mixed.end(), [&](std::uint64_t a, std::uint64_t b) { return bitsOf(a) < bitsOf(b); });
        std::size_t g = 0;
        while (g < mixed.size()) {
          std::size_t h = g + 1;
          const Point p = points_[indexOf(mixed[g])];
          while (h < mixed.size() && points_[indexOf(mixed[h])] == p) ++h;
          group(mixed.data() + g, mixed.data() + h, into);
          g = h;
        }
      }
      i = end;
    }
  });
  for (const std::vector<Point>& more : rangeFound) found.insert(found.end(), more.begin(), more.end());
  for (std::uint32_t part = 0; part < parts; ++part) {
    // Shared, yet without a junction, like an island equal to a hole. Its lowest point is added so
    // that both copies are cut at one place, wherever each begins.
    if (partState[part].load(std::memory_order_relaxed) != 1) continue;
    const Point* first = points_.data() + starts_[part];
    const Point* end = points_.data() + partEnd(part);
    found.push_back(*std::min_element(first, end, lessPoint));
  }
  return found;
}

void simplifyByArcs(std::span<const PixelPoint> points, std::span<const std::uint8_t> junction, bool ring,
                    SimplifyMethod method, double tolerance, detail::ArcScratch& scratch,
                    std::vector<PixelPoint>& out) {
  out.clear();
  std::size_t n = points.size();
  if (n == 0) return;
  // A ring's points once round, from its first junction.
  if (ring && n > 1 && points[n - 1] == points[0]) --n;
  std::size_t start = 0;
  if (ring) {
    while (start < n && junction[start] == 0) ++start;
    if (start == n) start = 0;
  }
  // A ring's walk ends on its start again. With A B C D and junctions B and D it visits B C D A B,
  // giving the arcs B C D and D A B.
  const std::size_t length = ring ? n + 1 : n;
  auto at = [&](std::size_t k) { return points[(start + k) % n]; };
  auto isEnd = [&](std::size_t k) { return k + 1 == length || junction[(start + k) % n] != 0; };

  std::vector<PixelPoint>& arc = scratch.arc;
  std::size_t from = 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (!isEnd(k)) continue;
    arc.clear();
    for (std::size_t j = from; j <= k; ++j) arc.push_back(at(j));
    from = k;
    const std::span<PixelPoint> run = detail::removeRepeats(arc);
    const std::size_t m = run.size();
    // Each arc is simplified from its lesser end, so two parts that run along it in opposite ways
    // get the same result. A closed arc has equal ends, so the points next to them decide.
    bool reversed = lessPixel(run[m - 1], run[0]);
    if (m > 2 && run[m - 1] == run[0]) reversed = lessPixel(run[m - 2], run[1]);
    if (reversed) std::reverse(run.begin(), run.end());
    detail::simplifyRun(run, method, tolerance, scratch.run);
    if (reversed) std::reverse(run.begin(), run.end());
    for (const PixelPoint p : run) {
      if (p.x == detail::kRemovedMark) continue;
      // An arc begins with the point that ended the one before.
      if (!out.empty() && out.back() == p) continue;
      out.push_back(p);
    }
  }
  // A ring shrunk to one pixel still gives two points; a line of one point has no arc and leaves
  // `out` empty.
  if (out.size() == 1) out.push_back(out.front());
}

}  // namespace quillmap
