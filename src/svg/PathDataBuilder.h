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
#include "svg/ElementWriter.h"

namespace quillmap {

inline constexpr double kSimplifyTolerance = 0.8;
// The x of a point removed by simplification.
inline constexpr std::int32_t kRemovedMark = 2147483647;
inline constexpr std::int32_t kPathLineLimit = 200;

// A growable array of pixel points that grows by doubling and never shrinks.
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

struct FarthestPoint {
  double distance = 0;
  PixelPoint* far = nullptr;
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

  // The steps of one part, exposed for tests and benchmarks: `loadPart`
  // appends a part's vertices, `flushPart` writes what is buffered.
  bool loadPart(std::int32_t count, const std::uint8_t* points);
  void flushPart();
  void beginRecord(BlockWriter& writer);
  bool wroteAny() const { return wroteAny_; }
  VertexBuffer& vertices() { return vertices_; }

  static PixelPoint* removeRepeats(PixelPoint* first, PixelPoint* end);
  // Marks the points to drop between `first` and `last` with kRemovedMark.
  void simplify(PixelPoint* first, PixelPoint* last, double tolerance);
  // The candidate farthest from the segment first-last, the earliest of
  // equals; `exact` when every coordinate difference of the run fits 32 bits.
  static FarthestPoint farthestPoint(PixelPoint* first, PixelPoint* last, bool exact = true);
  // The same answer through the tree of bounding boxes that simplify builds
  // for long runs; every coordinate difference must fit 32 bits.
  FarthestPoint farthestPointByBoxes(PixelPoint* first, PixelPoint* last);

 private:
  void loadParts(const PolyRecord& record);
  template <bool kDecimals>
  void writeSteps(const PixelPoint* first, const PixelPoint* end);
  char* writeCoordinate(char* out, std::int64_t value) const;
  void buildBoxTree(PixelPoint* first, std::size_t count);
  FarthestPoint treeFarthestPoint(PixelPoint* first, PixelPoint* last);

  BlockWriter* writer_ = nullptr;
  VertexBuffer vertices_;
  bool startSubpath_ = true;
  bool wroteAny_ = false;
  // The grid of the record being written: its tolerance in grid steps and
  // the decimals of its text (0 for whole numbers).
  double tolerance_ = kSimplifyTolerance;
  int decimals_ = 0;
  std::vector<std::pair<PixelPoint*, PixelPoint*>> pending_;  // simplify's work stack
  // The bounding boxes of the run being simplified, as a complete binary
  // tree over leaves of a few points each: node 1 is the root, node n has
  // children 2n and 2n + 1, and the leaves start at treeLeaves_.
  std::vector<PixelRect> boxes_;
  std::size_t treeLeaves_ = 0;
  PixelPoint* treeBase_ = nullptr;
  struct BoxVisit {
    double bound;
    std::size_t node;
    std::size_t from;
    std::size_t to;
  };
  std::vector<BoxVisit> visits_;  // the search's heap, reused
};

}  // namespace quillmap
