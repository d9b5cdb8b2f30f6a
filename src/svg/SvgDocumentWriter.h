// The SVG document around the records: the head, the styled group and the
// closing tags. The records' elements come from a RecordRenderer.
#pragma once

#include <string>

#include "geometry/ViewTransform.h"
#include "svg/BlockWriter.h"

namespace quillmap {

class SvgDocumentWriter {
 public:
  // Writes the head.
  SvgDocumentWriter(BlockWriter& writer, const ViewTransform& view);
  SvgDocumentWriter(const SvgDocumentWriter&) = delete;
  SvgDocumentWriter& operator=(const SvgDocumentWriter&) = delete;

  void openGroup(const std::u16string& styleText);
  void closeGroup();
  // Writes "</svg>" and everything the block writer still holds.
  void finish();

 private:
  void writeHead();

  BlockWriter& writer_;
  const ViewTransform& view_;
};

}  // namespace quillmap
