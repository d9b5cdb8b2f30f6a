// The element of one record: a circle for each point, a path for a
// polyline or polygon, nothing for a record that draws nothing. A record
// that cannot be read is skipped with a warning. Each renderer has its own
// path builder, so renderers can work side by side on different records.
//
// With attributes from the table, every record that has a drawable shape
// on the map gives exactly one element, however small, carrying its row's
// markup: a multipoint becomes a group around its circles.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag/WarningSink.h"
#include "geometry/MapGeometry.h"
#include "geometry/PixelGrid.h"
#include "geometry/ViewTransform.h"
#include "shapefile/ShapeLayout.h"
#include "svg/AttributeMarkup.h"
#include "svg/BlockWriter.h"
#include "svg/PathDataBuilder.h"
#include "theme/ElementTheme.h"

namespace quillmap {

// What became of one record.
enum class RenderOutcome {
  Drawn,        // its element was written
  TooSmall,     // within one pixel, or a circle of radius 0: nothing written
  Null,         // a null shape, or one with no points
  NotDrawable,  // a shape type with no element (multipatch)
  Damaged,      // skipped with a warning
  Outside,      // left out by the map: outside the zoom box, or on the far side
};

class RecordRenderer {
 public:
  // `attributes`, null for none, must outlive the renderer.
  RecordRenderer(const ViewTransform& view, WarningSink& warnings,
                 const RecordAttributes* attributes = nullptr);
  // With a projection, a zoom box or a finer grid: records wholly outside
  // the box are skipped before their points are read, the rest are clipped,
  // projected and placed on `grid`.
  RecordRenderer(const ViewTransform& view, const MapSettings& map, const PixelGrid& grid,
                 WarningSink& warnings, const RecordAttributes* attributes = nullptr);
  RecordRenderer(const RecordRenderer&) = delete;
  RecordRenderer& operator=(const RecordRenderer&) = delete;

  // Writes the record's element, if it has one, to `writer`, with what a
  // thematic style adds to it, if any.
  RenderOutcome render(const ShapeRecord& record, BlockWriter& writer,
                       const ElementTheme* theme = nullptr);

  // What the attribute markup of the records so far has to say.
  const AttributeNotes& attributeNotes() const { return notes_; }
  // The notes so far, which start again from none: a renderer that draws
  // batches of records hands over each batch's notes.
  AttributeNotes takeAttributeNotes() { return std::exchange(notes_, AttributeNotes{}); }

 private:
  void writeCircle(BlockWriter& writer, PixelPoint pixel, bool marked = false);
  // A circle from its coordinates' text: the markup when `marked`, the
  // radius, the theme's attributes and the end.
  void writeCircleText(BlockWriter& writer, std::string_view x, std::string_view y, bool marked);
  // Starts the markup of the record's element, with the theme's class and
  // colours in it; false without a table.
  bool startMarkup(const ShapeRecord& record, bool fills);
  // The start tag's name and markup, and after the shape's own attributes
  // the end: "/>" or the title and the end tag.
  void openElement(BlockWriter& writer, std::string_view name);
  void closeElement(BlockWriter& writer, std::string_view name);
  // A point in the input's coordinates, through the map settings and grid;
  // `record` null for a point of a multipoint, whose group has the markup.
  // False when the map leaves it out.
  bool writeMappedCircle(BlockWriter& writer, Point point, const ShapeRecord* record);
  void writeMappedPath(BlockWriter& writer, const ShapeRecord& record, const PolyRecord& poly,
                       bool closed);
  void writeMultiPoint(BlockWriter& writer, const ShapeRecord& record);
  void writePath(BlockWriter& writer, const ShapeRecord& record, bool closed);
  void skip(const ShapeRecord& record, WarningKind kind, const std::string& why);
  void writePathStart(BlockWriter& writer, bool closed, bool marked);
  void writePathEnd(BlockWriter& writer, bool closed, bool marked);

  ViewTransform view_;
  WarningSink& warnings_;
  PathDataBuilder pathBuilder_;
  // Whether records go through map_ and grid_ at all.
  bool mapped_ = false;
  MapGeometry map_;
  PixelGrid grid_;
  std::vector<Point> points_;  // one part's points, reused
  PartList parts_;
  const ElementTheme* theme_ = nullptr;  // the record's, during render()
  std::optional<ElementAttributes> markup_;
  AttributeNotes notes_;
  // What became of the record being rendered.
  RenderOutcome outcome_ = RenderOutcome::Drawn;
};

}  // namespace quillmap
