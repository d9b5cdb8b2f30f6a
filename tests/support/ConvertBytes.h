// A conversion of a main file in memory, through the program's own entry.
#pragma once

#include <string>

#include "convert/Conversion.h"
#include "svg/BlockWriter.h"

namespace quillmap::testing {

// A request for `in.shp` (written to `out.svg`) with the view and style given.
inline ConversionRequest requestFor(const ViewSettings& view = {}, const ShapeStyle& style = {}) {
  ConversionRequest request;
  request.input.derivePaths("in.shp");
  request.outputPath = "out.svg";
  request.view = view;
  request.style = style;
  return request;
}

// Converts `file` into `document`; the result of convertShapefile.
inline bool convertBytes(Bytes file, const ConversionRequest& request, Diagnostics& diagnostics,
                         std::string& document, IndexSource* index = nullptr) {
  MemoryBlockWriter writer;
  ConversionInputs inputs;
  inputs.mainFile = file;
  inputs.index = index;
  const bool ok = convertShapefile(inputs, request, writer, diagnostics);
  document = std::move(writer.bytes);
  return ok;
}

}  // namespace quillmap::testing
