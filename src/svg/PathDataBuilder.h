// The `d` attribute of polyline and polygon records. Each part's vertices go
// to pixels, repeats are dropped, the line is simplified with a 0.8-pixel
// tolerance by farthest-point subdivision, and the result is written as one
// absolute move and relative line steps, broken into lines of about 200
// characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/Clip.h"
#include "geometry/PixelGrid.h"
#include "geometry/SharedBorders.h"
#include "geometry/Simplify.h"
#include "geometry/SimplifyOptions.h"
#include "svg/ElementWriter.h"

namespace quillmap {

inline constexpr std::int32_t kPathLineLimit = 200;

// A growable array of pixel points that grows by doubling, or at once to
// what a large part needs, and never shrinks.
class VertexBuffer {
 public:
  VertexBuffer();
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;
  virtual ~VertexBuffer() = default;

  // Makes room for `n` more points behind `end`.
  void grow(std::size_t n);
  void clear() { end = begin; }
  std::size_t size() const { return static_cast<std::size_t>(end - begin); }
  std::size_t capacity() const { return static_cast<std::size_t>(limit - begin); }

  PixelPoint* begin = nullptr;
  PixelPoint* end = nullptr;
  PixelPoint* limit = nullptr;

 private:
  std::unique_ptr<PixelPoint[]> storage_;
};

class PathDataBuilder final : public ElementWriter {
 public:
  explicit PathDataBuilder(const ViewTransform& view) : ElementWriter(view) {}

  // 1 when at least one part was written, else 0.
  std::int32_t write(BlockWriter& writer, const ShapeRecord* record) override;
  std::int32_t write(BlockWriter& writer, const PolyRecord& record);
  // Parts in map coordinates, placed on `grid`: with decimals, simplified on
  // the finer grid at the same 0.8-pixel tolerance and written with them.
  std::int32_t write(BlockWriter& writer, const PartList& parts, const PixelGrid& grid);

  // The layer's tolerance and method, and its junctions (null without
  // -topology=1), for the records written from now on; `rings` says
  // whether the next record's parts are rings.
  void setSimplification(const SimplifyOptions& options, const JunctionSet* junctions);
  void setRings(bool rings) { rings_ = rings; }

  // One part at a time, as write() goes (the benchmarks time them apart):
  // `beginRecord` starts a record, `loadPart` appends a part's vertices,
  // `flushPart` simplifies and writes what is buffered. The simplification
  // steps themselves are in geometry/Simplify.h.
  void beginRecord(BlockWriter& writer);
  bool loadPart(std::int32_t count, const std::uint8_t* points);
  void flushPart();
  VertexBuffer& vertices() { return vertices_; }
  // Where the record's first subpath starts, on its grid, once it wrote one.
  PixelPoint recordStart() const { return start_; }

 private:
  void loadParts(const PolyRecord& record);
  // The part's points kept along its arcs, in the buffer; false when it
  // has no junction.
  bool simplifyAlongArcs();
  template <bool kDecimals>
  void writeSteps(const PixelPoint* first, const PixelPoint* end);
  char* writeCoordinate(char* out, std::int64_t value) const;

  BlockWriter* writer_ = nullptr;
  VertexBuffer vertices_;
  bool startSubpath_ = true;
  bool wroteAny_ = false;
  PixelPoint start_;
  // The grid of the record being written: its tolerance in grid steps and
  // the decimals of its text (0 for whole numbers).
  double tolerance_ = kSimplifyTolerance;
  int decimals_ = 0;
  detail::SimplifyScratch scratch_;
  // What setSimplification gave: the tolerance in pixels.
  double pixelTolerance_ = kSimplifyTolerance;
  SimplifyMethod method_ = SimplifyMethod::FarthestPoint;
  const JunctionSet* junctions_ = nullptr;
  bool rings_ = true;
  // With junctions: whether each buffered point is one, and the arcs' work.
  std::vector<std::uint8_t> junction_;
  std::vector<Point> inputPoints_;  // a part's points, for the junctions
  detail::ArcScratch arcs_;
  detail::RunScratch run_;
  std::vector<PixelPoint> kept_;
};

}  // namespace quillmap
