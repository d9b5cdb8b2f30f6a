// The main file, index, attribute table and its code page file named by
// one input argument.
#pragma once

#include <string>

namespace quillmap {

struct ShapefilePaths {
  std::string shpPath;
  std::string shxPath;
  std::string dbfPath;
  std::string prjPath;  // the coordinate system's description
  // The table's code page, when a .cpg file gives it.
  std::string cpgPath;

  // An extension starts at the last "." of the last path component, unless
  // that "." begins the component; one that reads "shp" in any case is kept.
  void derivePaths(const std::string& path);
};

}  // namespace quillmap
