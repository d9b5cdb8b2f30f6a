/*
 * Runs one conversion against the file system: refuses an output that is also an input, creates
 * the output target, writes the document into it and commits last. The writing step opens each
 * layer's files, maps the optional stylesheet and coordinate system files, and passes views of
 * them to convertShapefile. Blocks go to the file writer directly or through gzip.
 */
#include "convert/ShapeConverter.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/Conversion.h"
#include "convert/InputFiles.h"
#include "geometry/CoordinateSystem.h"
#include "convert/OutputFormat.h"
#include "convert/OutputTarget.h"
#include "shapefile/MappedFile.h"
#include "shapefile/ShapeIndex.h"
#include "svg/BlockWriter.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

// The output goes to the file in writes of this size.
constexpr std::size_t kGatherBytes = 1u << 20;

using text::quoted;

}  // namespace

void ShapeConverter::convert(ConversionStats* stats, ProgressSink* progress,
                             std::vector<ConversionStats>* layerStats) {
  const std::string& svgPath = request_.outputPath;
  // By name, link or hard link, the document must not replace an input.
  platform::FileIdentity target;
  if (platform::fileIdentity(svgPath.c_str(), target)) {
    std::vector<const std::string*> inputs;
    for (const LayerRequest& layer : request_.layers) {
      const ShapefilePaths& in = layer.input;
      inputs.insert(inputs.end(), {&in.shpPath, &in.shxPath, &in.dbfPath, &in.prjPath, &in.cpgPath,
                                   &in.archivePath, &layer.joinPath});
    }
    inputs.push_back(&request_.document.cssFile);
    for (const std::string* input : inputs) {
      // Options that were not given leave empty paths. An input whose identity cannot be had is
      // passed over here without a message.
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
  // Reached only when writeDocument returned, which it does after checking the file writer for
  // failed writes; an exception skips the commit.
  output.commit();
}

void ShapeConverter::writeDocument(platform::Handle output, ConversionStats* stats,
                                   ProgressSink* progress, std::vector<ConversionStats>* layerStats) {
  ConversionInputs inputs;
  inputs.layers.assign(request_.layers.size(), {});
  // Kept until the function ends, since reportUnused is called on these objects after the
  // conversion.
  std::vector<std::unique_ptr<InputFiles>> files;
  // For archives, messages name the members read.
  std::optional<ConversionRequest> named;
  for (std::size_t k = 0; k < request_.layers.size(); ++k) {
    const LayerRequest& layer = request_.layers[k];
    const std::string context = layer.context();
    try {
      files.push_back(std::make_unique<InputFiles>(request_, layer, diagnostics_, context));
    } catch (const Failure& failure) {
      // A layer without a context lets the original exception through; otherwise the context goes
      // in front and the status is kept.
      if (context.empty()) throw;
      throw Failure(context + failure.what(), failure.status());
    }
    inputs.layers[k] = files.back()->inputs();
    if (files.back()->inArchive()) {
      // The request is copied at the first archive only, and just the archive layers get other
      // names; the copy then replaces the request for the whole conversion.
      if (!named) named.emplace(request_);
      named->layers[k].input = files.back()->names();
    }
  }
  FileBlockWriter fileWriter(output, kGatherBytes);
  std::optional<GzipBlockWriter> gzip;
  if (writesGzip(request_)) gzip.emplace(fileWriter, request_.gzip.level, conversionThreads(request_));
  // The cast gives both branches the common base type; the two writers are different classes, so
  // the conditional needs it.
  BlockWriter& writer = gzip ? static_cast<BlockWriter&>(*gzip) : fileWriter;
  MappedFile stylesheet;
  const std::string& cssFile = request_.document.cssFile;
  if (!cssFile.empty()) mapWhole(stylesheet, cssFile, "the stylesheet ");
  inputs.stylesheet = std::string_view(reinterpret_cast<const char*>(stylesheet.bytes().data()),
                                       stylesheet.bytes().size());
  // The systems given as files, read here; definitions go as they are.
  std::vector<MappedFile> systemFiles(request_.layers.size() + 1);
  auto systemText = [&systemFiles](std::size_t slot, const std::string& given) {
    // This view refers to the caller's string, so only strings that outlive the conversion may be
    // passed, as the request's do.
    if (isSystemDefinition(given)) return std::string_view(given);
    mapWhole(systemFiles[slot], given, "the coordinate system ");
    const Bytes bytes = systemFiles[slot].bytes();
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  if (!request_.map.projection.system.empty()) inputs.mapSystem = systemText(0, request_.map.projection.system);
  for (std::size_t k = 0; k < request_.layers.size(); ++k) {
    if (!request_.layers[k].srs.empty()) inputs.layers[k].givenSystem = systemText(k + 1, request_.layers[k].srs);
  }
  // Whether the index could be used is told once the walks are over, after
  // the reason should the conversion fail.
  try {
    convertShapefile(inputs, named ? *named : request_, writer, diagnostics_, stats, progress, layerStats);
    // Finished before the write check below, so that errors in writing the last compressed data
    // are seen there too.
    if (gzip) gzip->finish();
  } catch (Failure& failure) {
    // The failure is caught by non-const reference so that what is reported into it travels with
    // the rethrown exception.
    for (const auto& layer : files) layer->reportUnused(failure.later());
    throw;
  }
  for (const auto& layer : files) layer->reportUnused(diagnostics_);
  if (!fileWriter.allWritesOk()) {
    throw Failure("cannot write " + quoted(request_.outputPath) + ": " +
                  platform::errorText(fileWriter.firstError()));
  }
}

}  // namespace quillmap
