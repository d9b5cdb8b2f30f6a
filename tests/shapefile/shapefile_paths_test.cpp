/*
 * Checks how one typed path becomes the paths of the files that belong together. derivePaths()
 * fills the ShapefilePaths object it is called on: the last component is split from its folder,
 * its extension is replaced for each sibling file, and a component ending in .zip divides the path
 * into an archive and a member inside it. The tests compare strings and need no files on disk.
 */
#include <gtest/gtest.h>

#include "shapefile/ShapefilePaths.h"

namespace quillmap {
namespace {

// The new extension follows the case of the typed one. The second call reuses the object, so it
// must replace the path left by the first.
TEST(DerivePaths, TheCodePageFileSitsBesideTheTable) {
  ShapefilePaths paths;
  paths.derivePaths("maps.old/ROADS.SHP");
  EXPECT_EQ(paths.cpgPath, "maps.old/ROADS.CPG");
  paths.derivePaths("roads.dbf");
  EXPECT_EQ(paths.cpgPath, "roads.cpg");
}

TEST(DerivePaths, ExtensionIsInTheLastComponentOnly) {
  struct Case {
    const char* input;
    const char* shp;
    const char* shx;
    const char* dbf;
  };
  const Case cases[] = {
      {"roads", "roads.shp", "roads.shx", "roads.dbf"},
      {"roads.shp", "roads.shp", "roads.shx", "roads.dbf"},
      {"ROADS.SHP", "ROADS.SHP", "ROADS.SHX", "ROADS.DBF"},  // kept as typed
      {"roads.Shp", "roads.Shp", "roads.Shx", "roads.Dbf"},
      {"roads.dbf", "roads.shp", "roads.shx", "roads.dbf"},
      {"roads.v2", "roads.shp", "roads.shx", "roads.dbf"},
      {"roads.shp.bak", "roads.shp.shp", "roads.shp.shx", "roads.shp.dbf"},
      {"roads.", "roads.shp", "roads.shx", "roads.dbf"},
      {"maps.old/roads", "maps.old/roads.shp", "maps.old/roads.shx", "maps.old/roads.dbf"},
      {"maps.old/roads.shp", "maps.old/roads.shp", "maps.old/roads.shx", "maps.old/roads.dbf"},
      {"./roads", "./roads.shp", "./roads.shx", "./roads.dbf"},
      {"../roads", "../roads.shp", "../roads.shx", "../roads.dbf"},
      {".\\roads", ".\\roads.shp", ".\\roads.shx", ".\\roads.dbf"},
      {"..\\roads", "..\\roads.shp", "..\\roads.shx", "..\\roads.dbf"},
      {"C:\\maps.old\\roads", "C:\\maps.old\\roads.shp", "C:\\maps.old\\roads.shx",
       "C:\\maps.old\\roads.dbf"},
      // A "." that starts the last component starts no extension.
      {".shp", ".shp.shp", ".shp.shx", ".shp.dbf"},
      {"maps/.roads", "maps/.roads.shp", "maps/.roads.shx", "maps/.roads.dbf"},
      {"", ".shp", ".shx", ".dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ShapefilePaths paths;
    paths.derivePaths(c.input);
    EXPECT_EQ(paths.shpPath, c.shp);
    EXPECT_EQ(paths.shxPath, c.shx);
    EXPECT_EQ(paths.dbfPath, c.dbf);
  }
}

// The member is written with / whatever was typed, and gets .shp if it has no extension. A bare
// archive leaves the member empty, and dbfPath is then the archive itself.
TEST(DerivePaths, AZipComponentNamesAnArchiveAndTheMemberInside) {
  struct Case {
    const char* input;
    const char* archive;
    const char* member;
    const char* dbf;  // as messages name it
  };
  const Case cases[] = {
      {"nc.zip", "nc.zip", "", "nc.zip"},
      {"data/NC.ZIP", "data/NC.ZIP", "", "data/NC.ZIP"},
      {"nc.zip/nc.shp", "nc.zip", "nc.shp", "nc.zip/nc.dbf"},
      {"nc.zip/Sub/NC.SHP", "nc.zip", "Sub/NC.SHP", "nc.zip/Sub/NC.DBF"},
      {"nc.zip/sub/nc", "nc.zip", "sub/nc.shp", "nc.zip/sub/nc.dbf"},
      {"C:\\maps\\nc.zip\\sub\\nc.shp", "C:\\maps\\nc.zip", "sub/nc.shp", "C:\\maps\\nc.zip/sub/nc.dbf"},
      // A file called .zip, and a folder whose name only ends in "zip", are not archives.
      {".zip", "", "", ".zip.dbf"},
      {"mapszip/nc.shp", "", "", "mapszip/nc.dbf"},
      {"nc.zip.shp", "", "", "nc.zip.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // A new object for each case, so an empty archivePath or member is the result of this input
    // and no leftover.
    ShapefilePaths paths;
    paths.derivePaths(c.input);
    EXPECT_EQ(paths.archivePath, c.archive);
    EXPECT_EQ(paths.member, c.member);
    EXPECT_EQ(paths.dbfPath, c.dbf);
  }
}

}  // namespace
}  // namespace quillmap
