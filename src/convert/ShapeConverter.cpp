#include "convert/ShapeConverter.h"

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

std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

bool ShapeConverter::convert() {
  const std::string& svgPath = request_.outputPath;
  OutputTarget output;
  if (!output.create(svgPath)) {
    diagnostics_.error("cannot create " + quoted(svgPath) + ": " +
                       platform::errorText(output.error()));
    return false;
  }
  bool ok = writeDocument(output.handle());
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
    diagnostics_.error(std::string("cannot open ") + what + quoted(path) + ": " + platform::errorText(code));
    return false;
  }
  return true;
}

bool ShapeConverter::writeDocument(platform::Handle output) {
  const std::string& shpPath = request_.input.shpPath;
  MappedFile input;
  try {
    input.open(shpPath.c_str(), true, kReserveBytes);
  } catch (platform::ErrorCode code) {
    if (code == platform::kEmptyFileError) {
      diagnostics_.error(quoted(shpPath) + " is empty, not a shapefile");
    } else {
      diagnostics_.error("cannot open " + quoted(shpPath) + ": " + platform::errorText(code));
    }
    return false;
  }
  FileBlockWriter writer(output);
  FileIndexSource index(request_.input.shxPath);
  ConversionInputs inputs;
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
        diagnostics_.error("cannot open " + quoted(prjPath) + ": " + platform::errorText(code));
        return false;
      }
    }
  }
  inputs.mainFile = input.bytes();
  inputs.index = &index;
  inputs.mainFileMapped = true;
  MappedFile table;
  if (request_.theme.needsTable() && !mapWhole(table, request_.input.dbfPath, "the attribute table ")) return false;
  inputs.table = table.bytes();
  MappedFile stylesheet;
  if (!request_.theme.cssFile.empty() && !mapWhole(stylesheet, request_.theme.cssFile, "the stylesheet ")) {
    return false;
  }
  inputs.stylesheet = std::string_view(reinterpret_cast<const char*>(stylesheet.bytes().data()),
                                       stylesheet.bytes().size());
  bool ok = convertShapefile(inputs, request_, writer, diagnostics_);
  if (ok && !writer.allWritesOk()) {
    diagnostics_.error("cannot write " + quoted(request_.outputPath) + ": " +
                       platform::errorText(writer.firstError()));
    ok = false;
  }
  return ok;
}

}  // namespace quillmap
