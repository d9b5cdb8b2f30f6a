// The paths of a layer gathered by style, for -merge: each record's
// subpaths join the data of its style's path, in record order, and the
// paths are written after the layer's records, in the order they were
// started. Browsers draw a few long paths far faster than as many short
// ones as there are records, but only while each stays in a small part of
// the map: Chromium paints in tiles, and a path as large as the map is
// gone through again for every tile (one path of 200,000 lines across the
// map paints twice as slowly as the 200,000). So a style has a path for
// each square of kMergeCellPixels in which some record of it starts. A
// batch gathers its own; the batches' join in record order, so the bytes
// do not depend on the threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry/Pixel.h"
#include "svg/BlockWriter.h"
#include "theme/ElementTheme.h"

namespace quillmap {

inline constexpr std::int64_t kMergeCellPixels = 256;

class MergedPaths {
 public:
  // Appends a record's path data (its "z" included, for a polygon) to the
  // path of the style `theme` gives, none for null; lines take no fill.
  // `start` is where its first subpath starts, `stepsPerPixel` the grid's.
  void add(const ElementTheme* theme, bool closed, PixelPoint start, std::int64_t stepsPerPixel,
           std::string_view data);
  // Appends what `later` gathered after what this holds, taking it.
  void append(MergedPaths& later);
  void clear();
  // "<path class='…' fill='…' stroke='…' d='…'/>" for each style.
  void write(BlockWriter& writer) const;

 private:
  struct Path {
    // Whether it closes, its attributes as written, then its square.
    std::string key;
    std::size_t attributesEnd = 0;
    // The records' data of each batch in turn, moved, not copied, when
    // batches join.
    std::vector<std::string> pieces;
  };

  std::vector<Path> paths_;
  std::unordered_map<std::string, std::size_t> byKey_;
  std::string key_;  // reused from record to record
};

}  // namespace quillmap
