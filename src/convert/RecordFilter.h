// The records a layer's -where keeps, worked out over its table before the
// survey, so that the view, the classes and the drawing all leave the
// others out.
#pragma once

#include <optional>

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "diag/WarningSink.h"
#include "shapefile/AttributeTable.h"
#include "shapefile/CsvTable.h"
#include "shapefile/RowSelection.h"

namespace quillmap {

// A layer's -join: the CSV read once, and what the join found.
struct LayerJoin {
  std::optional<CsvTable> csv;
  std::optional<AttributeTable> table;  // joined once, for the others to copy
  TableJoin join;
  JoinCounts counts;
  // The join every reading of the table applies; null for none.
  const TableJoin* applied() const { return csv ? &join : nullptr; }
};

// Reads the -join file and joins it to the table once, telling its
// warnings; nothing for a layer without -join. Throws Failure for a file
// that is no CSV, a key there is none of (status 1) and -join without
// -joinkey (status 2). The keys are looked up on up to `threads` threads.
void prepareJoin(const LayerInputs& inputs, const LayerRequest& request, unsigned threads, WarningSink& told,
                 LayerJoin& join);

// None for a layer without -where. Throws Failure of status 2 for an
// expression that does not parse or names no field of the table, and of
// status 1 for a table that cannot be read. The table's warnings are told
// here when no other option reads the table (which then tells them).
std::optional<RowSelection> selectRecords(const LayerInputs& inputs, const LayerRequest& request, unsigned threads,
                                          WarningSink& told, const TableJoin* join = nullptr);

}  // namespace quillmap
