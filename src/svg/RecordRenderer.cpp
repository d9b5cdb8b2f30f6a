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

// "<circle cx='…' cy='…' r='1'/>" in whole pixels, formatted straight into
// the block where it fits, as most circles do.
void writePlainCircle(BlockWriter& writer, std::int32_t x, std::int32_t y) {
  constexpr std::size_t kRoom = 64;  // more than the longest circle, 51 bytes
  char line[kRoom];
  char* const start = writer.room(kRoom);
  char* out = copyText(start ? start : line, "<circle cx='");
  out = writeInt(out, x);
  out = copyText(out, "' cy='");
  out = writeInt(out, y);
  out = copyText(out, "' r='1'/>\r\n");
  if (start) {
    writer.commit(out);
  } else {
    writer.writeBytes(line, static_cast<std::size_t>(out - line));
  }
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
  plainCircles_ = !markup_ && grid.truncates();
}

RenderOutcome RecordRenderer::render(const ShapeRecord& record, BlockWriter& writer,
                                     const ElementTheme* theme) {
  const RecordGeometry geometry = placer_.place(record, theme == nullptr || !theme->skipCircle);
  if (keepsPlaced_) placed_ = geometry;
  if (geometry.shape == RecordGeometry::Shape::Circle && plainCircles_ && theme == nullptr) {
    // Most of a point file: what writeElement writes, without its calls.
    // The coordinates go one by one, as they were stored: a load of both
    // at once would wait for the stores.
    writePlainCircle(writer, geometry.centre.x, geometry.centre.y);
  } else if (geometry.shape != RecordGeometry::Shape::None) {
    writeElement(writer, record, geometry, theme);
  }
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
  const int decimals = placer_.grid().decimals();
  if (!marked && theme == nullptr && decimals < 0) {  // as the points of most multipoints
    writePlainCircle(writer, centre.x, centre.y);
    return;
  }
  if (marked) {
    openTag(writer, "circle", true);
  } else {
    writer.writeAscii("<circle");
  }
  auto coordinate = [decimals](char* out, std::int32_t value) {
    return decimals < 0 ? writeInt(out, value) : writeDecimal(out, value, decimals);
  };
  char text[3 * kMaxDecimalChars + 24];
  char* out = copyText(text, " cx='");
  out = coordinate(out, centre.x);
  out = copyText(out, "' cy='");
  out = coordinate(out, centre.y);
  out = copyText(out, "' r='");
  // Hundredths, rounded exactly: every build writes the same radius.
  out = theme == nullptr || theme->radius < 0
            ? copyText(out, "1")
            : writeDecimal(out, std::llround(std::min(theme->radius, 1e15) * 100), 2);
  *out++ = '\'';
  writer.writeBytes(text, static_cast<std::size_t>(out - text));
  if (!marked && theme) writeTheme(writer, *theme, true);
  closeTag(writer, "circle", marked);
}

void RecordRenderer::writePath(BlockWriter& writer, const RecordGeometry& path,
                               const ElementTheme* theme, bool marked) {
  if (merged_ && !marked) return mergePath(path, theme);
  openTag(writer, "path", marked);
  if (!marked && theme) writeTheme(writer, *theme, path.closed);
  writer.writeAscii(" d='");
  pathBuilder_.setRings(path.closed);
  if (path.parts) {
    pathBuilder_.write(writer, *path.parts, placer_.grid());
  } else {
    pathBuilder_.write(writer, *path.poly);
  }
  writer.writeAscii(path.closed ? "z'" : "'");
  closeTag(writer, "path", marked);
}

void RecordRenderer::mergePath(const RecordGeometry& path, const ElementTheme* theme) {
  mergedData_.bytes.clear();
  const std::int32_t wrote =
      path.parts ? pathBuilder_.write(mergedData_, *path.parts, placer_.grid()) : pathBuilder_.write(mergedData_, *path.poly);
  // A "z" with no subpath before it would end the whole merged path.
  if (wrote == 0) return;
  if (path.closed) mergedData_.writeAscii("z");
  mergedData_.flushAll();
  merged_->add(theme, path.closed, pathBuilder_.recordStart(),
               static_cast<std::int64_t>(placer_.grid().stepsPerPixel()), mergedData_.bytes);
}

}  // namespace quillmap
