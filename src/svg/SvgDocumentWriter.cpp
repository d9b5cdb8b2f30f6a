/*
 * Writes the frame of an SVG document around elements that others produce, straight to the block
 * writer in document order. Construction already writes the whole head, so the writer must stand
 * at the document's start. The caller then adds metadata, groups and finished markup in the order
 * they should appear, and calls finish() last. Open groups are not tracked here: each opened group
 * or layer needs its own closeGroup().
 */
#include "svg/SvgDocumentWriter.h"

#include <charconv>
#include <string>

#include "svg/TitleMarkup.h"
#include "text/NumberText.h"
#include "text/XmlText.h"

namespace quillmap {

// A negative width or height stands for the view's own size: with -1 and a view 800 wide, the
// document is 800 wide. Other values replace it, as when a legend widens the image.
SvgDocumentWriter::SvgDocumentWriter(BlockWriter& writer, const ViewTransform& view,
                                     const DocumentOptions& options, std::int32_t width,
                                     std::int32_t height, bool layered)
    : writer_(writer), view_(view), width_(width < 0 ? view.width : width),
      height_(height < 0 ? view.height : height), options_(options), layered_(layered) {
  writeHead();
}

// Call once, after the last group is closed; the flush hands on what the writer still buffers.
void SvgDocumentWriter::finish() {
  writer_.writeAscii("</svg>");
  writer_.flushAll();
}

// Runs while the svg start tag is still open, so it writes just the attributes. The element itself
// waits in titleElement_ until writeHead has closed the tag.
void SvgDocumentWriter::writeTitle() {
  // The title names the image for screen readers: the first child, and the
  // label the svg element points to.
  writer_.writeAscii(" role=\"img\" aria-labelledby=\"");
  writer_.writeAscii(kTitleId);
  writer_.writeAscii("\"");
  // Uses the same id as the attribute above; if they differed, the label would point to nothing.
  titleElement_ = "<title id=\"" + std::string(kTitleId) + "\">";
  text::appendXmlEscaped(titleElement_, options_.title);
  titleElement_ += "</title>\r\n";
}

void SvgDocumentWriter::writeHead() {
  writer_.writeAscii("<?xml version='1.0' encoding='UTF-8'?>\r\n");

  // Room for four numbers and the fixed text between them, which takes 39 of the 64 extra bytes.
  char line[4 * kMaxIntChars + 64];
  char* out = copyText(line, "<svg");
  // A responsive document has no size of its own and keeps just the view box, so the page decides
  // how large it is.
  if (!options_.responsive) {
    out = copyText(out, " width=\"");
    out = writeInt(out, width_);
    out = copyText(out, "\" height=\"");
    out = writeInt(out, height_);
    *out++ = '"';
  }
  // The view box lets a page that sizes the image scale the map, not crop it.
  out = copyText(out, " viewBox=\"0 0 ");
  out = writeInt(out, width_);
  *out++ = ' ';
  out = writeInt(out, height_);
  *out++ = '"';
  writer_.writeBytes(line, static_cast<std::size_t>(out - line));

  writer_.writeAscii(" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
  // openLayer writes attributes with this prefix, so a document with layers must declare it here.
  if (layered_) writer_.writeAscii(" xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\"");
  // Has to come before the ">" below, because it adds attributes to the svg tag.
  if (!options_.title.empty()) writeTitle();
  writer_.writeAscii(">\r\n");
  if (!options_.title.empty()) writer_.writeAscii(titleElement_);
  writer_.writeAscii("<CoordinSpec>\r\n");

  // Two numbers and 21 bytes of fixed text, within the 32 allowed for it.
  char origin[2 * kMaxFixedChars + 32];
  out = copyText(origin, "<origin x='");
  out = writeFixed6(out, view_.pixelZeroX());
  out = copyText(out, "' y='");
  out = writeFixed6(out, view_.pixelZeroY());
  out = copyText(out, "'/>\r\n");
  writer_.writeBytes(origin, static_cast<std::size_t>(out - origin));

  writer_.writeAscii("</CoordinSpec>\r\n");

  if (!options_.background.empty()) {
    char rect[2 * kMaxIntChars + 64];
    // The whole document, a legend beside the map included.
    out = copyText(rect, "<rect width='");
    out = writeInt(out, width_);
    out = copyText(out, "' height='");
    out = writeInt(out, height_);
    out = copyText(out, "' fill='");
    // The colour is written separately, since its length has no bound that this buffer could be
    // sized for.
    writer_.writeBytes(rect, static_cast<std::size_t>(out - rect));
    std::u16string color;
    text::appendAttributeText(color, options_.background);
    writer_.writeText(color);
    writer_.writeAscii("'/>\r\n");
  }
}

namespace {

// Adds one attribute with a leading space, so calls can be chained. The shortest form of a double
// takes at most 24 characters, so 32 suffice and the conversion cannot run out of room. 0.1 is
// written as 0.1 and 2.0 as 2.
void appendAttribute(std::string& out, const char* name, double value) {
  char text[32];
  // The shortest text that reads back as the same number.
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  out += ' ';
  out += name;
  out += "='";
  out.append(text, result.ptr);
  out += '\'';
}

}  // namespace

// Records how the map was made, as one element built in memory and written at once. Its namespace
// is declared on the element itself, so the head needs no declaration for it.
void SvgDocumentWriter::writeMapMetadata(const MapSettings& map, const PixelGrid& grid) {
  const Projection& projection = map.projection;
  const ProjectionKind kind = projection.kind();
  std::string text = "<metadata><quillmap:map xmlns:quillmap='urn:quillmap:map' projection='";
  // A map PROJ draws names its system by code and PROJ string.
  text += map.systemProj.empty() || kind != ProjectionKind::None ? projectionName(kind) : "crs";
  text += '\'';
  if (!map.systemProj.empty()) {
    if (!map.systemCode.empty()) text += " crs='" + map.systemCode + "'";
    // Written without a built-in projection, while the block below writes proj with one. The two
    // conditions exclude each other, which matters because XML forbids the same attribute twice in
    // a tag.
    if (kind == ProjectionKind::None) text += " proj='" + map.systemProj + "'";
  }
  if (kind != ProjectionKind::None) {
    text += " proj='" + projection.projString() + "'";
    const ProjectionParams& p = projection.params();
    appendAttribute(text, "lon0", p.lon0);
    // Parameters are written just for the kinds listed here, so a reader finds no latitude that
    // the projection named does not list.
    if (kind == ProjectionKind::Equirect || kind == ProjectionKind::Orthographic) {
      appendAttribute(text, "lat0", p.lat0);
    }
    if (kind == ProjectionKind::Albers || kind == ProjectionKind::Lambert) {
      appendAttribute(text, "lat1", p.lat1);
      appendAttribute(text, "lat2", p.lat2);
    }
  }
  if (map.clip) {
    appendAttribute(text, "bboxXMin", map.clip->xMin);
    appendAttribute(text, "bboxYMin", map.clip->yMin);
    appendAttribute(text, "bboxXMax", map.clip->xMax);
    appendAttribute(text, "bboxYMax", map.clip->yMax);
  }
  // The same origin as in the head's CoordinSpec, but as text that reads back to the exact double.
  appendAttribute(text, "originX", view_.pixelZeroX());
  appendAttribute(text, "originY", view_.pixelZeroY());
  appendAttribute(text, "scaleX", view_.scaleX);
  appendAttribute(text, "scaleY", view_.scaleY);
  // Left out for a truncating grid, so a missing precision tells a reader that whole pixels were
  // used.
  if (!grid.truncates()) appendAttribute(text, "precision", grid.decimals());
  text += "/></metadata>\r\n";
  writer_.writeAscii(text);
}

// The group stays open for the elements written next, until closeGroup().
void SvgDocumentWriter::openGroup(const std::u16string& styleText) {
  writer_.writeAscii("<g style='");
  writer_.writeText(styleText);
  writer_.writeAscii("'>\r\n");
}

// Needs a document constructed as layered, or the inkscape prefix is undeclared. The name serves
// as both the id and the label, and the id is what a layer's scoped style rules select.
void SvgDocumentWriter::openLayer(std::string_view name, const std::u16string& styleText) {
  std::string head = "<g id='";
  head += name;
  head += "' class='layer' inkscape:groupmode='layer' inkscape:label='";
  head += name;
  head += "' style='";
  writer_.writeAscii(head);
  writer_.writeText(styleText);
  writer_.writeAscii("'>\r\n");
}

// Ends a plain group or a layer alike, and adds no line end of its own.
void SvgDocumentWriter::closeGroup() { writer_.writeAscii("</g>"); }

// Adds no escaping, so the caller passes finished, well-formed markup.
void SvgDocumentWriter::writeMarkup(std::string_view utf8) { writer_.writeAscii(utf8); }

}  // namespace quillmap
