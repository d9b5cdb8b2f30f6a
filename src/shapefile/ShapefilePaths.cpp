/*
 * Turns one typed path into the paths of a shapefile's sibling files by string work alone, without
 * looking at the disk. derivePaths() first looks for an archive name in the path, then leaves the
 * naming to deriveSiblings(), for plain files and archive members alike.
 */
#include "shapefile/ShapefilePaths.h"

#include "text/Ascii.h"

namespace quillmap {

namespace {

bool isShpExtension(const std::string& ext) { return text::equalsIgnoringCase(ext, "shp"); }

// "shx", "dbf", "prj" or "cpg" in the letter case of the typed "shp", letter by letter.
std::string siblingExtension(const std::string& typed, const char* sibling) {
  std::string ext = sibling;
  // Reads three letters of `typed` unchecked, so callers must have matched it to "shp" first.
  // "ShP" turns "dbf" into "DbF".
  for (std::size_t i = 0; i < 3; ++i) {
    if (typed[i] != text::toLowerAscii(typed[i])) ext[i] = text::toUpperAscii(ext[i]);
  }
  return ext;
}

// Where the archive's name ends in `path`, or npos for none.
std::size_t archiveEnd(const std::string& path) {
  constexpr std::string_view kZip = ".zip";
  // Goes left to right, so the outermost archive wins: "a.zip/b.zip/c.shp" gives "a.zip". With
  // nothing after the separator, as in "a.zip/", no archive is named.
  for (std::size_t at = path.find_first_of("/\\"); at != std::string::npos;
       at = path.find_first_of("/\\", at + 1)) {
    if (at >= kZip.size() && text::equalsIgnoringCase(std::string_view(path).substr(at - kZip.size(), kZip.size()), kZip) &&
        at + 1 < path.size()) {
      return at;
    }
  }
  if (path.size() > kZip.size() &&
      text::equalsIgnoringCase(std::string_view(path).substr(path.size() - kZip.size()), kZip)) {
    return path.size();
  }
  return std::string::npos;
}

}  // namespace

void ShapefilePaths::derivePaths(const std::string& path) {
  const std::size_t zipEnd = archiveEnd(path);
  if (zipEnd == std::string::npos) {
    deriveSiblings(path);
    archivePath.clear();
    member.clear();
    return;
  }
  archivePath = path.substr(0, zipEnd);
  if (zipEnd == path.size()) {
    // Named once the archive is read.
    member.clear();
    // Until a member is chosen, every path holds the archive's own name.
    shpPath = shxPath = dbfPath = prjPath = cpgPath = archivePath;
    return;
  }
  // Inside an archive, "/" alone parts folders.
  std::string inside = path.substr(zipEnd + 1);
  for (char& c : inside) {
    if (c == '\\') c = '/';
  }
  // The archive's name goes in front so the paths suit messages, and is cut off again for
  // `member`: "data.zip/roads\a" gives "data.zip/roads/a.shp" and "roads/a.shp".
  deriveSiblings(archivePath + "/" + inside);
  member = shpPath.substr(archivePath.size() + 1);
}

void ShapefilePaths::deriveSiblings(const std::string& path) {
  std::size_t componentStart = path.find_last_of("/\\");
  componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
  std::size_t dot = path.rfind('.');
  // Comparing with the component's start keeps a dot in a folder name, as in "roads.v2/a", from
  // being taken for an extension.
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
    // Any other extension is replaced, not extended: "roads.dbf" leads to "roads.shp". The new
    // ones are lower case whatever was typed.
    shpPath = base + ".shp";
    shxPath = base + ".shx";
    dbfPath = base + ".dbf";
    prjPath = base + ".prj";
    cpgPath = base + ".cpg";
  }
}

}  // namespace quillmap
