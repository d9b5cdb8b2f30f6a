#include "svg/RecordRenderer.h"

#include "text/NumberText.h"

namespace quillmap {

namespace {

char* append(char* out, std::string_view text) {
  for (char c : text) *out++ = c;
  return out;
}

}  // namespace

RecordRenderer::RecordRenderer(const ViewTransform& view, WarningSink& warnings)
    : view_(view), warnings_(warnings), pathBuilder_(view) {}

void RecordRenderer::skip(const ShapeRecord& record, WarningKind kind, const std::string& why) {
  warnings_.warn(kind, "record " + std::to_string(record.number) + " at byte " +
                           std::to_string(record.offset) + ": " + why + "; skipped");
}

void RecordRenderer::render(const ShapeRecord& record, BlockWriter& writer) {
  std::optional<std::int32_t> type = shapeType(record);
  if (!type) {
    skip(record, WarningKind::FieldsDoNotFit, "its content is too short to hold a shape type");
    return;
  }
  switch (shapeKind(*type)) {
    case ShapeKind::Point:
      if (std::optional<WorldPoint> point = firstPoint(record)) {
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

void RecordRenderer::writeCircle(BlockWriter& writer, PixelPoint pixel) {
  // Formatted straight into the block where it fits, as most circles do.
  constexpr std::size_t kRoom = 64;  // the longest circle and writeInt's reach
  char line[kRoom];
  char* const start = writer.room(kRoom);
  char* out = append(start ? start : line, "<circle cx='");
  out = writeInt(out, pixel.x);
  out = append(out, "' cy='");
  out = writeInt(out, pixel.y);
  out = append(out, "' r='1'/>\r\n");
  if (start) {
    writer.commit(out);
  } else {
    writer.writeBytes(line, static_cast<std::size_t>(out - line));
  }
}

void RecordRenderer::writeMultiPoint(BlockWriter& writer, const ShapeRecord& record) {
  std::optional<MultiPointRecord> multi = MultiPointRecord::read(record);
  if (!multi) {
    skip(record, WarningKind::FieldsDoNotFit, "its points do not fit its content length");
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
  WorldBox box = poly->box();
  PixelRect rect = view_.projectBox(box.xMin, box.yMin, box.xMax, box.yMax);
  if (rect.minX == rect.maxX && rect.minY == rect.maxY) return;  // within one pixel

  writer.writeAscii("<path d='");
  pathBuilder_.write(writer, *poly);
  writer.writeAscii(closed ? "z'/>\r\n" : "'/>\r\n");
}

}  // namespace quillmap
