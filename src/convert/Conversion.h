// The conversion proper, from the bytes of a shapefile to the document's
// bytes: no file paths, no files. The program, the tests, the fuzz target
// and the benchmarks all convert through convertShapefile.
#pragma once

#include "convert/ConversionRequest.h"
#include "diag/Diagnostics.h"
#include "geometry/ViewSettings.h"
#include "shapefile/ByteReader.h"
#include "shapefile/ShapeIndex.h"
#include "svg/BlockWriter.h"

namespace quillmap {

struct ConversionInputs {
  // The main file (.shp), whole.
  Bytes mainFile;
  // The index (.shx), asked for only when the walk meets a record it
  // cannot step over; null for none. SpanIndexSource serves bytes.
  IndexSource* index = nullptr;
  // The attribute table (.dbf); not read yet.
  Bytes table;
  // The main file is a file view whose pages may be let go of behind the
  // walk.
  bool mainFileMapped = false;
};

// What a look at the whole input gives before the first element is
// written. Today the header's box; a pass over the records goes in
// surveyRecords when the view or the styles come to need what only the
// records tell.
struct RecordSurvey {
  WorldBounds bounds;
};

// `inputs.mainFile` holds at least the 100-byte header.
RecordSurvey surveyRecords(const ConversionInputs& inputs, const ConversionRequest& request);

// Writes the whole document to `sink` and flushes it. False, with the
// reason reported to `diagnostics`, for a main file that is no shapefile;
// damaged records are skipped with warnings. Whether the sink's writes
// succeeded is the sink's to say.
bool convertShapefile(const ConversionInputs& inputs, const ConversionRequest& request,
                      BlockWriter& sink, Diagnostics& diagnostics);

}  // namespace quillmap
