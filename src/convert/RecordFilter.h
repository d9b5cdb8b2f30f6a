// The records a layer's -where keeps, worked out over its table before the
// survey, so that the view, the classes and the drawing all leave the
// others out.
#pragma once

#include <optional>

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "diag/WarningSink.h"
#include "shapefile/RowSelection.h"

namespace quillmap {

// None for a layer without -where. Throws Failure of status 2 for an
// expression that does not parse or names no field of the table, and of
// status 1 for a table that cannot be read. The table's warnings are told
// here when no other option reads the table (which then tells them).
std::optional<RowSelection> selectRecords(const LayerInputs& inputs, const LayerRequest& request, unsigned threads,
                                          WarningSink& told);

}  // namespace quillmap
