#include "svg/RecordRenderer.h"

#include <algorithm>
#include <cmath>

#include "text/DecimalText.h"
#include "text/NumberText.h"

namespace quillmap {

namespace {

// " class='fill-3' fill='…' stroke='…'": the values are checked colours
// and class tokens, safe to write as they are. Lines take no fill.
void writeTheme(BlockWriter& writer, const ElementTheme& theme, bool fills) {
  auto attribute = [&](std::string_view name, std::string_view value) {
    if (value.empty()) return;
    writer.writeAscii(name);
    writer.writeAscii(value);
    writer.writeAscii("'");
  };
  if (fills) {
    attribute(" class='", theme.classToken);
    attribute(" fill='", theme.fill);
  }
  attribute(" stroke='", theme.stroke);
}

}  // namespace

RecordRenderer::RecordRenderer(const ViewTransform& view, WarningSink& warnings,
                               const RecordAttributes* attributes)
    : RecordRenderer(view, MapSettings{}, PixelGrid(), warnings, attributes) {}

RecordRenderer::RecordRenderer(const ViewTransform& view, const MapSettings& map,
                               const PixelGrid& grid, WarningSink& warnings,
                               const RecordAttributes* attributes)
    : placer_(view, map, grid, warnings, attributes != nullptr), pathBuilder_(view) {
  if (attributes != nullptr) {
    markup_.emplace(attributes->table, attributes->fields, attributes->repeats);
  }
}

RenderOutcome RecordRenderer::render(const ShapeRecord& record, BlockWriter& writer,
                                     const ElementTheme* theme) {
  const RecordGeometry geometry = placer_.place(record, theme == nullptr || !theme->skipCircle);
  if (geometry.shape != RecordGeometry::Shape::None) writeElement(writer, record, geometry, theme);
  return geometry.outcome;
}

void RecordRenderer::writeElement(BlockWriter& writer, const ShapeRecord& record,
                                  const RecordGeometry& geometry, const ElementTheme* theme) {
  using Shape = RecordGeometry::Shape;
  const bool marked = startMarkup(record, theme, geometry.shape != Shape::Path || geometry.closed);
  switch (geometry.shape) {
    case Shape::None: return;
    case Shape::Circle: writeCircle(writer, geometry.centre, theme, marked); return;
    case Shape::Circles:
      // Every point is a site of its own; with a row they are one element.
      if (marked) {
        openTag(writer, "g", true);
        writer.writeAscii(">");
        writer.writeAscii(markup_->titleText());
        writer.writeAscii("\r\n");
      }
      for (PixelPoint centre : geometry.centres) writeCircle(writer, centre, theme, false);
      if (marked) writer.writeAscii("</g>\r\n");
      return;
    case Shape::Path: writePath(writer, geometry, theme, marked); return;
  }
}

bool RecordRenderer::startMarkup(const ShapeRecord& record, const ElementTheme* theme, bool fills) {
  if (!markup_) return false;
  // Rows go with records by position, which the walk counts from 1.
  markup_->start(record.number - 1, record.number, notes_);
  if (theme) {
    if (fills && !theme->classToken.empty()) markup_->addClass(theme->classToken);
    if (fills && !theme->fill.empty()) markup_->addAttribute("fill", theme->fill);
    if (!theme->stroke.empty()) markup_->addAttribute("stroke", theme->stroke);
  }
  return true;
}

void RecordRenderer::openTag(BlockWriter& writer, std::string_view name, bool marked) {
  writer.writeAscii("<");
  writer.writeAscii(name);
  if (marked) writer.writeAscii(markup_->startTagText());
}

void RecordRenderer::closeTag(BlockWriter& writer, std::string_view name, bool marked) {
  if (!marked || markup_->titleText().empty()) {
    writer.writeAscii("/>\r\n");
    return;
  }
  writer.writeAscii(">");
  writer.writeAscii(markup_->titleText());
  writer.writeAscii("</");
  writer.writeAscii(name);
  writer.writeAscii(">\r\n");
}

void RecordRenderer::writeCircle(BlockWriter& writer, PixelPoint centre, const ElementTheme* theme,
                                 bool marked) {
  if (marked) openTag(writer, "circle", true);
  const int decimals = placer_.grid().decimals();
  auto coordinate = [decimals](char* out, std::int32_t value) {
    return decimals < 0 ? writeInt(out, value) : writeDecimal(out, value, decimals);
  };
  // Formatted straight into the block where it fits, as most circles do.
  constexpr std::size_t kRoom = 3 * kMaxDecimalChars + 32;  // the numbers and 28 bytes around them
  char line[kRoom];
  char* const start = writer.room(kRoom);
  char* out = start ? start : line;
  if (!marked) out = copyText(out, "<circle");
  out = copyText(out, " cx='");
  out = coordinate(out, centre.x);
  out = copyText(out, "' cy='");
  out = coordinate(out, centre.y);
  out = copyText(out, "' r='");
  // Hundredths, rounded exactly: every build writes the same radius.
  out = theme == nullptr || theme->radius < 0
            ? copyText(out, "1")
            : writeDecimal(out, std::llround(std::min(theme->radius, 1e15) * 100), 2);
  *out++ = '\'';
  const bool plain = !marked && theme == nullptr;
  if (plain) out = copyText(out, "/>\r\n");
  if (start) {
    writer.commit(out);
  } else {
    writer.writeBytes(line, static_cast<std::size_t>(out - line));
  }
  if (plain) return;
  if (!marked) writeTheme(writer, *theme, true);
  closeTag(writer, "circle", marked);
}

void RecordRenderer::writePath(BlockWriter& writer, const RecordGeometry& path,
                               const ElementTheme* theme, bool marked) {
  openTag(writer, "path", marked);
  if (!marked && theme) writeTheme(writer, *theme, path.closed);
  writer.writeAscii(" d='");
  if (path.parts) {
    pathBuilder_.write(writer, *path.parts, placer_.grid());
  } else {
    pathBuilder_.write(writer, *path.poly);
  }
  writer.writeAscii(path.closed ? "z'" : "'");
  closeTag(writer, "path", marked);
}

}  // namespace quillmap
