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
    : view_(view),
      warnings_(warnings),
      pathBuilder_(view),
      map_(map),
      grid_(grid) {
  mapped_ = map_.transforms() || !grid_.truncates();
  if (attributes != nullptr) {
    markup_.emplace(attributes->table, attributes->fields, attributes->repeats);
  }
}

bool RecordRenderer::startMarkup(const ShapeRecord& record, bool fills) {
  if (!markup_) return false;
  // Rows go with records by position, which the walk counts from 1.
  markup_->start(record.number - 1, record.number, notes_);
  if (theme_) {
    if (fills && !theme_->classToken.empty()) markup_->addClass(theme_->classToken);
    if (fills && !theme_->fill.empty()) markup_->addAttribute("fill", theme_->fill);
    if (!theme_->stroke.empty()) markup_->addAttribute("stroke", theme_->stroke);
  }
  return true;
}

void RecordRenderer::openElement(BlockWriter& writer, std::string_view name) {
  writer.writeAscii("<");
  writer.writeAscii(name);
  writer.writeAscii(markup_->startTagText());
}

void RecordRenderer::closeElement(BlockWriter& writer, std::string_view name) {
  const std::string& title = markup_->titleText();
  if (title.empty()) {
    writer.writeAscii("/>\r\n");
    return;
  }
  writer.writeAscii(">");
  writer.writeAscii(title);
  writer.writeAscii("</");
  writer.writeAscii(name);
  writer.writeAscii(">\r\n");
}

void RecordRenderer::skip(const ShapeRecord& record, WarningKind kind, const std::string& why) {
  outcome_ = RenderOutcome::Damaged;
  warnings_.warn(kind, "record " + std::to_string(record.number) + " at byte " +
                           std::to_string(record.offset) + ": " + why + "; skipped");
}

RenderOutcome RecordRenderer::render(const ShapeRecord& record, BlockWriter& writer,
                                     const ElementTheme* theme) {
  theme_ = theme;
  outcome_ = RenderOutcome::Drawn;
  // Plain points first: most of a point file's time is spent per record.
  constexpr std::size_t kPointRecordSize = 28;
  if (!mapped_ && !theme && !markup_ && record.bytes.size() >= kPointRecordSize) {
    const std::uint8_t* at = record.bytes.data();
    if (shapeKind(loadLittleInt32(at + 8)) == ShapeKind::Point) {
      writeCircle(writer, view_.toPixel(loadDouble(at + 12), loadDouble(at + 20)));
      return outcome_;
    }
  }
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) {
    skip(record, WarningKind::FieldsDoNotFit, "its content is too short to hold a shape type");
    return outcome_;
  }
  const ShapeKind kind = shapeKind(*type);
  if (theme_ && theme_->skipCircle && (kind == ShapeKind::Point || kind == ShapeKind::MultiPoint)) {
    return RenderOutcome::TooSmall;  // a radius of 0
  }
  switch (kind) {
    case ShapeKind::Point:
      if (std::optional<Point> point = firstPoint(record)) {
        if (mapped_) {
          if (!writeMappedCircle(writer, *point, &record)) outcome_ = RenderOutcome::Outside;
          return outcome_;
        }
        writeCircle(writer, view_.toPixel(point->x, point->y), startMarkup(record, true));
      } else {
        skip(record, WarningKind::FieldsDoNotFit, "its point does not fit its content length");
      }
      return outcome_;
    case ShapeKind::MultiPoint: writeMultiPoint(writer, record); return outcome_;
    case ShapeKind::PolyLine: writePath(writer, record, false); return outcome_;
    case ShapeKind::Polygon: writePath(writer, record, true); return outcome_;
    case ShapeKind::None:
      if (*type == shape_type::kNull) return RenderOutcome::Null;
      if (isKnownShapeType(*type)) return RenderOutcome::NotDrawable;
      skip(record, WarningKind::UnknownType,
           "shape type " + std::to_string(*type) + " is not a shapefile type");
      return outcome_;
  }
  return outcome_;
}

