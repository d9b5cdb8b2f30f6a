// The records a zoom box leaves on the map, so that a theme's classes and
// circle sizes describe the map drawn rather than the whole file.
#pragma once

#include <optional>

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "geometry/MapGeometry.h"
#include "shapefile/RowSelection.h"

namespace quillmap {

// The records of `kept` (null: all) whose box meets the zoom box, as the
// drawing's first test finds them; a record without a shape is not drawn.
// None when there is no zoom box, the layer's theme reads no table,
// -classesfrom=all asks for every record, or the layer is reprojected (a
// record's box is then in another system than the zoom box's: its
// classes are those of every record kept).
std::optional<RowSelection> drawnRecords(const LayerInputs& inputs, const LayerRequest& request,
                                         const MapSettings& map, const RowSelection* kept);

}  // namespace quillmap
