// The element of one record: a circle for each point, a path for a
// polyline or polygon, nothing for a record that draws nothing. A record is
// first placed on the map (RecordPlacer), then its element is written, with
// its row's markup or a thematic style's attributes. Each renderer has its
// own buffers, so renderers can work side by side on different records.
//
// With attributes from the table, every record that has a drawable shape
// on the map gives exactly one element, however small, carrying its row's
// markup: a multipoint becomes a group around its circles.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "diag/WarningSink.h"
#include "geometry/MapGeometry.h"
#include "geometry/PixelGrid.h"
#include "geometry/ViewTransform.h"
#include "shapefile/ShapeLayout.h"
#include "svg/AttributeMarkup.h"
#include "svg/BlockWriter.h"
#include "svg/MergedPaths.h"
#include "svg/PathDataBuilder.h"
#include "svg/RecordPlacer.h"
#include "theme/ElementTheme.h"

namespace quillmap {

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

  // Keeps each record's placed geometry for placed(), valid until the next
  // record: what its label is placed on.
  void keepPlaced() { keepsPlaced_ = true; }
  const RecordGeometry& placed() const { return placed_; }

  // The notes of the attribute markup so far, which start again from none:
  // a renderer that draws batches of records hands over each batch's notes.
  // How the paths from now on are simplified: see PathDataBuilder.
  void setSimplification(const SimplifyOptions& options, const JunctionSet* junctions) {
    pathBuilder_.setSimplification(options, junctions);
  }

  AttributeNotes takeAttributeNotes() { return std::exchange(notes_, AttributeNotes{}); }

  // With `paths`, a path without the row's markup joins its style's path
  // there instead of being written; null writes each as its own again.
  void mergeInto(MergedPaths* paths) { merged_ = paths; }

 private:
  void writeElement(BlockWriter& writer, const ShapeRecord& record, const RecordGeometry& geometry,
                    const ElementTheme* theme);
  // Starts the row's markup of the record's element, with the theme's class
  // and colours in it; false without a table.
  bool startMarkup(const ShapeRecord& record, const ElementTheme* theme, bool fills);
  // "<name" and the markup's attributes, when `marked`.
  void openTag(BlockWriter& writer, std::string_view name, bool marked);
  // "/>", or with the markup's title the title and the end tag.
  void closeTag(BlockWriter& writer, std::string_view name, bool marked);
  // Unmarked, the theme's attributes follow a circle's radius and come
  // before a path's data, as documents have always had them.
  void writeCircle(BlockWriter& writer, PixelPoint centre, const ElementTheme* theme, bool marked);
  void writePath(BlockWriter& writer, const RecordGeometry& path, const ElementTheme* theme, bool marked);
  void mergePath(const RecordGeometry& path, const ElementTheme* theme);

  RecordPlacer placer_;
  PathDataBuilder pathBuilder_;
  std::optional<ElementAttributes> markup_;
  AttributeNotes notes_;
  // Circles without a theme are "<circle cx='1' cy='2' r='1'/>": no markup,
  // whole pixels.
  bool plainCircles_ = false;
  MergedPaths* merged_ = nullptr;
  MemoryBlockWriter mergedData_;  // one record's data, on its way to merged_
  bool keepsPlaced_ = false;
  RecordGeometry placed_;
};

}  // namespace quillmap
