/*
 * Gives readCoordinateSystemHead well-known text, whole or broken, and checks the kind, keyword
 * and name it finds, and for geographic systems the unit and prime meridian. Broken text is not an
 * error: what cannot be read stays empty or zero, and the rest is still filled in.
 */
#include <gtest/gtest.h>

#include "geometry/CoordinateSystem.h"

namespace quillmap {
namespace {

TEST(CoordinateSystemHead, ClassifiesTheOpeningKeyword) {
  using K = CoordinateSystemKind;
  struct Case {
    const char* wkt;
    K kind;
    const char* keyword;
    const char* name;
  };
  // Keywords match in either case but are returned as written, and a byte order mark and blanks
  // before them are skipped. BOUNDCRS is looked into, so the answer is the PROJCRS inside it;
  // COMPD_CS is not, and stays Other under its own name. A keyword without a bracket is Other, yet
  // a name cut short still counts. A tab in a name comes back as the four visible characters \x09.
  const Case cases[] = {
      {"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]", K::Geographic, "GEOGCS", "GCS_WGS_1984"},
      {"PROJCS[\"WGS_1984_UTM_Zone_32N\",GEOGCS[\"GCS_WGS_1984\"]]", K::Projected, "PROJCS",
       "WGS_1984_UTM_Zone_32N"},
      {"\xEF\xBB\xBF  \r\n geogcs [ \"lower\" ]", K::Geographic, "geogcs", "lower"},
      {"GEOGCRS[\"WGS 84\",DATUM[...]]", K::Geographic, "GEOGCRS", "WGS 84"},
      {"PROJCRS(\"NAD83 / North Carolina\",BASEGEOGCRS[...])", K::Projected, "PROJCRS",
       "NAD83 / North Carolina"},
      {"BOUNDCRS[SOURCECRS[PROJCRS[\"ETRS89 / UTM 33N\"]],TARGETCRS[...]]", K::Projected, "PROJCRS",
       "ETRS89 / UTM 33N"},
      {"GEOCCS[\"WGS 84 geocentric\"]", K::Other, "GEOCCS", "WGS 84 geocentric"},
      {"COMPD_CS[\"x\",PROJCS[\"y\"]]", K::Other, "COMPD_CS", "x"},
      {"fake[\"srs\"],text", K::Other, "fake", "srs"},
      {"", K::Other, "", ""},
      {"GEOGCS", K::Other, "GEOGCS", ""},
      {"PROJCS[\"no end", K::Projected, "PROJCS", "no end"},
      {"PROJCS[\"tab\there\"]", K::Projected, "PROJCS", "tab\\x09here"},
  };
  for (const Case& c : cases) {
    CoordinateSystemHead head = readCoordinateSystemHead(c.wkt);
    EXPECT_EQ(head.kind, c.kind) << c.wkt;
    EXPECT_EQ(head.keyword, c.keyword) << c.wkt;
    EXPECT_EQ(head.name, c.name) << c.wkt;
  }
}

TEST(CoordinateSystemHead, ReadsTheGeographicUnitAndPrimeMeridian) {
  struct Case {
    const char* wkt;
    // Zero stands for a unit whose size was not found, as in the last two cases.
    double radiansPerUnit;
    const char* unit;
    double primeMeridian;
    const char* meridian;
  };
  // Brackets inside a quoted name do not open an element, so the first UNIT[ in "UNIT[ in a name"
  // is passed over. The meridian's value is returned as written, not multiplied by the unit.
  const Case cases[] = {
      {"GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
       "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]",
       0.0174532925199433, "Degree", 0, "Greenwich"},
      {"GEOGCS[\"GCS_NTF_Paris\",DATUM[\"D_NTF\",SPHEROID[\"Clarke_1880_IGN\",6378249.2,293.46602]],"
       "PRIMEM[\"Paris\",2.33722917],UNIT[\"Grad\",0.01570796326794897]]",
       0.01570796326794897, "Grad", 2.33722917, "Paris"},
      // A unit deeper down (the spheroid's, an axis's) is not the system's.
      {"GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,"
       "298.257223563,LENGTHUNIT[\"metre\",1]]],PRIMEM[\"Greenwich\",0,ANGLEUNIT[\"degree\","
       "0.0174532925199433]],CS[ellipsoidal,2],ANGLEUNIT[\"degree\",0.0174532925199433]]",
       0.0174532925199433, "degree", 0, "Greenwich"},
      {"GEOGCS[\"UNIT[ in a name\",UNIT[\"Radian\",1]]", 1, "Radian", 0, ""},
      {"GEOGCS[\"no unit\"]", 0, "", 0, ""},
      {"GEOGCS[\"bad\",UNIT[\"x\"],PRIMEM[\"y\",]]", 0, "x", 0, "y"},
  };
  for (const Case& c : cases) {
    CoordinateSystemHead head = readCoordinateSystemHead(c.wkt);
    EXPECT_EQ(head.kind, CoordinateSystemKind::Geographic) << c.wkt;
    // Exact equality holds because the number read from the text must be the same double as the
    // literal in the table.
    EXPECT_EQ(head.radiansPerUnit, c.radiansPerUnit) << c.wkt;
    EXPECT_EQ(head.unitName, c.unit) << c.wkt;
    EXPECT_EQ(head.primeMeridian, c.primeMeridian) << c.wkt;
    EXPECT_EQ(head.primeMeridianName, c.meridian) << c.wkt;
  }
}

TEST(CoordinateSystemHead, ShowsAtMostEightyCharactersOfAName) {
  std::string wkt = "PROJCS[\"" + std::string(500, 'x') + "\"]";
  EXPECT_EQ(readCoordinateSystemHead(wkt).name.size(), 80u);
}

}  // namespace
}  // namespace quillmap
