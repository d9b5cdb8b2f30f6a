// Prints what the shapefile reader makes of a main file, one line a record:
//   <number> <offset> <shape type> <parts> <points> <first x> <first y>
// with "-" for what the type does not have. Warnings go to standard error.
// The exit status is 1 when the file cannot be opened or read.
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string_view>

#include "shapefile/MappedFile.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"

namespace {

class StderrSink final : public quillmap::WarningSink {
 public:
  void warn(quillmap::WarningKind, std::string_view message) override {
    std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(message.size()), message.data());
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace quillmap;
  if (argc != 2) {
    std::fprintf(stderr, "usage: shape_dump <file.shp>\n");
    return 2;
  }
  MappedFile file;
  try {
    file.open(argv[1], true, 0);
  } catch (const OpenFailure& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  const Bytes bytes = file.bytes();
  if (bytes.size() < kHeaderSize || fileCode(bytes) != kShapefileCode) {
    std::fprintf(stderr, "%s is not a shapefile\n", argv[1]);
    return 1;
  }
  StderrSink warnings;
  RecordWalker walker(bytes, warnings);
  ShapeRecord record;
  int status = 0;
  while (walker.next(record)) {
    std::printf("%" PRIu64 " %" PRIu64 " ", record.number, record.offset);
    std::optional<std::int32_t> type = shapeType(record);
    if (!type) {
      std::printf("-\n");
      status = 1;
      continue;
    }
    std::printf("%d ", *type);
    std::int64_t parts = -1;
    std::int64_t points = -1;
    switch (shapeKind(*type)) {
      case ShapeKind::Point:
        parts = 0;
        points = 1;
        break;
      case ShapeKind::MultiPoint:
        if (std::optional<MultiPointRecord> multi = MultiPointRecord::read(record)) {
          parts = 0;
          points = multi->pointCount();
        }
        break;
      case ShapeKind::PolyLine:
      case ShapeKind::Polygon:
        if (std::optional<PolyRecord> poly = PolyRecord::read(record)) {
          parts = poly->partCount();
          points = poly->pointCount();
        }
        break;
      case ShapeKind::None: break;
    }
    if (parts < 0) {
      std::printf("- - ");
      if (shapeKind(*type) != ShapeKind::None) status = 1;  // drawable, yet unreadable
    } else {
      std::printf("%" PRId64 " %" PRId64 " ", parts, points);
    }
    if (std::optional<Point> first = firstPoint(record)) {
      std::printf("%.17g %.17g\n", first->x, first->y);
    } else {
      std::printf("- -\n");
    }
  }
  return status;
}
