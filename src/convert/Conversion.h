// The conversion proper, from the bytes of a shapefile to the document's
// bytes: no file paths, no files. The program, the tests, the fuzz target
// and the benchmarks all convert through convertShapefile.
#pragma once

#include <optional>
#include <string_view>

#include "convert/ConversionRequest.h"
#include "convert/ConversionStats.h"
#include "diag/Diagnostics.h"
#include "geometry/MapGeometry.h"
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
  // The attribute table (.dbf), empty when there is none or no option
  // reads it, and the text of its .cpg file, when there is one.
  Bytes table;
  std::optional<std::string_view> tableCodePage;
  // The .prj text, when the shapefile has one: a projection needs to know
  // that the coordinates are degrees.
  std::optional<Bytes> coordinateSystem;
  // The text of the -css file.
  std::string_view stylesheet;
  // The main file is a file view whose pages may be let go of behind the
  // walk.
  bool mainFileMapped = false;
};

// What a look at the whole input gives before the first element is
// written: the world bounds the view frames. The header's box; the zoom
// box; or, with a projection, the bounds of the projected records, from a
// pass over them.
struct RecordSurvey {
  Box bounds;
};

// The projection with its defaults filled in from the data's box, and the
// zoom box. Throws Failure when a projection is asked of coordinates that
// are not degrees. `inputs.mainFile` holds the header.
MapSettings resolveMapSettings(const ConversionInputs& inputs, const ConversionRequest& request);

// `inputs.mainFile` holds at least the 100-byte header.
RecordSurvey surveyRecords(const ConversionInputs& inputs, const ConversionRequest& request,
                           const MapSettings& map);

// Told how far the walk through the main file has come.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // `done` of the main file's `total` bytes have been read.
  virtual void advance(std::uint64_t done, std::uint64_t total) = 0;
};

// Writes the whole document to `sink` and flushes it. Throws Failure, with
// the reason, for a main file that is no shapefile or options it cannot
// meet (the warnings found before it are told to `diagnostics`); damaged
// records are skipped with warnings, and a file with records of which none
// is drawn gets a warning. Whether the sink's writes succeeded
// is the sink's to say. `stats`, when given, receives the counts; the
// progress, when given, is told of the walk at the start, every so often
// and at the end.
void convertShapefile(const ConversionInputs& inputs, const ConversionRequest& request,
                      BlockWriter& sink, Diagnostics& diagnostics,
                      ConversionStats* stats = nullptr, ProgressSink* progress = nullptr);

}  // namespace quillmap
