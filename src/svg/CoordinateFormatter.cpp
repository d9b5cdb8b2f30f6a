/*
 * Turns a record's first point into pixel coordinates through the view, as a number or as decimal
 * text. write() relies on format(), which leaves the text and its length in members that the next
 * successful call overwrites.
 */
#include "svg/CoordinateFormatter.h"

#include "svg/BlockWriter.h"
#include "text/NumberText.h"

namespace quillmap {

std::int32_t CoordinateFormatter::coordinate(const ShapeRecord* record) {
  if (record == nullptr || mode_ == kXY) return 0;
  std::optional<Point> point = firstPoint(*record);
  if (!point) return 0;
  PixelPoint pixel = view_.toPixel(point->x, point->y);
  return mode_ == kX ? pixel.x : pixel.y;
}

const char16_t* CoordinateFormatter::format(const ShapeRecord* record) {
  if (record == nullptr) return nullptr;
  std::optional<Point> point = firstPoint(*record);
  if (!point) return nullptr;
  PixelPoint pixel = view_.toPixel(point->x, point->y);
  char buffer[2 * 21 + 2];  // room for writeInt's widest range
  char* end;
  if (mode_ == kXY) {
    end = writeInt(buffer, pixel.x);
    *end++ = ' ';
    end = writeInt(end, pixel.y);
  } else {
    end = writeInt(buffer, mode_ == kX ? pixel.x : pixel.y);
  }
  // text_ has 24 units, just enough for two 11-character numbers such as -2147483648, a space and
  // the closing zero.
  length_ = static_cast<std::int32_t>(end - buffer);
  for (std::int32_t i = 0; i < length_; ++i) text_[i] = static_cast<char16_t>(buffer[i]);
  text_[length_] = 0;
  return text_;
}

std::int32_t CoordinateFormatter::write(BlockWriter& writer, const ShapeRecord* record) {
  const char16_t* text = format(record);
  // On null, length_ still holds an earlier record's count, so it must not be used.
  if (text == nullptr) return 0;
  writer.writeText(text, static_cast<std::size_t>(length_));
  return length_;
}

}  // namespace quillmap
