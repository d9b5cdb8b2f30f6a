#include "convert/ShapeConverter.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "convert/Conversion.h"
#include "convert/OutputTarget.h"
#include "shapefile/MappedFile.h"
#include "shapefile/ShapeIndex.h"
#include "svg/BlockWriter.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

// What the read-only open would reserve in read-write mode; unused there.
constexpr std::int32_t kReserveBytes = 50000000;
// The output goes to the file in writes of this size.
constexpr std::size_t kGatherBytes = 1u << 20;

using text::quoted;

// A .cpg file names an encoding in a word or two.
constexpr std::size_t kMaxCodePageText = 256;

// Maps a whole file read-only; an empty file maps to no bytes and stays
// closed. The reason a file cannot be opened names it as `what`.
void mapWhole(MappedFile& file, const std::string& path, const char* what = "") {
  try {
    file.open(path.c_str(), true, kReserveBytes);
  } catch (const OpenFailure& failure) {
    if (failure.code() == platform::kEmptyFileError) return;
    if (*what == '\0') throw;
    throw OpenFailure(path, failure.code(), what);
  }
}

}  // namespace

// The mapped files of one layer, kept while the document is written.
struct ShapeConverter::LayerFiles {
  explicit LayerFiles(const std::string& shxPath) : index(shxPath) {}
  MappedFile input;
  MappedFile table;
  MappedFile codePage;
  std::string codePageText;
  MappedFile prj;
  MappedFile join;
  FileIndexSource index;
};

void ShapeConverter::convert(ConversionStats* stats, ProgressSink* progress,
                             std::vector<ConversionStats>* layerStats) {
  const std::string& svgPath = request_.outputPath;
  // By name, link or hard link, the document must not replace an input.
  platform::FileIdentity target;
  if (platform::fileIdentity(svgPath.c_str(), target)) {
    std::vector<const std::string*> inputs;
    for (const LayerRequest& layer : request_.layers) {
      const ShapefilePaths& in = layer.input;
      inputs.insert(inputs.end(), {&in.shpPath, &in.shxPath, &in.dbfPath, &in.prjPath, &in.cpgPath});
    }
    inputs.push_back(&request_.document.cssFile);
    for (const std::string* input : inputs) {
      if (input->empty()) continue;
      platform::FileIdentity identity;
      if (platform::fileIdentity(input->c_str(), identity) && identity == target) {
        throw Failure("the output would overwrite the input " + quoted(*input) + ": " +
                      quoted(svgPath) + " is that file");
      }
    }
  }
  OutputTarget output;
  output.create(svgPath);
  writeDocument(output.handle(), stats, progress, layerStats);
  output.commit();
}

void ShapeConverter::mapLayer(const LayerRequest& layer, LayerFiles& files, LayerInputs& inputs,
                              const std::string& context) {
  const std::string& shpPath = layer.input.shpPath;
  mapWhole(files.input, shpPath);
  if (!files.input.isOpen()) throw Failure(quoted(shpPath) + " is empty, not a shapefile");
  // The table is opened only for the options that read it.
  if (layer.readsTable()) {
    mapWhole(files.table, layer.input.dbfPath, "the attribute table ");
    inputs.table = files.table.bytes();
    if (!layer.joinPath.empty()) {
      mapWhole(files.join, layer.joinPath, "the -join file ");
      inputs.join = files.join.bytes();
    }
    // A .cpg file is optional: one that is missing or cannot be read says
    // nothing about the encoding.
    try {
      mapWhole(files.codePage, layer.input.cpgPath);
    } catch (const OpenFailure& failure) {
      if (failure.code() != platform::kFileNotFoundError) {
        diagnostics_.warn(WarningKind::Table, context + "cannot read " + quoted(layer.input.cpgPath) +
                                                  ": " + platform::errorText(failure.code()) +
                                                  "; it is passed over");
      }
    }
    if (files.codePage.isOpen()) {
      Bytes text = files.codePage.bytes();
      files.codePageText.assign(reinterpret_cast<const char*>(text.data()),
                                std::min(text.size(), kMaxCodePageText));
      inputs.tableCodePage = files.codePageText;
    }
  }
  // The .prj is read only when degrees are needed (a projection, or a frame
  // of meridians and parallels) or layers are told apart by it; a missing
  // one is none.
  const MapRequest& map = request_.map;
  const bool projected = map.projection.kind != ProjectionKind::None || map.frame.drawsSphere() || map.frame.graticule;
  if (projected || request_.layered()) {
    const std::string& prjPath = layer.input.prjPath;
    try {
      mapWhole(files.prj, prjPath);
      inputs.coordinateSystem = files.prj.bytes();
    } catch (const OpenFailure&) {
      // Without a projection it only tells layers apart: one that cannot be
      // read says nothing.
      if (projected && platform::pathKind(prjPath.c_str()) != platform::PathKind::Missing) throw;
    }
  }
  inputs.mainFile = files.input.bytes();
  inputs.index = &files.index;
  inputs.mainFileMapped = true;
}

void ShapeConverter::writeDocument(platform::Handle output, ConversionStats* stats,
                                   ProgressSink* progress, std::vector<ConversionStats>* layerStats) {
  ConversionInputs inputs;
  inputs.layers.assign(request_.layers.size(), {});
  std::vector<std::unique_ptr<LayerFiles>> files;
  for (std::size_t k = 0; k < request_.layers.size(); ++k) {
    const LayerRequest& layer = request_.layers[k];
    files.push_back(std::make_unique<LayerFiles>(layer.input.shxPath));
    const std::string context = request_.layered() ? "layer '" + layer.name + "': " : std::string();
    try {
      mapLayer(layer, *files.back(), inputs.layers[k], context);
    } catch (const Failure& failure) {
      if (context.empty()) throw;
      throw Failure(context + failure.what(), failure.status());
    }
  }
  FileBlockWriter writer(output, kGatherBytes);
  MappedFile stylesheet;
  const std::string& cssFile = request_.document.cssFile;
  if (!cssFile.empty()) mapWhole(stylesheet, cssFile, "the stylesheet ");
  inputs.stylesheet = std::string_view(reinterpret_cast<const char*>(stylesheet.bytes().data()),
                                       stylesheet.bytes().size());
  // Whether the index could be used is told once the walks are over, after
  // the reason should the conversion fail.
  try {
    convertShapefile(inputs, request_, writer, diagnostics_, stats, progress, layerStats);
  } catch (Failure& failure) {
    for (const auto& layer : files) layer->index.reportUnused(failure.later());
    throw;
  }
  for (const auto& layer : files) layer->index.reportUnused(diagnostics_);
  if (!writer.allWritesOk()) {
    throw Failure("cannot write " + quoted(request_.outputPath) + ": " +
                  platform::errorText(writer.firstError()));
  }
}

}  // namespace quillmap
