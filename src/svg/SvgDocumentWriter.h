// The SVG document around the records: the head, the styled group and the
// closing tags. The records' elements come from a RecordRenderer.
#pragma once

#include <string>

#include "geometry/MapGeometry.h"
#include "geometry/PixelGrid.h"
#include "geometry/ViewTransform.h"
#include "svg/BlockWriter.h"

namespace quillmap {

// How the document around the map is dressed.
struct DocumentOptions {
  // The colour of a rectangle under the map; empty for none.
  std::string background;
  // No width and height on the svg element, only its view box, so that the
  // map scales to its container.
  bool responsive = false;
  // A stylesheet file embedded in the document, after the class rules.
  std::string cssFile;
  // -title: the document's <title>, its accessible name, and a line above
  // the map; -credit: a small line below it. UTF-8, escaped when written.
  std::string title;
  std::string credit;
};

class SvgDocumentWriter {
 public:
  // Writes the head. The document is the view's size, or `width` by
  // `height` when they are given (a legend beside the map grows it). A
  // document of layers declares the namespace that marks them.
  SvgDocumentWriter(BlockWriter& writer, const ViewTransform& view,
                    const DocumentOptions& options = {}, std::int32_t width = -1,
                    std::int32_t height = -1, bool layered = false);
  SvgDocumentWriter(const SvgDocumentWriter&) = delete;
  SvgDocumentWriter& operator=(const SvgDocumentWriter&) = delete;

  // How to place a point on the map, for scripts: the projection with its
  // parameters (also as a PROJ string), the zoom box, the world position of
  // pixel (0, 0), the world units per pixel and the decimals of the grid.
  void writeMapMetadata(const MapSettings& map, const PixelGrid& grid);
  void openGroup(const std::u16string& styleText);
  // A layer's group, which Inkscape and Illustrator show as a layer by its
  // name; `name` is an id and needs no escaping.
  void openLayer(std::string_view name, const std::u16string& styleText);
  void closeGroup();
  // Markup of its own between the parts: the <style> element after the
  // head, the legend after the group. Written as it is.
  void writeMarkup(std::string_view utf8);
  // Writes "</svg>" and everything the block writer still holds.
  void finish();

 private:
  void writeHead();
  void writeTitle();

  BlockWriter& writer_;
  const ViewTransform& view_;
  std::int32_t width_;
  std::int32_t height_;
  DocumentOptions options_;
  bool layered_;
  std::string titleElement_;
};

}  // namespace quillmap
