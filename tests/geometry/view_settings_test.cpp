#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "diag/Failure.h"
#include "geometry/ViewSettings.h"

namespace quillmap {
namespace {

// The box (100, 200)-(300, 250): 200 x 50 world units.
constexpr Box box() { return {100, 200, 300, 250}; }

ViewSettings settings(double uom, double width, double height, double margin = 0,
                      bool stretch = false) {
  ViewSettings s(uom, width, height);
  s.margin = margin;
  s.stretch = stretch;
  return s;
}

// Where the box lands: its corners in pixels.
PixelRect mapped(const ViewTransform& view, const Box& b) {
  return view.projectBox(b);
}

// The view of `bounds`, checking on the way that the size it reports is
// the view's own, whole pixels and at least 1, wherever it is finite.
ViewTransform viewOf(const Box& bounds, const ViewSettings& settings, double autoMargin = 0) {
  DocumentSize size;
  ViewTransform view = computeView(bounds, settings, autoMargin, &size);
  for (auto [side, wanted] : {std::pair{view.width, size.width}, std::pair{view.height, size.height}}) {
    if (std::isfinite(wanted)) {
      EXPECT_EQ(side, std::max(1.0, std::trunc(wanted)));
    }
  }
  return view;
}

// The document's size and scales, and where the box lands in it.
TEST(ComputeView, ScaleOrSize) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    ViewSettings settings;
    std::int32_t width, height;
    double scaleX, scaleY;
    PixelRect map;
  };
  const Case cases[] = {
      {"scale 2", settings(2, 0, 0), 400, 100, 0.5, -0.5, {0, 0, 400, 100}},
      {"scale 0.5", settings(0.5, 0, 0), 100, 25, 2, -2, {0, 0, 100, 25}},
      {"scale wins over size", settings(2, 800, 600), 400, 100, 0.5, -0.5, {0, 0, 400, 100}},
      // Both sides: one scale, the map centred in the height it leaves.
      {"size", settings(0, 800, 600), 800, 600, 0.25, -0.25, {0, 200, 800, 400}},
      {"size, stretched", settings(0, 800, 600, 0, true), 800, 600, 0.25, -50.0 / 600,
       {0, 0, 800, 600}},
      {"size, the height limits", settings(0, 800, 100), 800, 100, 0.5, -0.5, {200, 0, 600, 100}},
      {"width only", settings(0, 800, 0), 800, 200, 0.25, -0.25, {0, 0, 800, 200}},
      {"height only", settings(0, 0, 100), 400, 100, 0.5, -0.5, {0, 0, 400, 100}},
      {"neither: 800 pixels wide", settings(0, 0, 0), 800, 200, 0.25, -0.25, {0, 0, 800, 200}},
      // A negative scale or size mirrors the map, inside the document.
      {"negative scale", settings(-2, 0, 0), 400, 100, -0.5, 0.5, {0, 0, 400, 100}},
      {"negative size", settings(0, -800, -600), 800, 600, -0.25, 0.25, {0, 200, 800, 400}},
      // 1 / inf is 0: no scale is stored, and no extent can be measured.
      {"infinite scale", settings(inf, 0, 0), 1, 1, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = viewOf(box(), c.settings);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
    EXPECT_DOUBLE_EQ(view.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(view.scaleY, c.scaleY);
    EXPECT_FALSE(std::signbit(view.scaleX) && view.scaleX == 0) << "a stored -0";
    if (c.scaleX != 0) {
      EXPECT_EQ(mapped(view, box()), c.map);
    }
  }
}

// The default ViewSettings are the 800-pixel width.
TEST(ComputeView, DefaultSettingsAreTheDefaultWidth) {
  ViewTransform view = computeView(box(), ViewSettings{});
  EXPECT_EQ(view.width, kDefaultWidth);
  EXPECT_EQ(view.height, 200);
}

TEST(ComputeView, MarginInsideASizeAndAroundAScale) {
  struct Case {
    const char* name;
    ViewSettings settings;
    double autoMargin;
    std::int32_t width, height;
    PixelRect map;
  };
  const Case cases[] = {
      {"scale: the document grows", settings(2, 0, 0, 10), 0, 420, 120, {10, 10, 410, 110}},
      {"width: the height grows", settings(0, 800, 0, 10), 0, 800, 215, {10, 10, 790, 205}},
      {"both sides stay", settings(0, 800, 600, 20), 0, 800, 600, {20, 205, 780, 395}},
      {"stretched", settings(0, 800, 600, 20, true), 0, 800, 600, {20, 20, 780, 580}},
      {"a part pixel is a whole one", settings(2, 0, 0, 0.25), 0, 402, 102, {1, 1, 401, 101}},
      {"a negative margin is none", settings(2, 0, 0, -5), 0, 400, 100, {0, 0, 400, 100}},
      // The side keeps a pixel for the map: the strokes' margin gives way.
      {"a side smaller than two margins", ViewSettings(0, 5, 0), 10, 5, 4, {2, 2, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = viewOf(box(), c.settings, c.autoMargin);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
    EXPECT_EQ(mapped(view, box()), c.map);
  }
  // A margin asked for that leaves the map no pixel is refused, as an
  // unusable value.
  for (const ViewSettings& cramped : {settings(0, 5, 0, 3), settings(0, 800, 600, 300), settings(0, 800, 600, 299.5)}) {
    try {
      computeView(box(), cramped);
      ADD_FAILURE() << cramped.width << " x " << cramped.height << " with a margin of " << *cramped.margin;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.status(), Failure::kUnusableValueStatus);
    }
  }
  EXPECT_EQ(computeView(box(), settings(0, 5, 0, 2)).width, 5);
  // Without a margin in the settings, the automatic one counts.
  ViewSettings automatic(2, 0, 0);
  EXPECT_EQ(computeView(box(), automatic, 3).width, 406);
  EXPECT_EQ(mapped(computeView(box(), automatic, 3), box()), (PixelRect{3, 3, 403, 103}));
  EXPECT_EQ(computeView(box(), settings(2, 0, 0, 0), 3).width, 400);
}

// The margin and the centring shift every vertex by whole pixels, exactly:
// the map's corner lands on the offset, and the world position of pixel
// (0, 0) (which the document records) is the origin less the offsets.
TEST(ComputeView, OffsetsAreWholePixels) {
  ViewTransform view = computeView(box(), settings(0, 300, 300, 0));
  // 200 x 50 at 2/3 unit a pixel: 300 x 75, centred 112 pixels down.
  EXPECT_EQ(view.offsetX, 0);
  EXPECT_EQ(view.offsetY, 112);
  EXPECT_EQ(view.toPixel(100, 250), (PixelPoint{0, 112}));
  EXPECT_EQ(view.toPixel(300, 200), (PixelPoint{300, 187}));
  EXPECT_DOUBLE_EQ(view.pixelZeroX(), 100);
  EXPECT_DOUBLE_EQ(view.pixelZeroY(), 250 + 112 * (2.0 / 3));

  // With a margin, a vertex lands where it lands without one, shifted.
  ViewTransform plain = computeView(box(), settings(0.37, 0, 0, 0));
  ViewTransform margined = computeView(box(), settings(0.37, 0, 0, 7));
  for (double x = 100; x <= 300; x += 13.7) {
    PixelPoint a = plain.toPixel(x, 250 - (x - 100) / 4);
    PixelPoint b = margined.toPixel(x, 250 - (x - 100) / 4);
    EXPECT_EQ(b, (PixelPoint{a.x + 7, a.y + 7})) << x;
  }
}

// Paths: a mitred corner reaches twice the stroke width out; circles: half
// the stroke and the radius.
TEST(ComputeView, AutomaticMargins) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double strokeWidth, path, circle;
  };
  const Case cases[] = {
      {1, 2, 2}, {8, 16, 5}, {3, 6, 3}, {0.5, 1, 2}, {0.3, 1, 2},
      {0, 0, 1}, {-2, 4, 2}, {nan, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pathMargin(c.strokeWidth), c.path) << c.strokeWidth;
    EXPECT_EQ(circleMargin(c.strokeWidth, 1), c.circle) << c.strokeWidth;
  }
  EXPECT_EQ(circleMargin(1, 3), 4);
}

// Beyond 32 bits the view's sides wrap or fall to 1; the size says what
// they would be, so that the conversion can refuse them.
TEST(ComputeView, SizeBeyondTheViewsSides) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Box bounds;
    ViewSettings settings;
    double width, height;
  };
  const Case cases[] = {
      {"a scale of 2^25", box(), settings(33554432, 0, 0, 1), 200 * 33554432.0 + 2, 50 * 33554432.0 + 2},
      {"an infinite scale", box(), settings(inf, 0, 0), inf, inf},
      {"an infinite scale, a point", Box{5, 5, 5, 5}, settings(inf, 0, 0, 1), 2, 2},
      {"a scale not a number", box(), settings(nan, 0, 0), nan, nan},
      {"an infinite box, width only", Box{0, 0, 1, inf}, settings(0, 800, 0), 800, inf},
      {"a fraction of a pixel kept", Box{0, 0, 1, 1}, settings(0.5, 0, 0, 0), 0.5, 0.5},
      {"a negative side", box(), settings(0, -300.5, 0), 300.5, 300.5 / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentSize size;
    computeView(c.bounds, c.settings, 0, &size);
    // Not a number is the same as not a number here.
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
    EXPECT_TRUE(same(size.width, c.width)) << size.width;
    EXPECT_TRUE(same(size.height, c.height)) << size.height;
  }
}

