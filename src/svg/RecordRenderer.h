// The element of one record: a circle for each point, a path for a
// polyline or polygon, nothing for a record that draws nothing. A record
// that cannot be read is skipped with a warning. Each renderer has its own
// path builder, so renderers can work side by side on different records.
#pragma once

#include <string>

#include <vector>

#include "diag/WarningSink.h"
#include "geometry/MapGeometry.h"
#include "geometry/PixelGrid.h"
#include "geometry/ViewTransform.h"
#include "shapefile/ShapeLayout.h"
#include "svg/BlockWriter.h"
#include "svg/ElementTheme.h"
#include "svg/PathDataBuilder.h"

namespace quillmap {

class RecordRenderer {
 public:
  RecordRenderer(const ViewTransform& view, WarningSink& warnings);
  // With a projection, a zoom box or a finer grid: records wholly outside
  // the box are skipped before their points are read, the rest are clipped,
  // projected and placed on `grid`.
  RecordRenderer(const ViewTransform& view, const MapSettings& map, const PixelGrid& grid,
                 WarningSink& warnings);
  RecordRenderer(const RecordRenderer&) = delete;
  RecordRenderer& operator=(const RecordRenderer&) = delete;

  // Writes the record's element, if it has one, to `writer`, with what a
  // thematic style adds to it, if any.
  void render(const ShapeRecord& record, BlockWriter& writer, const ElementTheme* theme = nullptr);

 private:
  void writeCircle(BlockWriter& writer, PixelPoint pixel);
  // A point in the input's coordinates, through the map settings and grid.
  void writeMappedCircle(BlockWriter& writer, WorldPoint point);
  void writeMappedPath(BlockWriter& writer, const PolyRecord& poly, bool closed);
  void writeMultiPoint(BlockWriter& writer, const ShapeRecord& record);
  void writePath(BlockWriter& writer, const ShapeRecord& record, bool closed);
  void skip(const ShapeRecord& record, WarningKind kind, const std::string& why);
  // The radius and the theme's attributes of a circle whose centre is
  // written, and the element's end.
  void writeThemedCircleEnd(BlockWriter& writer);
  void writePathStart(BlockWriter& writer, bool closed);

  ViewTransform view_;
  WarningSink& warnings_;
  PathDataBuilder pathBuilder_;
  // Whether records go through map_ and grid_ at all.
  bool mapped_ = false;
  MapGeometry map_;
  PixelGrid grid_;
  std::vector<GeoPoint> points_;  // one part's points, reused
  PartList parts_;
  const ElementTheme* theme_ = nullptr;  // the record's, during render()
};

}  // namespace quillmap