void RecordRenderer::writeCircleText(BlockWriter& writer, std::string_view x, std::string_view y,
                                     bool marked) {
  if (marked) {
    openElement(writer, "circle");
  } else {
    writer.writeAscii("<circle");
  }
  char text[3 * kMaxDecimalChars + 24];
  char* out = copyText(text, " cx='");
  out = copyText(out, x);
  out = copyText(out, "' cy='");
  out = copyText(out, y);
  out = copyText(out, "' r='");
  // Hundredths, rounded exactly: every build writes the same radius.
  out = theme_ == nullptr || theme_->radius < 0
            ? copyText(out, "1")
            : writeDecimal(out, std::llround(std::min(theme_->radius, 1e15) * 100), 2);
  *out++ = '\'';
  writer.writeBytes(text, static_cast<std::size_t>(out - text));
  if (marked) {
    closeElement(writer, "circle");
    return;
  }
  if (theme_) writeTheme(writer, *theme_, true);
  writer.writeAscii("/>\r\n");
}

void RecordRenderer::writePathStart(BlockWriter& writer, bool closed, bool marked) {
  if (marked) {
    openElement(writer, "path");
    writer.writeAscii(" d='");
  } else if (theme_) {
    writer.writeAscii("<path");
    writeTheme(writer, *theme_, closed);
    writer.writeAscii(" d='");
  } else {
    writer.writeAscii("<path d='");
  }
}

void RecordRenderer::writePathEnd(BlockWriter& writer, bool closed, bool marked) {
  if (!marked) {
    writer.writeAscii(closed ? "z'/>\r\n" : "'/>\r\n");
    return;
  }
  writer.writeAscii(closed ? "z'" : "'");
  closeElement(writer, "path");
}

void RecordRenderer::writeCircle(BlockWriter& writer, PixelPoint pixel, bool marked) {
  if (theme_ || marked) {
    char x[24];  // writeInt's reach
    char y[24];
    writeCircleText(writer, std::string_view(x, static_cast<std::size_t>(writeInt(x, pixel.x) - x)),
                    std::string_view(y, static_cast<std::size_t>(writeInt(y, pixel.y) - y)), marked);
    return;
  }
  // Formatted straight into the block where it fits, as most circles do.
  constexpr std::size_t kRoom = 64;  // more than the longest circle, 51 bytes
  char line[kRoom];
  char* const start = writer.room(kRoom);
  char* out = copyText(start ? start : line, "<circle cx='");
  out = writeInt(out, pixel.x);
  out = copyText(out, "' cy='");
  out = writeInt(out, pixel.y);
  out = copyText(out, "' r='1'/>\r\n");
  if (start) {
    writer.commit(out);
  } else {
    writer.writeBytes(line, static_cast<std::size_t>(out - line));
  }
}

bool RecordRenderer::writeMappedCircle(BlockWriter& writer, Point point,
                                       const ShapeRecord* record) {
  Point mapped;
  if (!map_.mapPoint(point, mapped)) return false;
  const bool marked = record != nullptr && startMarkup(*record, true);
  const PixelPoint pixel = grid_.place(view_, mapped.x, mapped.y);
  if (grid_.truncates()) {
    writeCircle(writer, pixel, marked);
    return true;
  }
  char x[kMaxDecimalChars];
  char y[kMaxDecimalChars];
  const char* xEnd = writeDecimal(x, pixel.x, grid_.decimals());
  const char* yEnd = writeDecimal(y, pixel.y, grid_.decimals());
  writeCircleText(writer, std::string_view(x, static_cast<std::size_t>(xEnd - x)),
                  std::string_view(y, static_cast<std::size_t>(yEnd - y)), marked);
  return true;
}

