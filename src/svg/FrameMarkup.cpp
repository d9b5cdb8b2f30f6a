/*
 * Writes the sphere outline and the graticule as SVG, with the path data going to the same writer
 * between the two halves of its tag.
 */
#include "svg/FrameMarkup.h"

#include "svg/PathDataBuilder.h"
#include "text/XmlText.h"

namespace quillmap {

void writeSphere(BlockWriter& writer, const ViewTransform& view, const PixelGrid& grid, const PartList& rings,
                 const std::string& color) {
  if (rings.partCount() == 0) return;
  writer.writeAscii("<path class='sphere' fill='");
  std::u16string fill;
  // The colour is escaped because it lands inside a quoted attribute.
  text::appendAttributeText(fill, color);
  writer.writeText(fill);
  writer.writeAscii("' stroke='#8ca0b4' stroke-width='1' d='");
  PathDataBuilder(view).write(writer, rings, grid);
  // The z closes the last ring; graticule lines stay open.
  writer.writeAscii("z'/>\r\n");
}

void writeGraticule(BlockWriter& writer, const ViewTransform& view, const PixelGrid& grid, const PartList& lines) {
  writer.writeAscii("<g class='graticule' fill='none' stroke='#a5b4c3' stroke-width='0.5'>\r\n");
  // Without lines the group is still written, but empty.
  if (lines.partCount() > 0) {
    writer.writeAscii("<path d='");
    PathDataBuilder(view).write(writer, lines, grid);
    writer.writeAscii("'/>\r\n");
  }
  writer.writeAscii("</g>\r\n");
}

}  // namespace quillmap
