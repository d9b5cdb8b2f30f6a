// The projection, zoom box and precision options through a whole
// conversion of a main file in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/Reprojection.h"
#include "support/ConvertBytes.h"
#include "support/RecordBytes.h"
#include "support/ShapefileBuilder.h"

namespace quillmap {
namespace {

using testing::Part;
using testing::ShapefileBuilder;

using Result = testing::Converted;

Result convert(const std::vector<std::uint8_t>& file, const MapRequest& map,
               const ViewSettings& view = testing::unitView(),
               std::optional<std::string> prj = std::nullopt) {
  ConversionRequest request = testing::requestFor(view);
  // The cases' pixels are written without the strokes' margin.
  if (!request.view.margin) request.view.margin = 0;
  request.map = map;
  ConversionInputs inputs = testing::inputsOf(file);
  if (prj) {
    // The pointer leads into prj, a parameter that lives until this function returns, so it stays
    // valid through the conversion below.
    inputs.layer().coordinateSystem = Bytes(reinterpret_cast<const std::uint8_t*>(prj->data()), prj->size());
  }
  return testing::convertInputs(inputs, request);
}

// Collects the first capture group of every match, in document order, so comparing the result
// checks number and order as well as text. The pattern must have a group: without one each match
// would give an empty string.
std::vector<std::string> all(const std::string& text, const char* pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// Reads the first attribute of that name in the document, in either kind of quote. The leading
// space keeps a name from matching the tail of a longer one. A missing attribute gives NAN, which
// equals nothing, so the EXPECT_EQ that uses it fails instead of passing by chance. A value that
// does not start with a number makes std::stod throw.
double attribute(const std::string& document, const std::string& name) {
  std::smatch m;
  const std::regex re(" " + name + "=['\"]([^'\"]*)['\"]");
  return std::regex_search(document, m, re) ? std::stod(m[1].str()) : NAN;
}

MapRequest zoom(double xMin, double yMin, double xMax, double yMax) {
  MapRequest map;
  map.bbox = Box{xMin, yMin, xMax, yMax};
  return map;
}

// Ten world units fill 100 pixels, so one unit is 10 pixels. The line from x = -5 to 15 at y = 5
// is cut to 0..10 and comes out as M0 50, then 100 to the right. The whole list of paths is
// compared, so a path drawn for the second record, even an empty one, would fail the test.
TEST(ZoomBox, TheViewCoversTheBoxAndLinesAreCutAtItsEdge) {
  const auto file = ShapefileBuilder()
                        .box(-100, -100, 100, 100)
                        .poly(3, {{{-5, 5}, {15, 5}}})
                        .poly(3, {{{20, 20}, {30, 30}}})  // wholly outside
                        .bytes();
  Result r = convert(file, zoom(0, 0, 10, 10), {0, 100, 0});
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_NE(r.document.find("<svg width=\"100\" height=\"100\""), std::string::npos);
  EXPECT_EQ(all(r.document, "<path d='([^']*)'"), std::vector<std::string>{"M0 50l100 0 "});
}

TEST(ZoomBox, ARecordIsJudgedByItsOwnBoxBeforeItsPointsAreRead) {
  // A record whose stored box lies outside, though its points lie inside:
  // it is skipped on the box alone.
  std::vector<std::uint8_t> content =
      testing::polyContent(3, 1, 2, {0}, {{2, 2}, {8, 8}});
  // The record's box is four doubles after the 4-byte shape type: x min, y min, x max, y max. The
  // integer division i / 2 gives 0, 0, 1, 1, so the box becomes (50, 50) to (60, 60), clear of the
  // zoom box, while the points stay at (2, 2) and (8, 8).
  for (int i = 0; i < 4; ++i) testing::setDouble(content.data() + 4 + 8 * i, 50.0 + 10 * (i / 2));
  const auto file = ShapefileBuilder().box(0, 0, 100, 100).raw(content).poly(3, {{{1, 1}, {9, 1}}}).bytes();
  Result r = convert(file, zoom(0, 0, 10, 10), {0, 100, 0});
  ASSERT_TRUE(r.ok) << r.err;
  // The one path is the second record's; had the first been judged by its points there would be
  // two.
  EXPECT_EQ(all(r.document, "<path d='([^']*)'").size(), 1u);
}

// At one pixel per unit, pixel y is 10 - y. The outer ring keeps x 0 to 6 and y 2 to 8, so it
// starts at M0 8; the hole keeps x 0 to 4 and y 4 to 6, so it starts at M0 6. Cutting must also
// keep the two rings running in opposite directions, as they do in the file.
TEST(ZoomBox, PolygonsAreClosedAlongTheEdgeWithTheirHoles) {
  const Part outer{{-4, 2}, {-4, 8}, {6, 8}, {6, 2}, {-4, 2}};
  const Part hole{{-2, 4}, {4, 4}, {4, 6}, {-2, 6}, {-2, 4}};
  const auto file = ShapefileBuilder().box(-10, -10, 10, 10).poly(5, {outer, hole}).bytes();
  Result r = convert(file, zoom(0, 0, 10, 10), {0, 10, 0});
  ASSERT_TRUE(r.ok) << r.err;
  // Both rings cut at x = 0 and closed along it: two moves, one closing z.
  EXPECT_EQ(all(r.document, "<path d='([^']*)z'"),
            std::vector<std::string>{"M0 8l0 -6 6 0 0 6 -6 0 M0 6l4 0 0 -2 -4 0 0 2 "});
}

// A multipoint is cut point by point: the one at x = 11 goes and its neighbours at 1 and 9 stay,
// in file order after the single point at 5.
TEST(ZoomBox, PointsOutsideAreLeftOut) {
  const auto file = ShapefileBuilder()
                        .point(5, 5)
                        .point(50, 5)
                        .multiPoint({{1, 1}, {11, 1}, {9, 9}})
                        .bytes();
  Result r = convert(file, zoom(0, 0, 10, 10), {0, 10, 0});
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(all(r.document, "<circle cx='([^']*)'"), (std::vector<std::string>{"5", "1", "9"}));
}

// Steps in a path are differences of rounded positions, not rounded differences, so errors do not
// add up along a line. On tenths, pixel y 8.75 is written as 8.8 and 8.74 as 8.7, which makes the
// last step -0.1 although the points are only 0.01 apart. Trailing zeros are not written: on
// thousandths 0.6 stays 0.6.
TEST(Precision, CoordinatesOnAFinerGridRoundedToNearest) {
  const auto file = ShapefileBuilder().box(0, 0, 10, 10).point(0.6, 3.14159).poly(3, {{{0, 0}, {2.5, 1.25}, {10, 1.26}}}).bytes();
  struct Case {
    int decimals;
    const char* circle;
    const char* path;
  };
  const Case cases[] = {
      // (2.5, 8.75) lies 0.7 pixel from the chord on whole pixels, and is
      // dropped; 0.87 pixel on tenths, and stays.
      {0, "cx='1' cy='7'", "M0 10l10 -1 "},
      {1, "cx='0.6' cy='6.9'", "M0 10l2.5 -1.2 7.5 -0.1 "},
      {3, "cx='0.6' cy='6.858'", "M0 10l2.5 -1.25 7.5 -0.01 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimals);
    MapRequest map;
    // A precision of 0 is not the same as none: it rounds (0.6, 6.858) to (1, 7) and records
    // itself in the metadata, where the plain conversion at the end truncates to (0, 6).
    map.precision = c.decimals;
    Result r = convert(file, map, {1, 0, 0});
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_NE(r.document.find(c.circle), std::string::npos) << r.document;
    EXPECT_EQ(all(r.document, "<path d='([^']*)'"), std::vector<std::string>{c.path});
    EXPECT_EQ(attribute(r.document, "precision"), c.decimals);
  }
  // Without the option: truncated to whole pixels, and no metadata.
  Result plain = convert(file, MapRequest{}, {1, 0, 0});
  EXPECT_NE(plain.document.find("cx='0' cy='6'"), std::string::npos);
  EXPECT_EQ(plain.document.find("<metadata>"), std::string::npos);
}

// A .prj, when there is one, outweighs the numbers: the degrees file is refused under a PROJCS
// although its box would pass as degrees. Only without a .prj does the box decide. Cases whose
// result depends on PROJ choose their expected text with projAvailable(), so the table holds for
// builds with and without it.
TEST(Projection, NeedsDegrees) {
  const auto degrees = ShapefileBuilder().point(-80, 35).point(-75, 36).bytes();
  const auto metres = ShapefileBuilder().point(319224, 3934674).point(1308585, 5214373).bytes();
  MapRequest map;
  map.projection.kind = ProjectionKind::Albers;
  // Complete enough for PROJ to take the metres back to degrees, unlike the shortened PROJCS of
  // the same name in the table, which has no PROJECTION or parameters.
  static constexpr std::string_view kUtm32 =
      "PROJCS[\"WGS_1984_UTM_Zone_32N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
      "6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
      "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
      "PARAMETER[\"Central_Meridian\",9.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],"
      "UNIT[\"Meter\",1.0]]";
  struct Case {
    const std::vector<std::uint8_t>* file;
    std::optional<std::string> prj;
    const char* error;  // empty: converts
  };
  const Case cases[] = {
      {&degrees, std::nullopt, ""},
      {&degrees, "GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\"]]", ""},
      // A projected system is PROJ's to read; one it cannot read is unknown.
      {&metres, "PROJCS[\"WGS_1984_UTM_Zone_32N\",GEOGCS[\"GCS_WGS_1984\"]]",
       projAvailable() ? "'in.prj' is no system PROJ reads" : "this build has no PROJ: 'in.prj' says the data is projected"},
      {&degrees, "PROJCS[\"NAD83 / North Carolina\"]",
       projAvailable() ? "its coordinate system is unknown" : "this build has no PROJ"},
      {&metres, std::string(kUtm32), projAvailable() ? "" : "this build has no PROJ"},
      {&degrees, "fake[\"srs\"],text", "'in.prj' is not a GEOGCS, it begins with 'fake'"},
      {&degrees, "", "'in.prj' is not a GEOGCS"},
      {&degrees, "GEOGCS[\"GCS_NTF_Paris\",PRIMEM[\"Greenwich\",0],UNIT[\"Grad\",0.01570796326794897]]",
       "'in.prj' gives angles in Grad (0.015708 radians), not degrees"},
      {&degrees, "GEOGCS[\"GCS_NTF_Paris\",PRIMEM[\"Paris\",2.33722917],UNIT[\"Degree\",0.0174532925199433]]",
       "'in.prj' counts longitudes from Paris (2.33723), not from Greenwich"},
      {&metres, std::nullopt,
       "'in.shp' has no .prj and its box (319224, 3.93467e+06) to (1.30858e+06, 5.21437e+06) is "
       "not within -180 to 180, -90 to 90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prj.value_or("no .prj"));
    Result r = convert(*c.file, map, {0, 100, 0}, c.prj);
    if (*c.error == 0) {
      EXPECT_TRUE(r.ok) << r.err;
      EXPECT_NE(r.document.find("<circle"), std::string::npos);
    } else {
      EXPECT_FALSE(r.ok);
      // The expected text is searched for anywhere in the diagnostics, so a case may give just the
      // part of the message that matters to it.
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_TRUE(r.document.empty());
    }
  }
  // Without a projection, nothing is asked of the coordinates.
  EXPECT_TRUE(convert(metres, MapRequest{}, {}, "PROJCS[\"x\"]").ok);
}

TEST(Projection, TheMetadataPlacesALongitudeAndLatitude) {
  // Mercator through the metadata's origin and scale, as a script would.
  const auto file = ShapefileBuilder().point(-10, -20).point(30, 50).point(12.5, 40).bytes();
  MapRequest map;
  map.projection.kind = ProjectionKind::Mercator;
  Result r = convert(file, map, {0, 1000, 0});
  ASSERT_TRUE(r.ok) << r.err;
  // No central meridian was asked for; 10 is the middle of the file's longitudes, -10 to 30.
  EXPECT_NE(r.document.find("proj='+proj=merc +lon_0=10 +R=6378137 +units=m +no_defs'"),
            std::string::npos);
  const double R = 6378137, d = 3.14159265358979323846 / 180;
  // Projects on the sphere, then subtracts the origin and divides by the scale. The int casts
  // truncate as the conversion does when no precision is set: longitude 12.5 is 22.5 of 40 degrees
  // across, 562.5 pixels, and gives 562.
  auto pixel = [&](double lon, double lat) {
    const double x = R * (lon - 10) * d;
    const double y = R * std::log(std::tan(3.14159265358979323846 / 4 + lat * d / 2));
    return std::to_string(int((x - attribute(r.document, "originX")) / attribute(r.document, "scaleX"))) +
           " " +
           std::to_string(int((y - attribute(r.document, "originY")) / attribute(r.document, "scaleY")));
  };
  // The group runs from the value of cx through to the value of cy, so the loop below must replace
  // the markup between them with a space to match what pixel returns.
  std::vector<std::string> circles = all(r.document, "<circle cx='([^']*' cy='[^']*)'");
  ASSERT_EQ(circles.size(), 3u);
  for (std::string& c : circles) c = std::regex_replace(c, std::regex("' cy='"), " ");
  EXPECT_EQ(circles, (std::vector<std::string>{pixel(-10, -20), pixel(30, 50), pixel(12.5, 40)}));
  // The view fits the projected points: 1000 pixels across, the height in
  // Mercator's proportion, not the degrees' 70 / 40.
  const double tall = std::log(std::tan(3.14159265358979323846 / 4 + 50 * d / 2)) -
                      std::log(std::tan(3.14159265358979323846 / 4 - 20 * d / 2));
  // About 1958 pixels, where plain degrees would give 1750. One pixel of slack allows for rounding
  // of the height.
  EXPECT_NEAR(attribute(r.document, "height"), std::floor(1000 * tall / (40 * d)), 1);
}

// The line's ends lie 170 degrees east and 170 degrees west of the centre. At one pixel per degree
// the pieces belong in the last and first 10 pixels of the map; left uncut, the line would run 340
// pixels across it.
TEST(Projection, LinesAcrossTheAntimeridianAreCut) {
  // With the central meridian at 70 west, 110 east is the antimeridian.
  const auto file = ShapefileBuilder().box(-180, -10, 180, 10).poly(3, {{{100, 0}, {120, 5}}}).bytes();
  MapRequest map;
  map.projection.kind = ProjectionKind::Equirect;
  map.projection.lon0 = -70;
  map.projection.lat0 = 0;
  Result r = convert(file, map, {0, 360, 0});
  ASSERT_TRUE(r.ok) << r.err;
  std::vector<std::string> paths = all(r.document, "<path d='([^']*)'");
  ASSERT_EQ(paths.size(), 1u);
  // Two pieces, one at each edge of the map, not one across it.
  EXPECT_EQ(all(paths[0], "(M)").size(), 2u) << paths[0];
  EXPECT_EQ(attribute(r.document, "width"), 360);
}

TEST(MapOptions, ChangedBytesConvertCleanlyOrFailCleanly) {
  // Real files in degrees with random bytes changed, through every kind of
  // geometry work: coordinates that are not numbers, or far beyond the
  // world, must give a whole document or a clean failure, and end.
  std::vector<MapRequest> maps(4);
  maps[0].projection.kind = ProjectionKind::Orthographic;
  maps[0].projection.lon0 = -30.0;
  maps[0].projection.lat0 = 35.0;
  maps[0].bbox = Box{-100, -40, 60, 80};
  maps[0].precision = 3;
  maps[1].projection.kind = ProjectionKind::EqualEarth;
  maps[1].projection.lon0 = 150.0;
  maps[2].projection.kind = ProjectionKind::Lambert;
  maps[2].precision = 1;
  maps[3].bbox = Box{-80, 34, -77, 36};
  // A fixed seed makes mt19937 give the same bytes on every run, so the name and round in a
  // failure message are enough to find the case again.
  std::mt19937 random(15);
  for (const char* name : {"sf_nc", "spdata_world", "qgis_multipoint", "sf_storms_xyz"}) {
    std::ifstream in(std::string(QUILLMAP_TEST_DATA) + "/real/" + name + "/" + name + ".shp",
                     std::ios::binary);
    const std::vector<std::uint8_t> original((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
    // Catches a file that could not be opened, which reads as empty, and keeps window - 100 below
    // from being zero, as it is a divisor.
    ASSERT_GT(original.size(), 100u) << name;
    const std::size_t window = std::min<std::size_t>(original.size(), 4096);
    for (int round = 0; round < 200; ++round) {
      std::vector<std::uint8_t> copy(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(window));
      for (int k = 0; k < 4; ++k) {
        // The 100 bytes of the main file's header are left alone, so the damage falls on the
        // records. A file longer than the window is also cut short of the length its header gives.
        copy[100 + random() % (window - 100)] = static_cast<std::uint8_t>(random());
      }
      const MapRequest& map = maps[static_cast<std::size_t>(round) % maps.size()];
      Result r = convert(copy, map, {0, 500, 0});
      // The size test comes first because size() - 10 is unsigned and would wrap on a shorter
      // document, such as the empty one of a failed conversion.
      const bool whole = r.document.size() > 10 && r.document.compare(r.document.size() - 10, 10, "</g></svg>") == 0;
      EXPECT_TRUE(r.ok ? whole : r.document.empty()) << name << " round " << round << ": " << r.err;
    }
  }
}

}  // namespace
}  // namespace quillmap
