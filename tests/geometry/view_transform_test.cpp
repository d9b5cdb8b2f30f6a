#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/ViewTransform.h"

namespace quillmap {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double k2p31 = 2147483648.0;
constexpr double k2p32 = 4294967296.0;
constexpr double k2p63 = 9223372036854775808.0;
constexpr double k2p64 = 18446744073709551616.0;

TEST(TruncateToInt32, TruncatesTowardZeroAndWraps) {
  struct Case {
    double value;
    std::int32_t expected;
  };
  const Case cases[] = {
      {3.9, 3},
      {-3.9, -3},
      {-0.4, 0},
      {-0.0, 0},
      {0.99999999, 0},
      {k2p31 - 0.5, 2147483647},
      {k2p31 + 0.5, INT32_MIN},
      {k2p32 + 5.5, 5},
      {-k2p32 - 5.5, -5},
      {-k2p31, INT32_MIN},
      {-k2p31 - 1, 2147483647},
      {k2p32, 0},
      {3 * k2p31, INT32_MIN},
      {k2p63 - 1024, -1024},  // the largest magnitude still converted
      {-(k2p63 - 1024), 1024},
      {k2p63, 0},
      {-k2p63, 0},
      {k2p64, 0},
      {-k2p64, 0},
      {1e300, 0},
      {kInf, 0},
      {-kInf, 0},
      {kNaN, 0},
      {-kNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncateToInt32(c.value), c.expected) << std::hexfloat << c.value;
  }
}

ViewTransform unitView() {
  ViewTransform view;
  view.scaleX = 1;
  view.scaleY = 1;
  return view;
}

// toPixel truncates like truncateToInt32, except that a positive quotient
// that wraps to the most negative integer gives 2147483646.
TEST(ToPixel, WrapRule) {
  struct Case {
    double quotient;
    std::int32_t expected;
  };
  const Case cases[] = {
      {k2p31 + 0.5, 2147483646},
      {k2p31, 2147483646},
      {3 * k2p31, 2147483646},  // wraps to the most negative integer too
      {k2p31 - 1, 2147483647},
      {-k2p31 - 0.5, INT32_MIN},  // negative: kept
      {-k2p31, INT32_MIN},
      {-3 * k2p31, INT32_MIN},
      {k2p32 + 5.5, 5},
      {k2p31 + 1, -2147483647},  // other wrapped values stay wrapped
      {kInf, 0},
      {-kInf, 0},
      {kNaN, 0},
      {k2p63, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quotient);
    ViewTransform view = unitView();
    EXPECT_EQ(view.toPixel(c.quotient, 0), (PixelPoint{c.expected, 0}));
    EXPECT_EQ(view.toPixel(0, c.quotient), (PixelPoint{0, c.expected}));
  }
}

ViewTransform boxView() {
  ViewTransform view;
  view.originX = 100;
  view.originY = 250;
  view.scaleX = 0.5;
  view.scaleY = -0.5;
  return view;
}

TEST(ToPixel, MapsWorldToPixels) {
  struct Case {
    double x;
    double y;
    PixelPoint expected;
  };
  const Case cases[] = {
      {100, 250, {0, 0}},
      {100.75, 200, {1, 100}},
      {99.8, 250.2, {0, 0}},  // toward zero, not down
      {99.0, 251, {-2, -2}},
      {300, 200, {400, 100}},
      {-1e300, 1e300, {0, 0}},  // beyond 2^63 pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(boxView().toPixel(c.x, c.y), c.expected);
  }
}

// A zero scale divides by zero: an infinity or not a number, both 0; an
// infinite scale makes every finite quotient 0.
TEST(ToPixel, ZeroAndInfiniteScales) {
  for (double scale : {0.0, -0.0, kInf, -kInf, kNaN}) {
    SCOPED_TRACE(scale);
    for (double world : {0.0, 1.0, -1.0, 1e300, 250.0}) {
      ViewTransform view = boxView();
      view.scaleX = scale;
      EXPECT_EQ(view.toPixel(world, 200).x, 0) << world;
      EXPECT_EQ(view.toPixel(world, 200).y, 100) << world;
      view = boxView();
      view.scaleY = scale;
      EXPECT_EQ(view.toPixel(100.5, world).y, 0) << world;
      EXPECT_EQ(view.toPixel(100.5, world).x, 1) << world;
    }
  }
}

TEST(ProjectBox, SortsTheCorners) {
  EXPECT_EQ(boxView().projectBox({100, 200, 300, 250}), (PixelRect{0, 0, 400, 100}));
  // Both corners on one pixel.
  EXPECT_EQ(boxView().projectBox({100.1, 249.9, 100.2, 249.8}), (PixelRect{0, 0, 0, 0}));
  EXPECT_EQ(boxView().projectBox({150, 225, 150, 225}), (PixelRect{100, 50, 100, 50}));
  // Negative scales on both axes turn the box round on both.
  ViewTransform flipped = boxView();
  flipped.scaleX = -0.5;
  flipped.scaleY = 0.5;
  EXPECT_EQ(flipped.projectBox({100, 200, 300, 250}), (PixelRect{-400, -100, 0, 0}));
  // A box beyond the 32-bit range keeps its large corner positive.
  ViewTransform unit = unitView();
  EXPECT_EQ(unit.projectBox({-k2p31, -1, k2p31 + 0.5, 1}),
            (PixelRect{INT32_MIN, -1, 2147483646, 1}));
}

TEST(BoundsOf, SignedBoundsOfTheFirstCountPoints) {
  const PixelPoint points[] = {{5, -5}, {-7, 3}, {INT32_MAX, INT32_MIN}, {0, 0}, {99, 99}};
  const PixelRect untouched{11, 22, 33, 44};
  struct Case {
    std::int32_t count;
    PixelRect expected;
  };
  const Case cases[] = {
      {0, untouched},
      {-1, untouched},
      {INT32_MIN, untouched},
      {1, {5, -5, 5, -5}},
      {2, {-7, -5, 5, 3}},
      {3, {-7, INT32_MIN, INT32_MAX, 3}},
      {4, {-7, INT32_MIN, INT32_MAX, 3}},
      {5, {-7, INT32_MIN, INT32_MAX, 99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    PixelRect rect = untouched;
    boundsOf(rect, points, c.count);
    EXPECT_EQ(rect, c.expected);
  }
  // Falling points: each new minimum is taken, the first stays the maximum.
  const PixelPoint falling[] = {{3, 3}, {2, 2}, {1, 1}};
  PixelRect rect;
  boundsOf(rect, falling, 3);
  EXPECT_EQ(rect, (PixelRect{1, 1, 3, 3}));
}

}  // namespace
}  // namespace quillmap
