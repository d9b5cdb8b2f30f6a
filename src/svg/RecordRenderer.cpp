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

RecordRenderer::RecordRenderer(const ViewTransform& view, WarningSink& warnings)
    : view_(view), warnings_(warnings), pathBuilder_(view), map_(MapSettings{}) {}

RecordRenderer::RecordRenderer(const ViewTransform& view, const MapSettings& map,
                               const PixelGrid& grid, WarningSink& warnings)
    : view_(view),
      warnings_(warnings),
      pathBuilder_(view),
      map_(map),
      grid_(grid) {
  mapped_ = map_.transforms() || !grid_.truncates();
}

void RecordRenderer::skip(const ShapeRecord& record, WarningKind kind, const std::string& why) {
  warnings_.warn(kind, "record " + std::to_string(record.number) + " at byte " +
                           std::to_string(record.offset) + ": " + why + "; skipped");
}

void RecordRenderer::render(const ShapeRecord& record, BlockWriter& writer, const ElementTheme* theme) {
  theme_ = theme;
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) {
    skip(record, WarningKind::FieldsDoNotFit, "its content is too short to hold a shape type");
    return;
  }
  const ShapeKind kind = shapeKind(*type);
  if (theme_ && theme_->skipCircle && (kind == ShapeKind::Point || kind == ShapeKind::MultiPoint)) return;
  switch (kind) {
    case ShapeKind::Point:
      if (std::optional<WorldPoint> point = firstPoint(record)) {
        if (mapped_) {
          writeMappedCircle(writer, *point);
          return;
        }
        writeCircle(writer, view_.toPixel(point->x, point->y));
      } else {
        skip(record, WarningKind::FieldsDoNotFit, "its point does not fit its content length");
      }
      return;
    case ShapeKind::MultiPoint: writeMultiPoint(writer, record); return;
    case ShapeKind::PolyLine: writePath(writer, record, false); return;
    case ShapeKind::Polygon: writePath(writer, record, true); return;
    case ShapeKind::None:
      if (!isKnownShapeType(*type)) {
        skip(record, WarningKind::UnknownType,
             "shape type " + std::to_string(*type) + " is not a shapefile type");
      }
      return;
  }
}

void RecordRenderer::writeThemedCircleEnd(BlockWriter& writer) {
  char text[kMaxDecimalChars + 8];
  char* out = copyText(text, "' r='");
  // Hundredths, rounded exactly: every build writes the same radius.
  out = theme_->radius < 0 ? copyText(out, "1")
                           : writeDecimal(out, std::llround(std::min(theme_->radius, 1e15) * 100), 2);
  *out++ = '\'';
  writer.writeBytes(text, static_cast<std::size_t>(out - text));
  writeTheme(writer, *theme_, true);
  writer.writeAscii("/>\r\n");
}

void RecordRenderer::writePathStart(BlockWriter& writer, bool closed) {
  if (theme_) {
    writer.writeAscii("<path");
    writeTheme(writer, *theme_, closed);
    writer.writeAscii(" d='");
  } else {
    writer.writeAscii("<path d='");
  }
}

void RecordRenderer::writeCircle(BlockWriter& writer, PixelPoint pixel) {
  if (theme_) {
    char line[2 * kMaxIntChars + 24];
    char* out = copyText(line, "<circle cx='");
    out = writeInt(out, pixel.x);
    out = copyText(out, "' cy='");
    out = writeInt(out, pixel.y);
    writer.writeBytes(line, static_cast<std::size_t>(out - line));
    writeThemedCircleEnd(writer);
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

void RecordRenderer::writeMappedCircle(BlockWriter& writer, WorldPoint point) {
  GeoPoint mapped;
  if (!map_.mapPoint({point.x, point.y}, mapped)) return;
  const PixelPoint pixel = grid_.place(view_, mapped.x, mapped.y);
  if (grid_.truncates()) {
    writeCircle(writer, pixel);
    return;
  }
  char line[2 * kMaxDecimalChars + 40];
  char* out = copyText(line, "<circle cx='");
  out = writeDecimal(out, pixel.x, grid_.decimals());
  out = copyText(out, "' cy='");
  out = writeDecimal(out, pixel.y, grid_.decimals());
  if (theme_) {
    writer.writeBytes(line, static_cast<std::size_t>(out - line));
    writeThemedCircleEnd(writer);
    return;
  }
  out = copyText(out, "' r='1'/>\r\n");
  writer.writeBytes(line, static_cast<std::size_t>(out - line));
}

void RecordRenderer::writeMultiPoint(BlockWriter& writer, const ShapeRecord& record) {
  std::optional<MultiPointRecord> multi = MultiPointRecord::read(record);
  if (!multi) {
    skip(record, WarningKind::FieldsDoNotFit, "its points do not fit its content length");
    return;
  }
  if (mapped_) {
    if (std::optional<WorldBox> b = box(record);
        b && map_.placeRecord({b->xMin, b->yMin, b->xMax, b->yMax}) == BoxRelation::Outside) {
      return;
    }
    for (std::int32_t i = 0; i < multi->pointCount(); ++i) writeMappedCircle(writer, multi->point(i));
    return;
  }
  // Every point is a site of its own.
  for (std::int32_t i = 0; i < multi->pointCount(); ++i) {
    WorldPoint p = multi->point(i);
    writeCircle(writer, view_.toPixel(p.x, p.y));
  }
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
    writeMappedPath(writer, *poly, closed);
    return;
  }
  WorldBox box = poly->box();
  PixelRect rect = view_.projectBox(box.xMin, box.yMin, box.xMax, box.yMax);
  if (rect.minX == rect.maxX && rect.minY == rect.maxY) return;  // within one pixel

  writePathStart(writer, closed);
  pathBuilder_.write(writer, *poly);
  writer.writeAscii(closed ? "z'/>\r\n" : "'/>\r\n");
}

void RecordRenderer::writeMappedPath(BlockWriter& writer, const PolyRecord& poly, bool closed) {
  const WorldBox b = poly.box();
  const BoxRelation place = map_.placeRecord({b.xMin, b.yMin, b.xMax, b.yMax});
  if (place == BoxRelation::Outside) return;  // its points are never read
  parts_.clear();
  for (std::int32_t i = 0; i < poly.partCount(); ++i) {
    const std::int32_t count = poly.partPointCount(i);
    if (count < 2) continue;
    const std::uint8_t* p = poly.partPoints(i);
    points_.clear();
    for (std::int32_t k = 0; k < count; ++k, p += 16) points_.push_back({loadDouble(p), loadDouble(p + 8)});
    map_.addPart(points_, closed, place == BoxRelation::Crossing, parts_);
  }
  // Nothing drawn, or all of it within one point of the grid: no element.
  if (parts_.partCount() == 0) return;
  const GeoPoint start = parts_.part(0).front();
  const PixelPoint first = grid_.place(view_, start.x, start.y);
  bool spread = false;
  for (std::size_t i = 0; i < parts_.partCount() && !spread; ++i) {
    for (GeoPoint q : parts_.part(i)) {
      if (!(grid_.place(view_, q.x, q.y) == first)) {
        spread = true;
        break;
      }
    }
  }
  if (!spread) return;

  writePathStart(writer, closed);
  pathBuilder_.write(writer, parts_, grid_);
  writer.writeAscii(closed ? "z'/>\r\n" : "'/>\r\n");
}

}  // namespace quillmap
