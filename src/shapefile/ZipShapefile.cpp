/*
 * Picks the main .shp member of a zip archive and finds the files that belong to it. findShapefile
 * takes the wanted path, or else chooses among the .shp members, then derives each sibling's name
 * from the main one and looks it up in the same way. The result points into the archive's member
 * list, so the archive must outlive it.
 */
#include "shapefile/ZipShapefile.h"

#include <vector>

#include "diag/Failure.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

using text::quoted;

// The resource forks macOS's archiver adds beside every file.
bool isMacResource(std::string_view name) { return text::startsWithIgnoringCase(name, "__MACOSX/"); }

bool isFolder(std::string_view name) { return !name.empty() && name.back() == '/'; }

// The part behind the last slash; a path without one is returned whole.
std::string_view baseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Of the names equal to `name` in any case, the one equal in case too, else
// the first.
const ZipMember* findMember(const ZipArchive& archive, std::string_view name) {
  const ZipMember* found = nullptr;
  for (const ZipMember& member : archive.members()) {
    if (isMacResource(member.name) || !text::equalsIgnoringCase(member.name, name)) continue;
    if (member.name == name) return &member;
    if (found == nullptr) found = &member;
  }
  return found;
}

// The sibling's extension in the letter case of the main file's, as for
// files beside each other.
std::string siblingName(const std::string& stem, std::string_view shpExtension, const char* sibling) {
  // Goes letter by letter: "SHP" turns "dbf" into "DBF", and "Shp" turns it into "Dbf". The lookup
  // ignores case anyway, so this decides only between members that differ in case alone.
  std::string ext = sibling;
  for (std::size_t i = 0; i < ext.size() && i < shpExtension.size(); ++i) {
    if (shpExtension[i] != text::toLowerAscii(shpExtension[i])) ext[i] = text::toUpperAscii(ext[i]);
  }
  return stem + ext;
}

}  // namespace

ZipShapefile findShapefile(const ZipArchive& archive, std::string_view wanted,
                           std::string_view archiveStem) {
  ZipShapefile found;
  if (!wanted.empty()) {
    found.shp = findMember(archive, wanted);
    if (found.shp == nullptr) {
      throw Failure(quoted(archive.name()) + " holds no " + quoted(wanted));
    }
  } else {
    std::vector<const ZipMember*> mains;
    for (const ZipMember& member : archive.members()) {
      if (!isMacResource(member.name) && !isFolder(member.name) &&
          endsWithIgnoringCase(member.name, ".shp")) {
        mains.push_back(&member);
      }
    }
    if (mains.empty()) throw Failure(quoted(archive.name()) + " holds no shapefile (no .shp member)");
    // A single .shp is taken whatever its name; archiveStem matters from two on.
    if (mains.size() == 1) {
      found.shp = mains.front();
    } else {
      const ZipMember* named = nullptr;
      std::size_t namedCount = 0;
      for (const ZipMember* member : mains) {
        std::string_view base = baseName(member->name);
        // Cannot wrap around: each of these names ends in ".shp", which holds no slash, so the
        // base has at least 4 characters.
        if (text::equalsIgnoringCase(base.substr(0, base.size() - 4), archiveStem)) {
          named = member;
          ++namedCount;
        }
      }
      // Either none bears the archive's name or several do, such as "a/roads.shp" and
      // "b/roads.shp" in roads.zip.
      if (namedCount != 1) {
        std::string list;
        for (const ZipMember* member : mains) list += (list.empty() ? "" : ", ") + member->name;
        throw Failure(quoted(archive.name()) + " holds " + std::to_string(mains.size()) +
                      " shapefiles, " + list + "; name one as -shp=" + archive.name() + "/" +
                      mains.front()->name);
      }
      found.shp = named;
    }
  }
  const std::string& shp = found.shp->name;
  // Cuts three letters and keeps the dot: "gis/Roads.SHP" leaves "gis/Roads.".
  found.stem = shp.substr(0, shp.size() - 3);
  const std::string_view extension = std::string_view(shp).substr(shp.size() - 3);
  // A sibling that is not there stays null and is no Failure here.
  found.shx = findMember(archive, siblingName(found.stem, extension, "shx"));
  found.dbf = findMember(archive, siblingName(found.stem, extension, "dbf"));
  found.prj = findMember(archive, siblingName(found.stem, extension, "prj"));
  found.cpg = findMember(archive, siblingName(found.stem, extension, "cpg"));
  return found;
}

}  // namespace quillmap
