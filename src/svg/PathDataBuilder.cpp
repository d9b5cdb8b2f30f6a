/*
 * Turns a record's parts into path data with relative steps. write clears the state, then each
 * part is loaded into vertices_ as grid points, and flushPart simplifies it, writes it and empties
 * the buffer. The loops flush the previous part before loading the next, so the last one is left
 * to the flush after them. With junctions set, junction_ runs beside vertices_, one mark for each
 * vertex as loaded. tolerance_ is in steps of the grid in use.
 */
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

// Makes room for n more vertices: with 1000 of 1024 used, 3000 more give max(2048, 4000) = 4000.
// Growing moves the storage, so pointers into the buffer must be taken again afterwards.
void VertexBuffer::grow(std::size_t n) {
  std::size_t used = size();
  std::size_t capacity = this->capacity();
  if (capacity - used >= n) return;
  // Doubling for many small parts, but never more than the part needs: one
  // part of n vertices takes 8n bytes, half its own bytes in the file.
  capacity = std::max(2 * capacity, used + n);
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
  // For whole pixels; the overload with a grid sets this and decimals_ again, so it has to do so
  // after this call.
  tolerance_ = pixelTolerance_;
  decimals_ = 0;
}

void PathDataBuilder::setSimplification(const SimplifyOptions& options, const JunctionSet* junctions) {
  pixelTolerance_ = options.tolerance;
  method_ = options.method;
  junctions_ = junctions != nullptr && junctions->size() > 0 ? junctions : nullptr;
}

// Gives 1 when something was written, and 0 for a null record, one that does not read as a poly
// record or one whose parts all have fewer than two points.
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
  // A tolerance of 0.5 pixels on a grid of 10 steps to the pixel is 5 steps.
  tolerance_ = pixelTolerance_ * grid.stepsPerPixel();
  decimals_ = grid.truncates() ? 0 : grid.decimals();
  for (std::size_t i = 0; i < parts.partCount(); ++i) {
    flushPart();
    startSubpath_ = true;
    std::span<const Point> part = parts.part(i);
    if (part.size() < 2) continue;
    vertices_.grow(part.size() + 1);  // one more for the restored last point
    PixelPoint* out = vertices_.end;
    for (Point p : part) *out++ = grid.place(view_, p.x, p.y);
    vertices_.end = out;
    if (junctions_) {
      junction_.resize(part.size());
      junctions_->markEach(part, junction_.data());
    }
  }
  flushPart();
  return wroteAny_ ? 1 : 0;
}

void PathDataBuilder::loadParts(const PolyRecord& record) {
  std::int32_t parts = record.partCount();
  if (parts <= 1) {
    if (parts == 1) {
      const PolyRecord::Points part = record.part(0);
      loadPart(part.count, part.first);
    }
    return;
  }
  for (std::int32_t i = 0; i < parts; ++i) {
    flushPart();
    startSubpath_ = true;
    const PolyRecord::Points part = record.part(i);
    if (part.count > 0) loadPart(part.count, part.first);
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
  if (junctions_) {
    // Junctions are looked up by the coordinates as read, not by pixels, where different points
    // may fall together.
    junction_.resize(n);
    inputPoints_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = points + kPointSize * i;
      inputPoints_[i] = {loadDouble(p), loadDouble(p + 8)};
    }
    junctions_->markEach(inputPoints_, junction_.data());
  }
  return true;
}

// Simplifies by the arcs between the part's junctions and puts the result back in vertices_.
// False, with the vertices untouched, when the part has no junction; flushPart then simplifies it
// as a whole.
bool PathDataBuilder::simplifyAlongArcs() {
  const std::size_t n = vertices_.size();
  if (junction_.size() != n ||
      std::find(junction_.begin(), junction_.end(), std::uint8_t{1}) == junction_.end()) {
    return false;
  }
  simplifyByArcs({vertices_.begin, n}, junction_, rings_, method_, tolerance_, arcs_, kept_);
  // No more points than the part had, and one for a ring's new start.
  vertices_.clear();
  vertices_.grow(kept_.size());
  std::copy(kept_.begin(), kept_.end(), vertices_.begin);
  vertices_.end = vertices_.begin + kept_.size();
  return true;
}

void PathDataBuilder::flushPart() {
  if (vertices_.begin == vertices_.end) return;
  PixelPoint* first = vertices_.begin;
  if (!junctions_ || !simplifyAlongArcs()) {
    // Kept now, as the steps below work in place and may drop it or overwrite it.
    const PixelPoint last = vertices_.end[-1];
    const std::span<PixelPoint> kept =
        detail::removeRepeats({first, static_cast<std::size_t>(vertices_.end - first)});
    PixelPoint* newEnd = first + kept.size();
    if (method_ == SimplifyMethod::FarthestPoint && tolerance_ > 0) {
      detail::simplify(kept, tolerance_, scratch_);
    } else {
      detail::simplifyRun(kept, method_, tolerance_, run_);
    }

    PixelPoint* out = first + 1;
    for (PixelPoint* p = first + 1; p < newEnd; ++p) {
      if (p->x != detail::kRemovedMark) *out++ = *p;
    }
    // A part that shrank to one point still gets a step, since "l" needs a pair after it.
    if (out == first + 1) out = first + 2;  // the second slot keeps what it holds
    // Puts the end back if simplification took it away, so that the part ends where it did before.
    if (out[-1].x != last.x || out[-1].y != last.y) *out++ = last;
    vertices_.end = out;
  }
  // simplifyAlongArcs may have moved the storage, so the pointer is read again.
  first = vertices_.begin;

  if (!wroteAny_) start_ = *first;
  if (startSubpath_) {
    char move[2 * kMaxDecimalChars + 2] = {'M'};
    char* end = writeCoordinate(move + 1, first->x);
    *end++ = ' ';
    end = writeCoordinate(end, first->y);
    writer_->writeBytes(move, static_cast<std::size_t>(end - move));
  }
  // Relative from here on: the points (10, 20) and (13, 18) give "M10 20l3 -2 " on whole pixels.
  writer_->writeBytes("l", 1);
  if (decimals_ > 0) {
    writeSteps<true>(first, vertices_.end);
  } else {
    writeSteps<false>(first, vertices_.end);
  }

  vertices_.clear();
  junction_.clear();
  startSubpath_ = false;
  wroteAny_ = true;
}

char* PathDataBuilder::writeCoordinate(char* out, std::int64_t value) const {
  return decimals_ > 0 ? writeDecimal(out, value, decimals_) : writeInt(out, value);
}

// A template, so that the choice of decimals is made once for a part and not at each step. Steps
// are differences between points already on the grid, so rounding errors do not add up along the
// line.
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
    // Makes sure of room for a whole step and a line break, so the writes below need no checks.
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
      // Widened first, since the difference of two 32-bit coordinates may not fit in 32 bits.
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
