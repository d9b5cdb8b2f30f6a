#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/ViewSettings.h"

namespace quillmap {
namespace {

// The box (100, 200)-(300, 250): 200 x 50 world units.
constexpr WorldBounds box() { return {100, 200, 300, 250}; }

// The svg size is the box's pixel size under the view; the origin is the
// top left corner of the box.
TEST(ComputeView, ScaleOrSize) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    ViewSettings settings;
    std::int32_t width;
    std::int32_t height;
    double scaleX;
    double scaleY;
  };
  const Case cases[] = {
      {"scale 2", {2, 0, 0}, 400, 100, 0.5, -0.5},
      {"scale 0.5", {0.5, 0, 0}, 100, 25, 2, -2},
      {"scale wins over size", {2, 800, 600}, 400, 100, 0.5, -0.5},
      {"size", {0, 800, 600}, 800, 600, 0.25, -50.0 / 600},
      {"width only", {0, 800, 0}, 800, 200, 0.25, -0.25},
      {"height only", {0, 0, 100}, 400, 100, 0.5, -0.5},
      {"neither", {}, 200, 50, 1, -1},
      {"negative scale", {-2, 0, 0}, 400, 100, -0.5, 0.5},
      {"negative size", {0, -800, -600}, 800, 600, -0.25, 50.0 / 600},
      // 1 / inf is 0: no scale is stored, and no extent can be measured.
      {"infinite scale", {inf, 0, 0}, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = computeView(box(), c.settings);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
    EXPECT_EQ(view.originX, 100);
    EXPECT_EQ(view.originY, 250);
    EXPECT_DOUBLE_EQ(view.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(view.scaleY, c.scaleY);
    EXPECT_FALSE(std::signbit(view.scaleX) && view.scaleX == 0) << "a stored -0";
    // The box's far corner lands on the document's far edge.
    if (c.scaleX != 0) {
      PixelPoint corner = view.toPixel(300, 200);
      EXPECT_EQ(corner.x < 0 ? -corner.x : corner.x, view.width);
      EXPECT_EQ(corner.y < 0 ? -corner.y : corner.y, view.height);
    }
  }
}

TEST(ComputeView, NotANumberScaleIsStored) {
  ViewTransform view = computeView(box(), {std::numeric_limits<double>::quiet_NaN(), 0, 0});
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
    WorldBounds bounds;
    ViewSettings settings;
    std::int32_t width;
    std::int32_t height;
  };
  const Case cases[] = {
      {"a single point", WorldBounds{5, 5, 5, 5}, {}, 1, 1},
      {"narrower than a unit", WorldBounds{0, 0, 0.5, 0.25}, {}, 1, 1},
      {"a vertical line", WorldBounds{5, 0, 5, 30}, {}, 1, 30},
      {"a horizontal line, scale 3", WorldBounds{0, 7, 10, 7}, {3, 0, 0}, 30, 1},
      {"a single point, sized", WorldBounds{5, 5, 5, 5}, {0, 800, 600}, 800, 600},
      {"an empty box", WorldBounds{}, {}, 1, 1},
      // One side given but nothing to measure on it: the other side falls
      // back to one world unit a pixel instead of vanishing.
      {"a vertical line, width only", WorldBounds{5, 0, 5, 30}, {0, 800, 0}, 800, 30},
      {"a horizontal line, height only", WorldBounds{0, 7, 10, 7}, {0, 0, 600}, 10, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = computeView(c.bounds, c.settings);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
  }
}

// A box whose corners are given the wrong way round still measures its
// extent; the origin is Xmin and Ymax as the header has them.
TEST(ComputeView, ReversedBox) {
  ViewTransform view = computeView(WorldBounds{300, 250, 100, 200}, {2, 0, 0});
  EXPECT_EQ(view.width, 400);
  EXPECT_EQ(view.height, 100);
  EXPECT_EQ(view.originX, 300);
  EXPECT_EQ(view.originY, 200);
}

}  // namespace
}  // namespace quillmap
