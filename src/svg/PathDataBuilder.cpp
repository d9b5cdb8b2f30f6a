#include "svg/PathDataBuilder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "svg/BlockWriter.h"
#include "svg/NumberText.h"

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
  for (std::size_t i = 0; i < n; ++i) out[i] = loadPixel(view_, points + 16 * i);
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

FarthestPoint PathDataBuilder::farthestPoint(PixelPoint* first, PixelPoint* last, bool exact) {
  FarthestPoint result;
  const PixelPoint a = *first;
  const PixelPoint b = *last;
  const std::int64_t abx = std::int64_t{b.x} - a.x;
  const std::int64_t aby = std::int64_t{b.y} - a.y;
  if (abx == 0 && aby == 0) {
    for (PixelPoint* p = first + 1; p < last; ++p) {
      double dx = double(p->x) - a.x;
      double dy = double(p->y) - a.y;
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > result.distance) result = {d, p};
    }
    return result;
  }
  if (exact) {
    // With every difference below 2^31 the products and sums fit 64 bits,
    // so the side tests and the cross product are exact.
    const double abLength = std::sqrt(double(abx * abx + aby * aby));
    for (PixelPoint* p = first + 1; p < last; ++p) {
      const std::int64_t apx = std::int64_t{p->x} - a.x;
      const std::int64_t apy = std::int64_t{p->y} - a.y;
      double d;
      if (apx * abx + apy * aby < 0) {  // beyond A
        d = std::sqrt(double(apx * apx + apy * apy));
      } else {
        const std::int64_t bpx = std::int64_t{p->x} - b.x;
        const std::int64_t bpy = std::int64_t{p->y} - b.y;
        if (bpx * abx + bpy * aby > 0) {  // beyond B
          d = std::sqrt(double(bpx * bpx + bpy * bpy));
        } else {
          d = double(std::llabs(abx * apy - aby * apx)) / abLength;
        }
      }
      if (d > result.distance) result = {d, p};
    }
    return result;
  }
  const double fabx = double(abx);
  const double faby = double(aby);
  const double abLength = std::sqrt(fabx * fabx + faby * faby);
  for (PixelPoint* p = first + 1; p < last; ++p) {
    const double apx = double(p->x) - a.x;
    const double apy = double(p->y) - a.y;
    const double bpx = double(p->x) - b.x;
    const double bpy = double(p->y) - b.y;
    double d;
    if (apx * fabx + apy * faby < 0) {
      d = std::sqrt(apx * apx + apy * apy);
    } else if (bpx * fabx + bpy * faby > 0) {
      d = std::sqrt(bpx * bpx + bpy * bpy);
    } else {
      d = std::fabs(fabx * apy - faby * apx) / abLength;
    }
    if (d > result.distance) result = {d, p};
  }
  return result;
}

void PathDataBuilder::simplify(PixelPoint* first, PixelPoint* last, double tolerance) {
  // The splits of the recursive form, in its order, on an explicit stack: a
  // part of millions of points must not exhaust the call stack.
  pending_.clear();
  pending_.emplace_back(first, last);
  while (!pending_.empty()) {
    auto [a, b] = pending_.back();
    pending_.pop_back();
    if (b - a < 2) continue;
    FarthestPoint far = farthestPoint(a, b, exactRun_);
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

  // Differences beyond 32 bits only arise from pixels near both ends of the
  // integer range; those runs take the floating-point distance.
  std::int32_t minX = first->x, maxX = first->x, minY = first->y, maxY = first->y;
  for (PixelPoint* p = first + 1; p < newEnd; ++p) {
    minX = std::min(minX, p->x);
    maxX = std::max(maxX, p->x);
    minY = std::min(minY, p->y);
    maxY = std::max(maxY, p->y);
  }
  exactRun_ = std::int64_t{maxX} - minX < 2147483648LL && std::int64_t{maxY} - minY < 2147483648LL;

  simplify(first, newEnd - 1, kSimplifyTolerance);

  PixelPoint* kept = first + 1;
  for (PixelPoint* p = first + 1; p < newEnd; ++p) {
    if (p->x != kRemovedMark) *kept++ = *p;
  }
  if (kept == first + 1) kept = first + 2;  // the second slot keeps what it holds
  if (kept[-1].x != last.x || kept[-1].y != last.y) *kept++ = last;
  vertices_.end = kept;

  if (startSubpath_) {
    char move[2 * kMaxIntChars + 2] = {'M'};
    char* end = writeInt(move + 1, first->x);
    *end++ = ' ';
    end = writeInt(end, first->y);
    writer_->writeBytes(move, static_cast<std::size_t>(end - move));
  }
  writer_->writeBytes("l", 1);
  writeSteps(first, vertices_.end);

  vertices_.clear();
  startSubpath_ = false;
  wroteAny_ = true;
}

void PathDataBuilder::writeSteps(const PixelPoint* first, const PixelPoint* end) {
  // Steps are gathered in a local buffer and handed over in large pieces.
  constexpr std::size_t kChunk = 4096;
  constexpr std::size_t kMaxStep = 2 * 21 + 2 + 2;  // two 64-bit differences, blanks, a line break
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
    out = writeInt(out, std::int64_t{p->x} - p[-1].x);
    *out++ = ' ';
    out = writeInt(out, std::int64_t{p->y} - p[-1].y);
    *out++ = ' ';
    count += out - stepStart;
  }
  writer_->writeBytes(buffer, static_cast<std::size_t>(out - buffer));
}

}  // namespace quillmap
