#include "svg/SvgDocumentWriter.h"

#include "text/NumberText.h"

namespace quillmap {

namespace {

char* append(char* out, std::string_view text) {
  for (char c : text) *out++ = c;
  return out;
}

}  // namespace

SvgDocumentWriter::SvgDocumentWriter(BlockWriter& writer, const ViewTransform& view)
    : writer_(writer), view_(view) {
  writeHead();
}

void SvgDocumentWriter::finish() {
  writer_.writeAscii("</svg>");
  writer_.flushAll();
}

void SvgDocumentWriter::writeHead() {
  writer_.writeAscii("<?xml version='1.0' encoding='UTF-8'?>\r\n");

  char line[4 * kMaxIntChars + 64];
  char* out = append(line, "<svg width=\"");
  out = writeInt(out, view_.width);
  out = append(out, "\" height=\"");
  out = writeInt(out, view_.height);
  // The view box lets a page that sizes the image scale the map, not crop it.
  out = append(out, "\" viewBox=\"0 0 ");
  out = writeInt(out, view_.width);
  *out++ = ' ';
  out = writeInt(out, view_.height);
  *out++ = '"';
  writer_.writeBytes(line, static_cast<std::size_t>(out - line));

  writer_.writeAscii(
      " xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n");
  writer_.writeAscii("<CoordinSpec>\r\n");

  char origin[2 * kMaxFixedChars + 32];
  out = append(origin, "<origin x='");
  out = writeFixed6(out, view_.originX);
  out = append(out, "' y='");
  out = writeFixed6(out, view_.originY);
  out = append(out, "'/>\r\n");
  writer_.writeBytes(origin, static_cast<std::size_t>(out - origin));

  writer_.writeAscii("</CoordinSpec>\r\n");
}

void SvgDocumentWriter::openGroup(const std::u16string& styleText) {
  writer_.writeAscii("<g style='");
  writer_.writeText(styleText);
  writer_.writeAscii("'>\r\n");
}

void SvgDocumentWriter::closeGroup() { writer_.writeAscii("</g>"); }

}  // namespace quillmap
