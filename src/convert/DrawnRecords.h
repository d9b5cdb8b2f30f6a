// The records a zoom box leaves on the map, so that a theme's classes and
// circle sizes describe the map drawn rather than the whole file.
#pragma once

#include <optional>

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "shapefile/RowSelection.h"

namespace quillmap {

// The records of `kept` (null: all) whose box meets the zoom box, as the
// drawing's first test finds them; a record without a shape is not drawn.
// None when there is no zoom box, the layer's theme reads no table, or
// -classesfrom=all asks for every record.
std::optional<RowSelection> drawnRecords(const LayerInputs& inputs, const LayerRequest& request,
                                         const std::optional<Box>& zoom, const RowSelection* kept);

}  // namespace quillmap
