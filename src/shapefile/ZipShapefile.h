// The members of a zip archive that make up one shapefile.
#pragma once

#include <string>
#include <string_view>

#include "shapefile/ZipArchive.h"

namespace quillmap {

// Null for a file the archive does not hold.
struct ZipShapefile {
  const ZipMember* shp = nullptr;
  const ZipMember* shx = nullptr;
  const ZipMember* dbf = nullptr;
  const ZipMember* prj = nullptr;
  const ZipMember* cpg = nullptr;
  // "PATH/NAME." of the main file, to which the others' extensions add.
  std::string stem;
};

// The shapefile named `wanted` (a member's path; letter case matters only
// between members that differ in it alone), or with `wanted` empty the one
// .shp of the archive, or of several the one named `archiveStem` (the
// archive's name without its folder and extension). The other files are
// those of the main file's folder and name with their extension, in any
// letter case. Folders "__MACOSX/" are passed over. Throws Failure when
// there is no such main file or no single one to choose.
ZipShapefile findShapefile(const ZipArchive& archive, std::string_view wanted,
                           std::string_view archiveStem);

}  // namespace quillmap
