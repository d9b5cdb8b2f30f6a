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
      {"PROJCS[\"tab\there\"]", K::Projected, "PROJCS", "tab?here"},
  };
  for (const Case& c : cases) {
    CoordinateSystemHead head = readCoordinateSystemHead(c.wkt);
    EXPECT_EQ(head.kind, c.kind) << c.wkt;
    EXPECT_EQ(head.keyword, c.keyword) << c.wkt;
    EXPECT_EQ(head.name, c.name) << c.wkt;
  }
}

TEST(CoordinateSystemHead, ShowsAtMostEightyCharactersOfAName) {
  std::string wkt = "PROJCS[\"" + std::string(500, 'x') + "\"]";
  EXPECT_EQ(readCoordinateSystemHead(wkt).name.size(), 80u);
}

}  // namespace
}  // namespace quillmap
