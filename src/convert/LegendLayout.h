// Where a document's legends go once they are known: beside the map as the
// document grows, fitted in a size asked for, or over the map in its
// emptiest corner, which the records' boxes tell.
#pragma once

#include <span>
#include <vector>

#include "convert/Conversion.h"
#include "diag/WarningSink.h"
#include "geometry/MapGeometry.h"
#include "geometry/ViewSettings.h"
#include "shapefile/RowSelection.h"
#include "theme/Legend.h"

namespace quillmap {

// What the map's view was worked out from, to work it out again in the
// room the legends leave.
struct MapFit {
  Box bounds;
  ViewSettings asked;
  double margin = 0;
};

// The legends' boxes and the document's size. For Right and Bottom with a
// width or height asked for (and no scale), `view` and `size` become those
// of the map fitted in what the legends leave, so the document keeps the
// size asked for; a size too small for the legends grows, with a warning.
// Inside, the corner is the one the kept records' boxes cover least.
LegendColumn layOutLegends(const std::vector<const LegendContent*>& legends, LegendPlace place, const MapFit& fit,
                           std::span<const LayerInputs> layers, std::span<const RowSelection* const> kept,
                           std::span<const MapSettings> maps, ViewTransform& view, DocumentSize& size,
                           WarningSink& told);

// How much of each corner box (in pixels) the records cover: the number of its cells of a side of a few pixels where a kept record is
// drawn. `maps` holds each layer's (its reprojection, when it has one).
void coverOfCorners(std::span<const LayerInputs> layers, std::span<const RowSelection* const> kept,
                    std::span<const MapSettings> maps, const ViewTransform& view, std::span<const LegendBox> corners,
                    std::span<double> cover);

}  // namespace quillmap
