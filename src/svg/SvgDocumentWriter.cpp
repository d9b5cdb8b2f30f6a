#include "svg/SvgDocumentWriter.h"

#include "svg/NumberText.h"

namespace quillmap {

namespace {

char* append(char* out, std::string_view text) {
  for (char c : text) *out++ = c;
  return out;
}

}  // namespace

SvgDocumentWriter::SvgDocumentWriter(BlockWriter& writer, const ViewTransform& view,
                                     WarningSink& warnings)
    : writer_(writer),
      view_(view),
      warnings_(warnings),
      pathBuilder_(view),
      xFormatter_(view, CoordinateFormatter::kX),
      yFormatter_(view, CoordinateFormatter::kY),
      xyFormatter_(view, CoordinateFormatter::kXY) {
  writeHead();
}

SvgDocumentWriter::~SvgDocumentWriter() {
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

void SvgDocumentWriter::skip(const ShapeRecord& record, WarningKind kind, const std::string& why) {
  warnings_.warn(kind, "record " + std::to_string(record.number) + " at byte " +
                           std::to_string(record.offset) + ": " + why + "; skipped");
}

void SvgDocumentWriter::writeRecord(const ShapeRecord& record) {
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) {
    skip(record, WarningKind::FieldsDoNotFit, "its content is too short to hold a shape type");
    return;
  }
  switch (shapeKind(*type)) {
    case ShapeKind::Point:
      // The formatters' coordinates, read and mapped once for both.
      if (std::optional<WorldPoint> point = firstPoint(record)) {
        writeCircle(view_.toPixel(point->x, point->y));
      } else {
        skip(record, WarningKind::FieldsDoNotFit, "its point does not fit its content length");
      }
      return;
    case ShapeKind::MultiPoint: writeMultiPoint(record); return;
    case ShapeKind::PolyLine: writePath(record, false); return;
    case ShapeKind::Polygon: writePath(record, true); return;
    case ShapeKind::None:
      if (!isKnownShapeType(*type)) {
        skip(record, WarningKind::UnknownType,
             "shape type " + std::to_string(*type) + " is not a shapefile type");
      }
      return;
  }
}

void SvgDocumentWriter::writeCircle(PixelPoint pixel) {
  // Formatted straight into the block where it fits, as most circles do.
  constexpr std::size_t kRoom = 64;  // the longest circle and writeInt's reach
  char line[kRoom];
  char* const start = writer_.room(kRoom);
  char* out = append(start ? start : line, "<circle cx='");
  out = writeInt(out, pixel.x);
  out = append(out, "' cy='");
  out = writeInt(out, pixel.y);
  out = append(out, "' r='1'/>\r\n");
  if (start) {
    writer_.commit(out);
  } else {
    writer_.writeBytes(line, static_cast<std::size_t>(out - line));
  }
}

void SvgDocumentWriter::writeMultiPoint(const ShapeRecord& record) {
  std::optional<MultiPointRecord> multi = MultiPointRecord::read(record);
  if (!multi) {
    skip(record, WarningKind::FieldsDoNotFit, "its points do not fit its content length");
    return;
  }
  // Every point is a site of its own.
  for (std::int32_t i = 0; i < multi->pointCount(); ++i) {
    WorldPoint p = multi->point(i);
    writeCircle(view_.toPixel(p.x, p.y));
  }
}

void SvgDocumentWriter::writePath(const ShapeRecord& record, bool closed) {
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
  WorldBox box = poly->box();
  PixelRect rect = view_.projectBox(box.xMin, box.yMin, box.xMax, box.yMax);
  if (rect.minX == rect.maxX && rect.minY == rect.maxY) return;  // within one pixel

  writer_.writeAscii("<path d='");
  pathBuilder_.write(writer_, *poly);
  writer_.writeAscii(closed ? "z'/>\r\n" : "'/>\r\n");
}

}  // namespace quillmap
