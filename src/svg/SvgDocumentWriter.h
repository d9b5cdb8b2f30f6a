// The SVG document around the records: the head, the styled group, one
// element per drawable record and the closing tag.
#pragma once

#include <string>

#include "convert/ViewTransform.h"
#include "shapefile/ShapeLayout.h"
#include "shapefile/WarningSink.h"
#include "svg/BlockWriter.h"
#include "svg/CoordinateFormatter.h"
#include "svg/PathDataBuilder.h"

namespace quillmap {

class SvgDocumentWriter {
 public:
  // Writes the head.
  SvgDocumentWriter(BlockWriter& writer, const ViewTransform& view, WarningSink& warnings);
  SvgDocumentWriter(const SvgDocumentWriter&) = delete;
  SvgDocumentWriter& operator=(const SvgDocumentWriter&) = delete;
  // Writes "</svg>" and everything the block writer still holds.
  ~SvgDocumentWriter();

  void openGroup(const std::u16string& styleText);
  // Writes the element of one record, or nothing for a record that draws
  // nothing; a record that cannot be read is skipped with a warning.
  void writeRecord(const ShapeRecord& record);

 private:
  void writeHead();
  void writeCircle(PixelPoint pixel);
  void writeMultiPoint(const ShapeRecord& record);
  void writePath(const ShapeRecord& record, bool closed);
  void skip(const ShapeRecord& record, WarningKind kind, const std::string& why);

  BlockWriter& writer_;
  const ViewTransform& view_;
  WarningSink& warnings_;
  PathDataBuilder pathBuilder_;
  CoordinateFormatter xFormatter_;
  CoordinateFormatter yFormatter_;
  CoordinateFormatter xyFormatter_;
};

}  // namespace quillmap
