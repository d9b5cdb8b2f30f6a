#include "svg/PathDataBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "svg/BlockWriter.h"
#include "text/DecimalText.h"
#include "text/NumberText.h"

namespace quillmap {

namespace {

constexpr std::size_t kInitialPoints = 1024;

PixelPoint loadPixel(const ViewTransform& view, const std::uint8_t* p) {
  return view.toPixel(loadDouble(p), loadDouble(p + 8));
}

}  // namespace

VertexBuffer::VertexBuffer() : storage_(new PixelPoint[kInitialPoints]) {
  begin = storage_.get();
  end = begin;
  limit = begin + kInitialPoints;
}

void VertexBuffer::grow(std::size_t n) {
  std::size_t used = size();
  std::size_t capacity = this->capacity();
  if (capacity - used >= n) return;
  while (capacity - used < n) capacity *= 2;
  std::unique_ptr<PixelPoint[]> larger(new PixelPoint[capacity]);
  std::memcpy(larger.get(), begin, used * sizeof(PixelPoint));
  storage_ = std::move(larger);
  begin = storage_.get();
  end = begin + used;
  limit = begin + capacity;
}

void PathDataBuilder::beginRecord(BlockWriter& writer) {
  writer_ = &writer;
  vertices_.clear();
  startSubpath_ = true;
  wroteAny_ = false;
  tolerance_ = kSimplifyTolerance;
  decimals_ = 0;
}

std::int32_t PathDataBuilder::write(BlockWriter& writer, const ShapeRecord* record) {
  beginRecord(writer);
  if (record == nullptr) return 0;
  std::optional<PolyRecord> poly = PolyRecord::read(*record);
  if (!poly) return 0;
  return write(writer, *poly);
}

std::int32_t PathDataBuilder::write(BlockWriter& writer, const PolyRecord& record) {
  beginRecord(writer);
  loadParts(record);
  flushPart();
  return wroteAny_ ? 1 : 0;
}

std::int32_t PathDataBuilder::write(BlockWriter& writer, const PartList& parts,
                                    const PixelGrid& grid) {
  beginRecord(writer);
  tolerance_ = kSimplifyTolerance * grid.stepsPerPixel();
  decimals_ = grid.truncates() ? 0 : grid.decimals();
  for (std::size_t i = 0; i < parts.partCount(); ++i) {
    flushPart();
    startSubpath_ = true;
    std::span<const GeoPoint> part = parts.part(i);
    if (part.size() < 2) continue;
    vertices_.grow(part.size() + 1);  // one more for the restored last point
    PixelPoint* out = vertices_.end;
    for (GeoPoint p : part) *out++ = grid.place(view_, p.x, p.y);
    vertices_.end = out;
  }
  flushPart();
  return wroteAny_ ? 1 : 0;
}

void PathDataBuilder::loadParts(const PolyRecord& record) {
  std::int32_t parts = record.partCount();
  if (parts <= 1) {
    if (parts == 1) loadPart(record.partPointCount(0), record.partPoints(0));
    return;
  }
  for (std::int32_t i = 0; i < parts; ++i) {
    flushPart();
    startSubpath_ = true;
    std::int32_t count = record.partPointCount(i);
    if (count > 0) loadPart(count, record.partPoints(i));
  }
}

bool PathDataBuilder::loadPart(std::int32_t count, const std::uint8_t* points) {
  // Two vertices are a line; one is not.
  if (count < 2) return false;
  auto n = static_cast<std::size_t>(count);
  vertices_.grow(n + 1);  // one more for the restored last point
  PixelPoint* out = vertices_.end;
  for (std::size_t i = 0; i < n; ++i) out[i] = loadPixel(view_, points + kPointSize * i);
  vertices_.end = out + n;
  return true;
}

PixelPoint* PathDataBuilder::removeRepeats(PixelPoint* first, PixelPoint* end) {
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

FarthestPoint PathDataBuilder::farthestPoint(PixelPoint* first, PixelPoint* last, bool exact) {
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

void PathDataBuilder::buildBoxTree(PixelPoint* first, std::size_t count) {
  treeBase_ = first;
  std::size_t leaves = (count + kLeafPoints - 1) / kLeafPoints;
  treeLeaves_ = 1;
  while (treeLeaves_ < leaves) treeLeaves_ *= 2;
  boxes_.assign(2 * treeLeaves_, PixelRect{1, 1, 0, 0});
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
    boxes_[treeLeaves_ + leaf] = box;
  }
  for (std::size_t node = treeLeaves_ - 1; node >= 1; --node) {
    const PixelRect& l = boxes_[2 * node];
    const PixelRect& r = boxes_[2 * node + 1];
    if (isEmpty(r)) {
      boxes_[node] = l;
    } else if (isEmpty(l)) {
      boxes_[node] = r;
    } else {
      boxes_[node] = {std::min(l.minX, r.minX), std::min(l.minY, r.minY), std::max(l.maxX, r.maxX),
                      std::max(l.maxY, r.maxY)};
    }
  }
}

FarthestPoint PathDataBuilder::treeFarthestPoint(PixelPoint* first, PixelPoint* last) {
  // The boxes are searched farthest bound first. A candidate wins when it
  // is farther than the best so far, or as far and earlier: what the scan of
  // every candidate in order returns.
  const ExactChord chord(*first, *last);
  const std::size_t lo = static_cast<std::size_t>(first + 1 - treeBase_);
  const std::size_t hi = static_cast<std::size_t>(last - treeBase_);
  FarthestPoint best;
  auto mayWin = [&](double bound, std::size_t from) {
    if (bound != best.distance) return bound > best.distance;
    // As far as the best: only an earlier point wins.
    return best.far != nullptr && treeBase_ + from < best.far;
  };
  // The farthest bound first, and of equal bounds the earliest, so that a
  // tie is settled by the first of its points and the rest are pruned.
  auto byBound = [](const BoxVisit& a, const BoxVisit& b) {
    return a.bound < b.bound || (a.bound == b.bound && a.from > b.from);
  };
  visits_.clear();
  auto consider = [&](std::size_t node, std::size_t from, std::size_t to) {
    if (to <= lo || from >= hi || isEmpty(boxes_[node])) return;
    const double bound = chord.bound(boxes_[node]);
    if (!mayWin(bound, from)) return;
    visits_.push_back({bound, node, from, to});
    std::push_heap(visits_.begin(), visits_.end(), byBound);
  };
  consider(1, 0, treeLeaves_ * kLeafPoints);
  while (!visits_.empty()) {
    std::pop_heap(visits_.begin(), visits_.end(), byBound);
    const BoxVisit v = visits_.back();
    visits_.pop_back();
    if (v.bound < best.distance) break;  // nothing left can win
    if (!mayWin(v.bound, v.from)) continue;
    if (v.node >= treeLeaves_) {
      PixelPoint* end = treeBase_ + std::min(v.to, hi);
      for (PixelPoint* p = treeBase_ + std::max(v.from, lo); p < end; ++p) {
        const double d = chord.distance(p->x, p->y);
        if (d > best.distance || (best.far != nullptr && d == best.distance && p < best.far)) {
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

FarthestPoint PathDataBuilder::farthestPointByBoxes(PixelPoint* first, PixelPoint* last) {
  buildBoxTree(first, static_cast<std::size_t>(last - first + 1));
  return treeFarthestPoint(first, last);
}

void PathDataBuilder::simplify(PixelPoint* first, PixelPoint* last, double tolerance) {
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
  if (tree) buildBoxTree(first, static_cast<std::size_t>(last - first + 1));

  // The splits of the recursive form, in its order, on an explicit stack: a
  // part of millions of points must not exhaust the call stack.
  pending_.clear();
  pending_.emplace_back(first, last);
  while (!pending_.empty()) {
    auto [a, b] = pending_.back();
    pending_.pop_back();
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
    FarthestPoint far = tree && b - a >= kTreeRange ? treeFarthestPoint(a, b)
                                                    : farthestPoint(a, b, exact);
    if (far.distance < tolerance) {
      for (PixelPoint* p = a + 1; p < b; ++p) p->x = kRemovedMark;
    } else {
      pending_.emplace_back(far.far, b);
      pending_.emplace_back(a, far.far);
    }
  }
}

void PathDataBuilder::flushPart() {
  if (vertices_.begin == vertices_.end) return;
  PixelPoint* first = vertices_.begin;
  const PixelPoint last = vertices_.end[-1];
  PixelPoint* newEnd = removeRepeats(first, vertices_.end);
  simplify(first, newEnd - 1, tolerance_);

  PixelPoint* kept = first + 1;
  for (PixelPoint* p = first + 1; p < newEnd; ++p) {
    if (p->x != kRemovedMark) *kept++ = *p;
  }
  if (kept == first + 1) kept = first + 2;  // the second slot keeps what it holds
  if (kept[-1].x != last.x || kept[-1].y != last.y) *kept++ = last;
  vertices_.end = kept;

  if (startSubpath_) {
    char move[2 * kMaxDecimalChars + 2] = {'M'};
    char* end = writeCoordinate(move + 1, first->x);
    *end++ = ' ';
    end = writeCoordinate(end, first->y);
    writer_->writeBytes(move, static_cast<std::size_t>(end - move));
  }
  writer_->writeBytes("l", 1);
  if (decimals_ > 0) {
    writeSteps<true>(first, vertices_.end);
  } else {
    writeSteps<false>(first, vertices_.end);
  }

  vertices_.clear();
  startSubpath_ = false;
  wroteAny_ = true;
}

char* PathDataBuilder::writeCoordinate(char* out, std::int64_t value) const {
  return decimals_ > 0 ? writeDecimal(out, value, decimals_) : writeInt(out, value);
}

template <bool kDecimals>
void PathDataBuilder::writeSteps(const PixelPoint* first, const PixelPoint* end) {
  // Steps are gathered in a local buffer and handed over in large pieces.
  constexpr std::size_t kChunk = 4096;
  // Two 64-bit differences with a decimal point, blanks, a line break.
  constexpr std::size_t kMaxStep = 2 * kMaxDecimalChars + 2 + 2;
  char buffer[kChunk];
  char* out = buffer;
  std::int64_t count = 1;  // the "l"
  for (const PixelPoint* p = first + 1; p < end; ++p) {
    if (static_cast<std::size_t>(buffer + kChunk - out) < kMaxStep) {
      writer_->writeBytes(buffer, static_cast<std::size_t>(out - buffer));
      out = buffer;
    }
    if (count >= kPathLineLimit) {
      *out++ = '\r';
      *out++ = '\n';
      count = 0;
    }
    char* stepStart = out;
    if constexpr (kDecimals) {
      out = writeDecimal(out, std::int64_t{p->x} - p[-1].x, decimals_);
      *out++ = ' ';
      out = writeDecimal(out, std::int64_t{p->y} - p[-1].y, decimals_);
    } else {
      out = writeInt(out, std::int64_t{p->x} - p[-1].x);
      *out++ = ' ';
      out = writeInt(out, std::int64_t{p->y} - p[-1].y);
    }
    *out++ = ' ';
    count += out - stepStart;
  }
  writer_->writeBytes(buffer, static_cast<std::size_t>(out - buffer));
}

}  // namespace quillmap
