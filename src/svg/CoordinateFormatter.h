// The pixel position of a record's first point: x, y, or both as text.
// The conversion does not use it.
#pragma once

#include "svg/ElementWriter.h"

namespace quillmap {

class CoordinateFormatter final : public ElementWriter {
 public:
  enum Mode : std::int32_t { kX = 0, kY = 1, kXY = 2 };

  CoordinateFormatter(const ViewTransform& view, std::int32_t mode)
      : ElementWriter(view), mode_(mode) {}

  // Writes format()'s text; returns its length, 0 when there is none.
  std::int32_t write(BlockWriter& writer, const ShapeRecord* record) override;
  // "x y" in mode 2, else "x" (mode 0) or "y".
  const char16_t* format(const ShapeRecord* record) override;
  // The pixel x (mode 0) or y (mode 1); 0 in mode 2 or without a point.
  std::int32_t coordinate(const ShapeRecord* record) override;

 private:
  std::int32_t mode_;
  char16_t text_[24] = {};
  std::int32_t length_ = 0;
};

}  // namespace quillmap