TEST(ComputeView, NotANumberScaleIsStored) {
  ViewTransform view = computeView(box(), settings(std::numeric_limits<double>::quiet_NaN(), 0, 0, 2));
  EXPECT_TRUE(std::isnan(view.scaleX));
  EXPECT_TRUE(std::isnan(view.scaleY));
  EXPECT_EQ(view.originX, 100);  // not made not-a-number by the margin
  EXPECT_EQ(view.width, 4);
  EXPECT_EQ(view.height, 4);
}

// A zero-size document is not rendered at all, so each side is at least
// one pixel; a map with no extent on a side sits in the middle of it.
TEST(ComputeView, SidesAreAtLeastOnePixel) {
  struct Case {
    const char* name;
    Box bounds;
    ViewSettings settings;
    std::int32_t width;
    std::int32_t height;
  };
  const Case cases[] = {
      {"a single point", Box{5, 5, 5, 5}, settings(1, 0, 0), 1, 1},
      {"a single point, default width", Box{5, 5, 5, 5}, settings(0, 0, 0), 800, 1},
      {"narrower than a unit", Box{0, 0, 0.5, 0.25}, settings(1, 0, 0), 1, 1},
      {"a vertical line", Box{5, 0, 5, 30}, settings(1, 0, 0), 1, 30},
      {"a horizontal line, scale 3", Box{0, 7, 10, 7}, settings(3, 0, 0), 30, 1},
      {"a single point, sized", Box{5, 5, 5, 5}, settings(0, 800, 600), 800, 600},
      {"an empty box", Box{}, settings(1, 0, 0), 1, 1},
      // One side given but nothing to measure on it: the other side falls
      // back to one world unit a pixel instead of vanishing.
      {"a vertical line, width only", Box{5, 0, 5, 30}, settings(0, 800, 0), 800, 30},
      {"a horizontal line, height only", Box{0, 7, 10, 7}, settings(0, 0, 600), 10, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewTransform view = viewOf(c.bounds, c.settings);
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
  }
  ViewTransform point = computeView(Box{5, 5, 5, 5}, settings(0, 800, 600));
  EXPECT_EQ(point.toPixel(5, 5), (PixelPoint{400, 300}));
}

// A box whose corners are given the wrong way round still measures its
// extent; the origin is Xmin and Ymax as the header has them.
TEST(ComputeView, ReversedBox) {
  ViewTransform view = computeView(Box{300, 250, 100, 200}, settings(2, 0, 0));
  EXPECT_EQ(view.width, 400);
  EXPECT_EQ(view.height, 100);
  EXPECT_EQ(view.originX, 300);
  EXPECT_EQ(view.originY, 200);
}

}  // namespace
}  // namespace quillmap
