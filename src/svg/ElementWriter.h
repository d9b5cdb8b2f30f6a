// The writer of one record's element content, with its own copy of the view.
#pragma once

#include <cstdint>

#include "geometry/ViewTransform.h"
#include "shapefile/ShapeLayout.h"

namespace quillmap {

class BlockWriter;

class ElementWriter {
 public:
  explicit ElementWriter(const ViewTransform& view) : view_(view) {}
  virtual ~ElementWriter() = default;

  // Writes the record's content; what the result counts depends on the writer.
  virtual std::int32_t write(BlockWriter& writer, const ShapeRecord* record) = 0;
  // The record's content as text, valid until the next call; null for none.
  virtual const char16_t* format(const ShapeRecord*) { return nullptr; }
  virtual std::int32_t coordinate(const ShapeRecord*) { return 0; }

 protected:
  ViewTransform view_;
};

}  // namespace quillmap
