#include "convert/ShapeConverter.h"

#include <algorithm>
#include <string>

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

void ShapeConverter::convert(ConversionStats* stats, ProgressSink* progress) {
  const std::string& svgPath = request_.outputPath;
  // By name, link or hard link, the document must not replace an input.
  platform::FileIdentity target;
  if (platform::fileIdentity(svgPath.c_str(), target)) {
    const ShapefilePaths& in = request_.input;
    for (const std::string* input : {&in.shpPath, &in.shxPath, &in.dbfPath, &in.prjPath, &in.cpgPath,
                                     &request_.theme.cssFile}) {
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
  writeDocument(output.handle(), stats, progress);
  output.commit();
}

void ShapeConverter::writeDocument(platform::Handle output, ConversionStats* stats,
                                   ProgressSink* progress) {
  const std::string& shpPath = request_.input.shpPath;
  MappedFile input;
  mapWhole(input, shpPath);
  if (!input.isOpen()) throw Failure(quoted(shpPath) + " is empty, not a shapefile");
  ConversionInputs inputs;
  // The table is opened only for the options that read it.
  MappedFile table;
  MappedFile codePage;
  std::string codePageText;
  if (request_.attributes.wanted() || request_.theme.needsTable()) {
    mapWhole(table, request_.input.dbfPath, "the attribute table ");
    inputs.table = table.bytes();
    // A .cpg file is optional: one that is missing or cannot be read says
    // nothing about the encoding.
    try {
      mapWhole(codePage, request_.input.cpgPath);
    } catch (const OpenFailure& failure) {
      if (failure.code() != platform::kFileNotFoundError) {
        diagnostics_.warn(WarningKind::Table, "cannot read " + quoted(request_.input.cpgPath) +
                                                  ": " + platform::errorText(failure.code()) +
                                                  "; it is passed over");
      }
    }
    if (codePage.isOpen()) {
      Bytes text = codePage.bytes();
      codePageText.assign(reinterpret_cast<const char*>(text.data()),
                          std::min(text.size(), kMaxCodePageText));
      inputs.tableCodePage = codePageText;
    }
  }
  FileBlockWriter writer(output, kGatherBytes);
  FileIndexSource index(request_.input.shxPath);
  // The .prj is read only when a projection needs it; a missing one is none.
  MappedFile prj;
  if (request_.map.projection.kind != ProjectionKind::None) {
    const std::string& prjPath = request_.input.prjPath;
    try {
      mapWhole(prj, prjPath);
      inputs.coordinateSystem = prj.bytes();
    } catch (const OpenFailure&) {
      if (platform::pathKind(prjPath.c_str()) != platform::PathKind::Missing) throw;
    }
  }
  inputs.mainFile = input.bytes();
  inputs.index = &index;
  inputs.mainFileMapped = true;
  MappedFile stylesheet;
  if (!request_.theme.cssFile.empty()) mapWhole(stylesheet, request_.theme.cssFile, "the stylesheet ");
  inputs.stylesheet = std::string_view(reinterpret_cast<const char*>(stylesheet.bytes().data()),
                                       stylesheet.bytes().size());
  // Whether the index could be used is told once the walks are over, after
  // the reason should the conversion fail.
  try {
    convertShapefile(inputs, request_, writer, diagnostics_, stats, progress);
  } catch (Failure& failure) {
    index.reportUnused(failure.later());
    throw;
  }
  index.reportUnused(diagnostics_);
  if (!writer.allWritesOk()) {
    throw Failure("cannot write " + quoted(request_.outputPath) + ": " +
                  platform::errorText(writer.firstError()));
  }
}

}  // namespace quillmap
