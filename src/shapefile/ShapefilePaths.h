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
  // A zip archive that holds the files, empty for files of their own; then
  // the paths above name members as "ARCHIVE/MEMBER" for messages, and
  // `member` is the main file's path inside, empty for the archive's choice.
  std::string archivePath;
  std::string member;

  // An extension starts at the last "." of the last path component, unless
  // that "." begins the component; one that reads "shp" in any case is kept.
  // A path that ends in ".zip", or has a component that does followed by
  // the main file's path inside, names an archive.
  void derivePaths(const std::string& path);

 private:
  void deriveSiblings(const std::string& path);
};

}  // namespace quillmap
