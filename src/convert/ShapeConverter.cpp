#include "convert/ShapeConverter.h"

#include <algorithm>
#include <string>

#include "convert/Conversion.h"
#include "convert/OutputTarget.h"
#include "shapefile/MappedFile.h"
#include "shapefile/ShapeIndex.h"
#include "svg/BlockWriter.h"

namespace quillmap {

namespace {

// What the read-only open would reserve in read-write mode; unused there.
constexpr std::int32_t kReserveBytes = 50000000;
// The output goes to the file in writes of this size.
constexpr std::size_t kGatherBytes = 1u << 20;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A .cpg file names an encoding in a word or two.
constexpr std::size_t kMaxCodePageText = 256;

// Maps a file that may be missing; an empty file gives no bytes. False,
// with the system's reason, when it cannot be opened.
bool mapSibling(MappedFile& file, const std::string& path, platform::ErrorCode& error) {
  try {
    file.open(path.c_str(), true, kReserveBytes);
  } catch (platform::ErrorCode code) {
    if (code == platform::kEmptyFileError) return true;
    error = code;
    return false;
  }
  return true;
}

}  // namespace

bool ShapeConverter::convert(ConversionStats* stats, ProgressSink* progress) {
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
        diagnostics_.error("the output would overwrite the input " + quoted(*input) + ": " +
                           quoted(svgPath) + " is that file");
        return false;
      }
    }
  }
  OutputTarget output;
  if (!output.create(svgPath)) {
    diagnostics_.error("cannot create " + quoted(svgPath) + ": " +
                       platform::errorText(output.error()));
    return false;
  }
  bool ok = writeDocument(output.handle(), stats, progress);
  if (!output.close() && ok) {
    diagnostics_.error("cannot write " + quoted(svgPath) + ": " +
                       platform::errorText(output.error()));
    ok = false;
  }
  if (ok && !output.commit()) {
    diagnostics_.error("cannot replace " + quoted(svgPath) + ": " +
                       platform::errorText(output.error()));
    ok = false;
  }
  return ok;
}

bool ShapeConverter::mapWhole(MappedFile& file, const std::string& path, const char* what) {
  try {
    file.open(path.c_str(), true, 0);
  } catch (platform::ErrorCode code) {
    if (code == platform::kEmptyFileError) return true;  // no bytes: nothing to read
    diagnostics_.error(openFailure(path, code, what));
    return false;
  }
  return true;
}

bool ShapeConverter::writeDocument(platform::Handle output, ConversionStats* stats,
                                   ProgressSink* progress) {
  const std::string& shpPath = request_.input.shpPath;
  MappedFile input;
  try {
    input.open(shpPath.c_str(), true, kReserveBytes);
  } catch (platform::ErrorCode code) {
    if (code == platform::kEmptyFileError) {
      diagnostics_.error(quoted(shpPath) + " is empty, not a shapefile");
    } else {
      diagnostics_.error(openFailure(shpPath, code));
    }
    return false;
  }
  ConversionInputs inputs;
  // The table is opened only for the options that read it.
  MappedFile table;
  MappedFile codePage;
  std::string codePageText;
  if (request_.attributes.wanted() || request_.theme.needsTable()) {
    if (!mapWhole(table, request_.input.dbfPath, "the attribute table ")) return false;
    inputs.table = table.bytes();
    // A .cpg file is optional: one that is missing or cannot be read says
    // nothing about the encoding.
    platform::ErrorCode error = 0;
    if (mapSibling(codePage, request_.input.cpgPath, error) && codePage.isOpen()) {
      Bytes text = codePage.bytes();
      codePageText.assign(reinterpret_cast<const char*>(text.data()),
                          std::min(text.size(), kMaxCodePageText));
      inputs.tableCodePage = codePageText;
    } else if (error != 0 && error != platform::kFileNotFoundError) {
      diagnostics_.warn(WarningKind::Table, "cannot read " + quoted(request_.input.cpgPath) +
                                                ": " + platform::errorText(error) +
                                                "; it is passed over");
    }
  }
  FileBlockWriter writer(output, kGatherBytes);
  FileIndexSource index(request_.input.shxPath);
  // The .prj is read only when a projection needs it; a missing one is none.
  MappedFile prj;
  if (request_.map.projection.kind != ProjectionKind::None) {
    const std::string& prjPath = request_.input.prjPath;
    try {
      prj.open(prjPath.c_str(), true, kReserveBytes);
      inputs.coordinateSystem = prj.bytes();
    } catch (platform::ErrorCode code) {
      if (code == platform::kEmptyFileError) {
        inputs.coordinateSystem = Bytes();
      } else if (platform::pathKind(prjPath.c_str()) != platform::PathKind::Missing) {
        diagnostics_.error(openFailure(prjPath, code));
        return false;
      }
    }
  }
  inputs.mainFile = input.bytes();
  inputs.index = &index;
  inputs.mainFileMapped = true;
  MappedFile stylesheet;
  if (!request_.theme.cssFile.empty() && !mapWhole(stylesheet, request_.theme.cssFile, "the stylesheet ")) {
    return false;
  }
  inputs.stylesheet = std::string_view(reinterpret_cast<const char*>(stylesheet.bytes().data()),
                                       stylesheet.bytes().size());
  bool ok = convertShapefile(inputs, request_, writer, diagnostics_, stats, progress);
  if (!index.problem().empty()) {
    diagnostics_.warn(WarningKind::IndexResync, index.problem() + "; the index is not used");
  }
  if (ok && !writer.allWritesOk()) {
    diagnostics_.error("cannot write " + quoted(request_.outputPath) + ": " +
                       platform::errorText(writer.firstError()));
    ok = false;
  }
  return ok;
}

}  // namespace quillmap
