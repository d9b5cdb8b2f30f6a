/*
 * Walks the layer's main file once and marks, by zero-based row, each kept record whose box is not
 * outside the zoom box. An absent result means that no zoom selection applies, which differs from
 * a selection that keeps nothing.
 */
#include "convert/DrawnRecords.h"

#include "geometry/Clip.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"

namespace quillmap {

std::optional<RowSelection> drawnRecords(const LayerInputs& inputs, const LayerRequest& request,
                                         const MapSettings& map, const RowSelection* kept) {
  if (!map.clip || map.reprojection || !request.theme.needsTable() || request.theme.classesFromAll) {
    return std::nullopt;
  }
  const Box& zoom = *map.clip;
  RowSelection drawn;
  NullWarningSink quiet;  // the drawing walk tells what this one meets
  RecordWalker walk(inputs.mainFile, quiet, inputs.index);
  ShapeRecord record;
  while (walk.next(record)) {
    const std::uint64_t row = record.number - 1;
    // Growing before the tests gives a skipped or shapeless record its 0 too: record 5 makes the
    // list at least five long.
    if (drawn.rows.size() <= row) drawn.rows.resize(static_cast<std::size_t>(row) + 1, 0);
    if (kept && !kept->keeps(row)) continue;
    std::optional<Box> b = box(record);
    if (!b) {
      const std::optional<std::int32_t> type = shapeType(record);
      const std::optional<Point> p = type && shapeKind(*type) == ShapeKind::Point ? firstPoint(record) : std::nullopt;
      if (!p) continue;
      b = Box{p->x, p->y, p->x, p->y};
    }
    drawn.rows[static_cast<std::size_t>(row)] = relate(*b, zoom) != BoxRelation::Outside;
  }
  return drawn;
}

}  // namespace quillmap
