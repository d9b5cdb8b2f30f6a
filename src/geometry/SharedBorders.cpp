#include "geometry/SharedBorders.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "geometry/Simplify.h"
#include "platform/ParallelRanges.h"

namespace quillmap {

namespace {

constexpr std::uint32_t kNone = 0xffffffffu;

// -0 and 0 are one coordinate.
Point normal(Point p) { return {p.x + 0.0, p.y + 0.0}; }

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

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
  return std::bit_ceil(std::max<std::size_t>(keys + keys / 3 + 1, 16));
}

bool lessPoint(Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }
bool lessPixel(PixelPoint a, PixelPoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; }

}  // namespace

JunctionSet::JunctionSet(const std::vector<Point>& junctions) {
  const std::size_t slots = slotsFor(2 * junctions.size());
  slots_.resize(slots);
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
  for (std::size_t h = static_cast<std::size_t>(hashOf(p) & mask_); used_[h] != 0; h = (h + 1) & mask_) {
    if (slots_[h] == p) return true;
  }
  return false;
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

void BorderSearch::addPart(std::span<const Point> part, bool ring) {
  const std::size_t start = points_.size();
  for (const Point p : part) {
    if (points_.size() > start && points_.back() == p) continue;
    points_.push_back(p);
  }
  if (ring && points_.size() - start > 1 && points_.back() == points_[start]) points_.pop_back();
  if (points_.size() == start) return;
  partOf_.resize(points_.size(), static_cast<std::uint32_t>(starts_.size()));
  starts_.push_back(static_cast<std::uint32_t>(start));
  rings_.push_back(ring ? 1 : 0);
}

void BorderSearch::append(const BorderSearch& other) {
  const auto offset = static_cast<std::uint32_t>(points_.size());
  points_.insert(points_.end(), other.points_.begin(), other.points_.end());
  const auto partOffset = static_cast<std::uint32_t>(starts_.size());
  for (const std::uint32_t part : other.partOf_) partOf_.push_back(part + partOffset);
  for (const std::uint32_t start : other.starts_) starts_.push_back(start + offset);
  rings_.insert(rings_.end(), other.rings_.begin(), other.rings_.end());
}

std::vector<Point> BorderSearch::junctions(unsigned threads) const {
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
    const std::uint32_t before = !first ? i - 1 : ring ? partEnd(part) - 1 : kNone;
    const std::uint32_t after = !last ? i + 1 : ring ? starts_[part] : kNone;
    return Sides{before, after};
  };
  auto same = [&](std::uint32_t a, std::uint32_t b) {
    return a == kNone || b == kNone ? a == b : points_[a] == points_[b];
  };
  auto sameSides = [&](Sides a, Sides b) {
    return (same(a.before, b.before) && same(a.after, b.after)) ||
           (same(a.before, b.after) && same(a.after, b.before));
  };

  // The points go to shards by their hash, each shard a table of its own
  // on a thread of its own; equal points, in one shard, are chained through
  // `earlier` from the table's entry. 1 in a part's state: it shares a
  // vertex with another part; 2: it has a junction.
  const std::size_t shards = std::min<std::size_t>(std::max(1u, threads), 255);
  std::vector<std::uint32_t> earlier(n, kNone);
  std::vector<std::atomic<std::uint8_t>> partState(parts);
  for (std::atomic<std::uint8_t>& state : partState) state.store(0, std::memory_order_relaxed);
  std::vector<std::vector<Point>> shardFound(shards);
  // Each point's shard, and the points of each shard, counted range by
  // range: every thread then reads only its own points.
  std::vector<std::uint8_t> shardOf(n);
  std::vector<std::vector<std::size_t>> counted(shards);
  platform::forEachRange(static_cast<unsigned>(shards), n, 1 << 16, [&](std::size_t range, std::size_t from, std::size_t to) {
    std::vector<std::size_t>& count = counted[range];
    count.assign(shards, 0);
    for (std::size_t i = from; i < to; ++i) {
      const auto shard = static_cast<std::uint8_t>((hashOf(points_[i]) >> 40) % shards);
      shardOf[i] = shard;
      ++count[shard];
    }
  });
  platform::forEachRange(static_cast<unsigned>(shards), shards, 1, [&](std::size_t, std::size_t from, std::size_t to) {
    for (std::size_t shard = from; shard < to; ++shard) {
      std::size_t count = 0;
      for (const std::vector<std::size_t>& c : counted) count += c.empty() ? 0 : c[shard];
      const std::size_t slots = slotsFor(count);
      const std::size_t mask = slots - 1;
      std::vector<std::uint32_t> table(slots, kNone);
      for (std::size_t i = 0; i < n; ++i) {
        if (shardOf[i] != shard) continue;
        const Point p = points_[i];
        std::size_t h = static_cast<std::size_t>(hashOf(p) & mask);
        while (table[h] != kNone && !(points_[table[h]] == p)) h = (h + 1) & mask;
        earlier[i] = table[h];
        table[h] = static_cast<std::uint32_t>(i);
      }
      for (std::size_t h = 0; h < slots; ++h) {
        const std::uint32_t last = table[h];
        if (last == kNone || earlier[last] == kNone) continue;
        const Sides reference = sidesOf(last);
        bool several = false;
        bool differ = false;
        for (std::uint32_t i = earlier[last]; i != kNone; i = earlier[i]) {
          several = several || partOf_[i] != partOf_[last];
          differ = differ || !sameSides(reference, sidesOf(i));
        }
        if (!several) continue;
        const std::uint8_t state = differ ? 3 : 1;
        for (std::uint32_t i = last; i != kNone; i = earlier[i]) {
          partState[partOf_[i]].fetch_or(state, std::memory_order_relaxed);
        }
        if (differ) shardFound[shard].push_back(points_[last]);
      }
    }
  });
  for (const std::vector<Point>& more : shardFound) found.insert(found.end(), more.begin(), more.end());
  for (std::uint32_t part = 0; part < parts; ++part) {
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
    bool reversed = lessPixel(run[m - 1], run[0]);
    if (m > 2 && run[m - 1] == run[0]) reversed = lessPixel(run[m - 2], run[1]);
    if (reversed) std::reverse(run.begin(), run.end());
    detail::simplifyRun(run, method, tolerance, scratch.run);
    if (reversed) std::reverse(run.begin(), run.end());
    for (const PixelPoint p : run) {
      if (p.x == detail::kRemovedMark) continue;
      if (!out.empty() && out.back() == p) continue;
      out.push_back(p);
    }
  }
  if (out.size() == 1) out.push_back(out.front());
}

}  // namespace quillmap
