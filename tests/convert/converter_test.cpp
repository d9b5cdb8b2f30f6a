/*
 * Checks by exact value how the converter derives its sibling file names, stores its settings and
 * turns a header box into a view. The name tests call derivePaths directly. The view tests go
 * through viewOf, which hands a builder's bytes and the settings to a fresh converter and returns
 * the document size, the origin and the world units per pixel. Rows in the tables are independent,
 * since each one builds its own objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "convert/ShapeConverter.h"
#include "support/ShapefileBuilder.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;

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
    // The expectations do not stop the loop, and rows share the same source lines, so the trace is
    // what tells which input failed.
    SCOPED_TRACE(c.input);
    ShapefilePaths paths;
    paths.derivePaths(c.input);
    EXPECT_EQ(paths.shpPath, c.shp);
    EXPECT_EQ(paths.shxPath, c.shx);
    EXPECT_EQ(paths.dbfPath, c.dbf);
  }
}

TEST(ShapeConverter, ConstructorKeepsTheOutputPathAndDerivesTheInput) {
  Diagnostics quiet(nullptr);
  ShapeConverter converter("maps.old/roads", "out.v1/roads", quiet);
  // The output path gains no extension, unlike the input path below.
  EXPECT_EQ(converter.svgPath(), "out.v1/roads");
  EXPECT_EQ(converter.paths().shpPath, "maps.old/roads.shp");
  // 0 is the state before any setter has run. Calling setUnitsPerMeter(0) does not lead back to
  // it, because that stores 1.
  EXPECT_EQ(converter.unitsPerMeter(), 0);
  EXPECT_EQ(converter.outputWidth(), 0);
  EXPECT_EQ(converter.outputHeight(), 0);
}

TEST(ShapeConverter, SetUnitsPerMeter) {
  Diagnostics quiet(nullptr);
  ShapeConverter converter("a", "b", quiet);
  converter.setUnitsPerMeter(0);
  EXPECT_EQ(converter.unitsPerMeter(), 1.0);
  // -0.0 compares equal to 0, so it must get the same replacement.
  converter.setUnitsPerMeter(-0.0);
  EXPECT_EQ(converter.unitsPerMeter(), 1.0);
  EXPECT_FALSE(std::signbit(converter.unitsPerMeter()));
  // A negative scale is kept; the view tests below expect it to mirror both axes.
  converter.setUnitsPerMeter(-3);
  EXPECT_EQ(converter.unitsPerMeter(), -3);
  converter.setUnitsPerMeter(std::numeric_limits<double>::quiet_NaN());
  // NaN is unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(converter.unitsPerMeter()));
}

struct Settings {
  // Empty means the setter is never called, which differs from 0.0: that calls it and stores 1.
  std::optional<double> unitsPerMeter;
  double width = 0;          // 0 and 0: no size set
  double height = 0;
};

ViewTransform viewOf(const ShapefileBuilder& file, const Settings& settings) {
  Diagnostics quiet(nullptr);
  ShapeConverter converter("a", "b", quiet);
  if (settings.unitsPerMeter) converter.setUnitsPerMeter(*settings.unitsPerMeter);
  // One nonzero side is enough, so a width of 800 alone is passed on as 800 and 0.
  if (settings.width != 0 || settings.height != 0) {
    converter.setOutputSize(settings.width, settings.height);
  }
  std::vector<std::uint8_t> bytes = file.bytes();
  ViewTransform view;
  converter.computeView(Bytes(bytes), view);
  return view;
}

// The box (100, 200)-(300, 250): 200 x 50 world units.
ShapefileBuilder box() { return ShapefileBuilder().box(100, 200, 300, 250); }

// The svg size is the box's pixel size under the view; the origin is the
// top left corner of the box.
TEST(ComputeView, ScaleOrSize) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Settings settings;
    // Sizes stay positive even where the scale or the requested size is negative.
    std::int32_t width;
    std::int32_t height;
    // World units per pixel, the reciprocal of the scale: scale 2 gives 0.5, and 800 pixels over
    // 200 units give 0.25. scaleY has the opposite sign because world y grows upwards and pixel y
    // downwards.
    double scaleX;
    double scaleY;
  };
  const Case cases[] = {
      {"scale 2", {2, 0, 0}, 400, 100, 0.5, -0.5},
      {"scale 0 means 1", {0.0, 0, 0}, 200, 50, 1, -1},
      {"scale 0.5", {0.5, 0, 0}, 100, 25, 2, -2},
      {"scale wins over size", {2, 800, 600}, 400, 100, 0.5, -0.5},
      {"size", {{}, 800, 600}, 800, 600, 0.25, -50.0 / 600},
      {"width only", {{}, 800, 0}, 800, 200, 0.25, -0.25},
      {"height only", {{}, 0, 100}, 400, 100, 0.5, -0.5},
      {"neither", {}, 200, 50, 1, -1},
      {"negative scale", {-2, 0, 0}, 400, 100, -0.5, 0.5},
      {"negative size", {{}, -800, -600}, 800, 600, -0.25, 50.0 / 600},
      // 1 / inf is 0: no scale is stored, and no extent can be measured.
      {"infinite scale", {inf, 0, 0}, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = viewOf(box(), c.settings);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
    // The origin depends on the box alone, so it holds for the negative and infinite scales too.
    EXPECT_EQ(view.originX, 100);
    EXPECT_EQ(view.originY, 250);
    // Tolerates a few units in the last place, as quotients like 50.0 / 600 are not exact in
    // binary.
    EXPECT_DOUBLE_EQ(view.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(view.scaleY, c.scaleY);
    // -0 compares equal to 0, so only the sign bit can reveal it.
    EXPECT_FALSE(std::signbit(view.scaleX) && view.scaleX == 0) << "a stored -0";
    // The box's far corner lands on the document's far edge.
    if (c.scaleX != 0) {
      // At scale 2 this is (300 - 100) / 0.5 = 400 and (200 - 250) / -0.5 = 100. A negative scale
      // gives -400 and -100, hence the absolute values below.
      PixelPoint corner = view.toPixel(300, 200);
      EXPECT_EQ(corner.x < 0 ? -corner.x : corner.x, view.width);
      EXPECT_EQ(corner.y < 0 ? -corner.y : corner.y, view.height);
    }
  }
}

// Kept out of the table because its equality checks would fail on NaN even when the result is
// right.
TEST(ComputeView, NotANumberScaleIsStored) {
  ViewTransform view = viewOf(box(), {std::numeric_limits<double>::quiet_NaN(), 0, 0});
  EXPECT_TRUE(std::isnan(view.scaleX));
  EXPECT_TRUE(std::isnan(view.scaleY));
  EXPECT_EQ(view.width, 1);
  EXPECT_EQ(view.height, 1);
}

// A zero-size document is not rendered at all, so each side is at least
// one pixel.
TEST(ComputeView, SidesAreAtLeastOnePixel) {
  struct Case {
    const char* name;
    ShapefileBuilder file;
    Settings settings;
    // Scale 3 stretches the 10-unit line to 30 pixels, while its zero height is raised to 1. Two
    // given sides are used as they are, even for a single point.
    std::int32_t width;
    std::int32_t height;
  };
  const Case cases[] = {
      {"a single point", ShapefileBuilder().box(5, 5, 5, 5), {}, 1, 1},
      {"narrower than a unit", ShapefileBuilder().box(0, 0, 0.5, 0.25), {}, 1, 1},
      {"a vertical line", ShapefileBuilder().box(5, 0, 5, 30), {}, 1, 30},
      {"a horizontal line, scale 3", ShapefileBuilder().box(0, 7, 10, 7), {3, 0, 0}, 30, 1},
      {"a single point, sized", ShapefileBuilder().box(5, 5, 5, 5), {{}, 800, 600}, 800, 600},
      {"an empty file", ShapefileBuilder(), {}, 1, 1},
      // One side given but nothing to measure on it: the other side falls
      // back to one world unit a pixel instead of vanishing.
      {"a vertical line, width only", ShapefileBuilder().box(5, 0, 5, 30), {{}, 800, 0}, 800, 30},
      {"a horizontal line, height only", ShapefileBuilder().box(0, 7, 10, 7), {{}, 0, 600}, 10, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = viewOf(c.file, c.settings);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
  }
}

// A box whose corners are given the wrong way round still measures its
// extent; the origin is Xmin and Ymax as the header has them.
TEST(ComputeView, ReversedBox) {
  ViewTransform view = viewOf(ShapefileBuilder().box(300, 250, 100, 200), {2, 0, 0});
  // The extent is taken without its sign: |100 - 300| * 2 = 400 and |200 - 250| * 2 = 100.
  EXPECT_EQ(view.width, 400);
  EXPECT_EQ(view.height, 100);
  // Sorting the corners first would give 100 and 250 here instead.
  EXPECT_EQ(view.originX, 300);
  EXPECT_EQ(view.originY, 200);
}

}  // namespace
}  // namespace quillmap
