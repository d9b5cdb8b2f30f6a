// The conversion proper, from the bytes of a shapefile to the document's
// bytes: no file paths, no files. The program, the tests, the fuzz target
// and the benchmarks all convert through convertShapefile.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "convert/ConversionRequest.h"
#include "convert/ConversionStats.h"
#include "diag/Diagnostics.h"
#include "geometry/MapGeometry.h"
#include "geometry/ViewSettings.h"
#include "shapefile/ByteReader.h"
#include "shapefile/ShapeIndex.h"
#include "svg/BlockWriter.h"

namespace quillmap {

// The files of one layer.
struct LayerInputs {
  // The main file (.shp), whole.
  Bytes mainFile;
  // The index (.shx), asked for only when the walk meets a record it
  // cannot step over; null for none. SpanIndexSource serves bytes.
  IndexSource* index = nullptr;
  // The attribute table (.dbf), empty when there is none or no option
  // reads it, and the text of its .cpg file, when there is one.
  Bytes table;
  std::optional<std::string_view> tableCodePage;
  // The -join CSV file, whole; empty for none.
  Bytes join;
  // The .prj text, when the shapefile has one: a projection needs to know
  // that the coordinates are degrees, and layers are told apart by it.
  std::optional<Bytes> coordinateSystem;
  // The -srs system, when it is given: its definition, or the text of the
  // file that -srs names.
  std::optional<std::string_view> givenSystem;
  // The main file is a file view whose pages may be let go of behind the
  // walk.
  bool mainFileMapped = false;
};

struct ConversionInputs {
  // One for each layer of the request, in its order.
  std::vector<LayerInputs> layers = std::vector<LayerInputs>(1);
  // The text of the -css file.
  std::string_view stylesheet;
  // The map's system that PROJ draws it in (-proj=EPSG:N, a PROJ string,
  // or the text of the WKT file it names); empty for none.
  std::string_view mapSystem;

  // The first layer: the only one of a request without named layers.
  LayerInputs& layer() { return layers.front(); }
  const LayerInputs& layer() const { return layers.front(); }
};

// Told how far the walk through the main file has come.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // `done` of the main file's `total` bytes have been read.
  virtual void advance(std::uint64_t done, std::uint64_t total) = 0;
};

// Writes the whole document to `sink` and flushes it: the layers in their
// order, each over the threads, in one view. Throws Failure, with the
// reason, for a main file that is no shapefile or options it cannot meet
// (the warnings found before it are told to `diagnostics`); damaged
// records are skipped with warnings, and a file with records of which none
// is drawn gets a warning. In a document of named layers, what is told of
// a layer begins with its name. Whether the sink's writes succeeded is the
// sink's to say. `stats`, when given, receives the counts of all layers,
// and `layerStats` each layer's; the progress, when given, is told of the
// walks at the start, every so often and at the end.
void convertShapefile(const ConversionInputs& inputs, const ConversionRequest& request,
                      BlockWriter& sink, Diagnostics& diagnostics,
                      ConversionStats* stats = nullptr, ProgressSink* progress = nullptr,
                      std::vector<ConversionStats>* layerStats = nullptr);

}  // namespace quillmap