void RecordRenderer::writeMultiPoint(BlockWriter& writer, const ShapeRecord& record) {
  std::optional<MultiPointRecord> multi = MultiPointRecord::read(record);
  if (!multi) {
    skip(record, WarningKind::FieldsDoNotFit, "its points do not fit its content length");
    return;
  }
  if (multi->pointCount() == 0) {
    outcome_ = RenderOutcome::Null;
    return;
  }
  if (mapped_) {
    if (std::optional<Box> b = box(record); b && map_.placeRecord(*b) == BoxRelation::Outside) {
      outcome_ = RenderOutcome::Outside;
      return;
    }
  }
  // Every point is a site of its own; with a row they are one element.
  const bool grouped = startMarkup(record, true);
  if (grouped) {
    openElement(writer, "g");
    writer.writeAscii(">");
    writer.writeAscii(markup_->titleText());
    writer.writeAscii("\r\n");
  }
  bool drawn = !mapped_;
  for (std::int32_t i = 0; i < multi->pointCount(); ++i) {
    Point p = multi->point(i);
    if (mapped_) {
      drawn = writeMappedCircle(writer, p, nullptr) || drawn;
    } else {
      writeCircle(writer, view_.toPixel(p.x, p.y));
    }
  }
  if (!drawn) outcome_ = RenderOutcome::Outside;
  if (grouped) writer.writeAscii("</g>\r\n");
}

void RecordRenderer::writePath(BlockWriter& writer, const ShapeRecord& record,
                               bool closed) {
  PolyRecord::Problem problem = PolyRecord::Problem::None;
  std::optional<PolyRecord> poly = PolyRecord::read(record, &problem);
  if (!poly) {
    if (problem == PolyRecord::Problem::PartOutsidePoints) {
      skip(record, WarningKind::PartOutside, "a part points outside its points");
    } else {
      skip(record, WarningKind::FieldsDoNotFit, "its parts and points do not fit its content length");
    }
    return;
  }
  if (mapped_) {
    writeMappedPath(writer, record, *poly, closed);
    return;
  }
  // With markup a record keeps its element however small.
  const bool marked = startMarkup(record, closed);
  if (!marked) {
    PixelRect rect = view_.projectBox(poly->box());
    if (rect.minX == rect.maxX && rect.minY == rect.maxY) {  // within one pixel
      outcome_ = RenderOutcome::TooSmall;
      return;
    }
  }

  writePathStart(writer, closed, marked);
  pathBuilder_.write(writer, *poly);
  writePathEnd(writer, closed, marked);
}

void RecordRenderer::writeMappedPath(BlockWriter& writer, const ShapeRecord& record,
                                     const PolyRecord& poly, bool closed) {
  const BoxRelation place = map_.placeRecord(poly.box());
  if (place == BoxRelation::Outside) {  // its points are never read
    outcome_ = RenderOutcome::Outside;
    return;
  }
  parts_.clear();
  for (std::int32_t i = 0; i < poly.partCount(); ++i) {
    const PolyRecord::Points part = poly.part(i);
    const std::int32_t count = part.count;
    if (count < 2) continue;
    const std::uint8_t* p = part.first;
    points_.clear();
    for (std::int32_t k = 0; k < count; ++k, p += 16) points_.push_back({loadDouble(p), loadDouble(p + 8)});
    map_.addPart(points_, closed, place == BoxRelation::Crossing, parts_);
  }
  // Nothing drawn, or all of it within one point of the grid: no element,
  // unless the record carries markup and some of it is on the map.
  if (parts_.partCount() == 0) {
    outcome_ = RenderOutcome::Outside;
    return;
  }
  if (startMarkup(record, closed)) {
    writePathStart(writer, closed, true);
    pathBuilder_.write(writer, parts_, grid_);
    writePathEnd(writer, closed, true);
    return;
  }
  const Point start = parts_.part(0).front();
  const PixelPoint first = grid_.place(view_, start.x, start.y);
  bool spread = false;
  for (std::size_t i = 0; i < parts_.partCount() && !spread; ++i) {
    for (Point q : parts_.part(i)) {
      if (!(grid_.place(view_, q.x, q.y) == first)) {
        spread = true;
        break;
      }
    }
  }
  if (!spread) {
    outcome_ = RenderOutcome::TooSmall;
    return;
  }

  writePathStart(writer, closed, false);
  pathBuilder_.write(writer, parts_, grid_);
  writePathEnd(writer, closed, false);
}

}  // namespace quillmap
