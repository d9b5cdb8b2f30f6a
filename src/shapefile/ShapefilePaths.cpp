#include "shapefile/ShapefilePaths.h"

#include "text/Ascii.h"

namespace quillmap {

namespace {

bool isShpExtension(const std::string& ext) { return text::equalsIgnoringCase(ext, "shp"); }

// "shx", "dbf", "prj" or "cpg" in the letter case of the typed "shp", letter by letter.
std::string siblingExtension(const std::string& typed, const char* sibling) {
  std::string ext = sibling;
  for (std::size_t i = 0; i < 3; ++i) {
    if (typed[i] != text::toLowerAscii(typed[i])) ext[i] = text::toUpperAscii(ext[i]);
  }
  return ext;
}

}  // namespace

void ShapefilePaths::derivePaths(const std::string& path) {
  std::size_t componentStart = path.find_last_of("/\\");
  componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
  std::size_t dot = path.rfind('.');
  bool hasExtension = dot != std::string::npos && dot > componentStart;
  std::string base = hasExtension ? path.substr(0, dot) : path;
  std::string ext = hasExtension ? path.substr(dot + 1) : std::string();
  if (hasExtension && isShpExtension(ext)) {
    shpPath = path;
    shxPath = base + "." + siblingExtension(ext, "shx");
    dbfPath = base + "." + siblingExtension(ext, "dbf");
    prjPath = base + "." + siblingExtension(ext, "prj");
    cpgPath = base + "." + siblingExtension(ext, "cpg");
  } else {
    shpPath = base + ".shp";
    shxPath = base + ".shx";
    dbfPath = base + ".dbf";
    prjPath = base + ".prj";
    cpgPath = base + ".cpg";
  }
}

}  // namespace quillmap
