// A conversion of a main file in memory, through the program's own entry.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "convert/Conversion.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "svg/BlockWriter.h"

namespace quillmap::testing {

// One world unit a pixel and no margin: pixel coordinates are world
// coordinates less the box's corner, the plainest layout to write cases in.
inline ViewSettings unitView() {
  ViewSettings view(1, 0, 0);
  view.margin = 0;
  return view;
}

// A request for `in.shp` (written to `out.svg`) with the view and style
// given; by default the plain layout above, which the cases are written in.
inline ConversionRequest requestFor(const ViewSettings& view = unitView(), const ShapeStyle& style = {}) {
  ConversionRequest request;
  request.layer().input.derivePaths("in.shp");
  request.outputPath = "out.svg";
  request.view = view;
  request.layer().style = style;
  return request;
}

// convertShapefile, with a Failure reported to `diagnostics` as the driver
// reports it; false then.
inline bool convertReported(const ConversionInputs& inputs, const ConversionRequest& request,
                            BlockWriter& sink, Diagnostics& diagnostics,
                            ConversionStats* stats = nullptr) {
  try {
    convertShapefile(inputs, request, sink, diagnostics, stats);
  } catch (const Failure& failure) {
    diagnostics.error(failure.what());
    failure.later().replay(diagnostics);
    return false;
  }
  return true;
}

// The inputs of a conversion of a main file in memory, with its index when
// given.
inline ConversionInputs inputsOf(const std::vector<std::uint8_t>& shp, IndexSource* index = nullptr) {
  ConversionInputs inputs;
  inputs.layer().mainFile = Bytes(shp.data(), shp.size());
  inputs.layer().index = index;
  return inputs;
}

// The same with its table.
inline ConversionInputs inputsOf(const std::vector<std::uint8_t>& shp, const std::vector<std::uint8_t>& dbf,
                                 IndexSource* index = nullptr) {
  ConversionInputs inputs = inputsOf(shp, index);
  inputs.layer().table = Bytes(dbf.data(), dbf.size());
  return inputs;
}

// A whole conversion's outcome: its result, the document, what it wrote to
// standard error, the last error's reason and the count of warnings.
struct Converted {
  bool ok = false;
  std::string document;
  std::string err;
  std::string error;
  std::uint64_t warnings = 0;
  ConversionStats stats;
};

// The one way the tests convert in memory, through the program's own entry.
inline Converted convertInputs(const ConversionInputs& inputs, const ConversionRequest& request) {
  std::ostringstream err;
  Diagnostics diagnostics(&err);
  MemoryBlockWriter writer;
  Converted result;
  result.ok = convertReported(inputs, request, writer, diagnostics, &result.stats);
  result.document = std::move(writer.bytes);
  result.err = err.str();
  result.error = diagnostics.lastError();
  result.warnings = diagnostics.warningCount();
  return result;
}

}  // namespace quillmap::testing
