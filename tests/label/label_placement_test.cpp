#include "label/LabelPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "text/FontWidths.h"

namespace quillmap {
namespace {

PartList rings(std::initializer_list<std::initializer_list<Point>> list) {
  PartList out;
  for (const auto& ring : list) {
    out.beginPart();
    for (Point p : ring) out.add(p);
    out.endPart(3);
  }
  return out;
}

// The largest distance to the edges over a fine grid of points inside.
double bruteForceInscribed(const PartList& shape, const LabelBox& bounds, double step) {
  double best = 0;
  for (double x = bounds.x0; x <= bounds.x1; x += step) {
    for (double y = bounds.y0; y <= bounds.y1; y += step) {
      LabelBox probe{x - 1e-6, y - 1e-6, x + 1e-6, y + 1e-6};
      if (!boxInside(probe, shape)) continue;
      double nearest = INFINITY;
      for (std::size_t r = 0; r < shape.partCount(); ++r) {
        auto ring = shape.part(r);
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
          const Point a = ring[j], b = ring[i];
          const double dx = b.x - a.x, dy = b.y - a.y;
          double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
          t = std::clamp(t, 0.0, 1.0);
          nearest = std::min(nearest, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
        }
      }
      best = std::max(best, nearest);
    }
  }
  return best;
}

TEST(Pole, FindsTheWidestPlaceOfShapesWhoseCentroidIsAPoorOne) {
  // An L, a square with a hole in its middle, a C whose centroid lies outside.
  const PartList l = rings({{{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 100}, {0, 100}}});
  const PartList holed = rings({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{30, 30}, {30, 70}, {70, 70}, {70, 30}}});
  const PartList c = rings({{{0, 0}, {90, 0}, {90, 15}, {15, 15}, {15, 85}, {90, 85}, {90, 100}, {0, 100}}});
  for (const PartList* shape : {&l, &holed, &c}) {
    const Pole pole = poleOfInaccessibility(*shape, 0.5);
    const double truth = bruteForceInscribed(*shape, {0, 0, 100, 100}, 0.5);
    EXPECT_TRUE(boxInside({pole.at.x - 0.01, pole.at.y - 0.01, pole.at.x + 0.01, pole.at.y + 0.01}, *shape));
    EXPECT_NEAR(pole.distance, truth, 0.75);
  }
}

// The distance to every edge, one by one.
double nearestEdge(const PartList& shape, Point p) {
  double nearest = INFINITY;
  for (std::size_t r = 0; r < shape.partCount(); ++r) {
    auto ring = shape.part(r);
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
      const Point a = ring[j], b = ring[i];
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double length = dx * dx + dy * dy;
      const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
      nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
  }
  return nearest;
}

// The search passes over runs of edges that cannot be the nearest: on
// jagged rings of thousands of vertices, with holes and far from the
// origin, the distance it gives is still that of the nearest edge.
TEST(Pole, ItsDistanceIsTheNearestEdgesOnLongJaggedRings) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> jitter(0.55, 1.0);
  for (const double offset : {0.0, 1e6}) {
    for (const int vertices : {300, 4000}) {
      PartList shape;
      shape.beginPart();
      for (int i = 0; i < vertices; ++i) {
        const double angle = -2 * std::numbers::pi * i / vertices;  // the outer ring clockwise, as a shapefile's
        const double r = 400 * jitter(random);
        shape.add({offset + r * std::cos(angle), offset + r * std::sin(angle)});
      }
      shape.endPart(3);
      for (const double cx : {-120.0, 130.0}) {
        shape.beginPart();
        for (int i = 0; i < 40; ++i) {
          const double angle = 2 * std::numbers::pi * i / 40;
          shape.add({offset + cx + 30 * std::cos(angle), offset + 20 + 30 * std::sin(angle)});
        }
        shape.endPart(3);
      }
      const Pole pole = poleOfInaccessibility(shape, 0.5);
      ASSERT_GT(pole.distance, 0) << vertices << " vertices at " << offset;
      EXPECT_NEAR(pole.distance, nearestEdge(shape, pole.at), 1e-6) << vertices << " vertices at " << offset;
    }
  }
}

TEST(Pole, DegenerateRingsGiveNoRoomAndNoHang) {
  const PartList flat = rings({{{0, 0}, {10, 0}, {20, 0}}});
  EXPECT_EQ(poleOfInaccessibility(flat, 0.5).distance, 0);
  const PartList huge = rings({{{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}}});
  EXPECT_GE(poleOfInaccessibility(huge, 0.5).distance, 0);
  const PartList nan = rings({{{NAN, 0}, {1, 0}, {1, 1}}});
  EXPECT_EQ(poleOfInaccessibility(nan, 0.5).distance, 0);
}

TEST(LargestPart, KeepsTheLargestRingAndOnlyItsOwnHoles) {
  // Two islands; the large one has a hole, and a lake of the small one
  // lies in the small one.
  const PartList shape = rings({{{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                {{100, 0}, {200, 0}, {200, 100}, {100, 100}},
                                {{120, 20}, {120, 40}, {140, 40}, {140, 20}},
                                {{2, 2}, {2, 4}, {4, 4}, {4, 2}}});
  PartList largest;
  double area = 0;
  largestPart(shape, largest, area);
  ASSERT_EQ(largest.partCount(), 2u);
  EXPECT_EQ(largest.part(0)[0], (Point{100, 0}));
  EXPECT_EQ(largest.part(1)[0], (Point{120, 20}));
  EXPECT_DOUBLE_EQ(area, 10000 - 400);
}

TEST(BoxInside, TellsABoxWithinFromOneThatCrossesAnEdgeOrAHole) {
  const PartList holed = rings({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{40, 40}, {40, 60}, {60, 60}, {60, 40}}});
  struct Case {
    LabelBox box;
    bool inside;
  } cases[] = {
      {{5, 5, 35, 20}, true},      // in a corner
      {{-5, 5, 20, 20}, false},    // over the outer edge
      {{45, 45, 55, 55}, false},   // in the hole
      {{30, 45, 70, 55}, false},   // across the hole, no corner in it
      {{5, 38, 95, 39}, true},     // a thin strip beside the hole
      {{150, 5, 160, 10}, false},  // outside
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boxInside(c.box, holed), c.inside) << c.box.x0 << "," << c.box.y0;
  }
}

TEST(PolygonSpot, CentresTheTextOnThePoleOnlyWhenItFits) {
  const PartList square = rings({{{0, 0}, {100, 0}, {100, 40}, {0, 40}}});
  const TextExtent fits{60, 10, 4};
  const std::optional<LabelSpot> spot = polygonSpot(square, fits, false);
  ASSERT_TRUE(spot);
  EXPECT_NEAR((spot->box.x0 + spot->box.x1) / 2, 50, 1);
  EXPECT_NEAR((spot->box.y0 + spot->box.y1) / 2, 20, 1);
  EXPECT_DOUBLE_EQ(spot->y - spot->box.y0, 10);  // the baseline below the ascent
  const TextExtent tooWide{120, 10, 4};
  EXPECT_FALSE(polygonSpot(square, tooWide, false));
  EXPECT_TRUE(polygonSpot(square, tooWide, true));
}

TEST(PointSpots, EightPlacesInOrderEachClearOfTheCircle) {
  std::vector<LabelSpot> spots;
  const Point c{100, 100};
  const double radius = 5;
  pointSpots(c, radius, {30, 9, 3}, spots);
  ASSERT_EQ(spots.size(), 8u);
  // Right, above right, below right, above, below, left, above left, below left.
  const int side[8][2] = {{1, 0}, {1, -1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {-1, -1}, {-1, 1}};
  for (std::size_t i = 0; i < 8; ++i) {
    const LabelBox& b = spots[i].box;
    const double mx = (b.x0 + b.x1) / 2 - c.x;
    const double my = (b.y0 + b.y1) / 2 - c.y;
    EXPECT_EQ((mx > 1) - (mx < -1), side[i][0]) << i;
    EXPECT_EQ((my > 1) - (my < -1), side[i][1]) << i;
    const double nx = std::clamp(c.x, b.x0, b.x1) - c.x;
    const double ny = std::clamp(c.y, b.y0, b.y1) - c.y;
    EXPECT_NEAR(std::hypot(nx, ny), radius + kPointLabelGap, 1e-9) << i;
  }
}

TEST(LineSpot, FollowsTheStraightestStretchAndIsNeverUpsideDown) {
  // A zigzag, then a straight run going down to the left.
  const std::vector<Point> line{{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {40, 0}, {10, 60}, {-20, 120}};
  const TextExtent text{50, 8, 2};
  const std::optional<LabelSpot> spot = lineSpot(line, text);
  ASSERT_TRUE(spot);
  // Along the run from (40,0) to (-20,120): its angle is 116.6 degrees,
  // turned by half a turn so the text reads left to right.
  EXPECT_NEAR(spot->angle, std::atan2(120.0, -60.0) * 180 / 3.141592653589793 - 180, 1e-6);
  EXPECT_GE(spot->angle, -90);
  EXPECT_LE(spot->angle, 90);
  EXPECT_GT(spot->cy, 10);
  // Its box holds the turned text.
  EXPECT_GE(spot->box.x1 - spot->box.x0, text.width * std::cos(63.4 * 3.14159 / 180) - 1e-6);
  EXPECT_FALSE(lineSpot(line, {400, 8, 2}));
  EXPECT_FALSE(lineSpot(std::vector<Point>{{0, 0}}, text));
}

TEST(PlaceLabels, GreedyInPriorityOrderAgainstBoxesAndCircles) {
  LabelLayer points;
  points.circles.push_back({{50, 50}, 3});
  auto add = [](LabelLayer& layer, std::uint64_t record, double priority, LabelBox box) {
    LabelCandidate c;
    c.record = record;
    c.priority = priority;
    c.firstSpot = static_cast<std::uint32_t>(layer.spots.size());
    c.spotCount = 1;
    layer.spots.push_back({box});
    layer.candidates.push_back(c);
  };
  LabelLayer polygons;
  add(polygons, 1, 1, {10, 10, 40, 20});   // placed second: lower priority
  add(polygons, 2, 5, {20, 15, 60, 25});   // placed first
  add(polygons, 3, 9, {45, 45, 60, 60});   // over the circle
  add(polygons, 4, 0, {90, 90, 120, 100}); // off the document
  add(polygons, 5, 0, {60, 15, 80, 25});   // touching record 2 only on an edge
  std::vector<LabelLayer> layers{points, polygons};
  std::vector<std::uint64_t> collided;
  const std::vector<PlacedLabel> placed = placeLabels(layers, 100, 100, collided);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(layers[1].candidates[placed[0].candidate].record, 2u);
  EXPECT_EQ(layers[1].candidates[placed[1].candidate].record, 5u);
  EXPECT_EQ(collided[1], 3u);
}

TEST(PlaceLabels, APointTakesTheFirstOfItsPlacesThatIsFree) {
  // A polygon's label placed first blocks the right of the point; the
  // circle of another point blocks above right (its centre inside that
  // box): the label goes below right.
  LabelLayer polygons;
  LabelCandidate block;
  block.record = 1;
  block.spotCount = 1;
  polygons.spots.push_back({{56, 48, 90, 52}});
  polygons.candidates.push_back(block);
  LabelLayer points;
  points.circles.push_back({{50, 50}, 2});
  points.circles.push_back({{70, 38}, 1});
  LabelCandidate point;
  point.record = 1;
  point.centre = {50, 50};
  point.radius = 2;
  point.extent = {30, 8, 2};
  points.candidates.push_back(point);
  std::vector<LabelLayer> layers{polygons, points};
  std::vector<std::uint64_t> collided;
  const std::vector<PlacedLabel> placed = placeLabels(layers, 200, 200, collided);
  ASSERT_EQ(placed.size(), 2u);
  std::vector<LabelSpot> spots;
  pointSpots({50, 50}, 2, point.extent, spots);
  EXPECT_EQ(placed[1].layer, 1u);
  EXPECT_EQ(placed[1].spot.box.x0, spots[2].box.x0);
  EXPECT_EQ(placed[1].spot.box.y0, spots[2].box.y0);
}

TEST(PlaceLabels, TheGridPlacesWhatAPairwiseCheckPlaces) {
  // Random boxes of many sizes over a document of many cells, some over
  // its edges: the grid must agree with comparing every pair.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> at(-20, 520), side(1, 90);
  LabelLayer layer;
  for (std::uint32_t i = 0; i < 3000; ++i) {
    const double x = at(random), y = at(random);
    LabelCandidate c;
    c.record = i + 1;
    c.firstSpot = static_cast<std::uint32_t>(layer.spots.size());
    c.spotCount = 2;
    layer.spots.push_back({{x, y, x + side(random), y + side(random) / 4}});
    layer.spots.push_back({{y, x, y + side(random) / 4, x + side(random)}});
    layer.candidates.push_back(c);
  }
  for (int i = 0; i < 200; ++i) layer.circles.push_back({{at(random), at(random)}, side(random) / 10});
  std::vector<LabelLayer> layers{layer};
  std::vector<std::uint64_t> collided;
  const std::vector<PlacedLabel> placed = placeLabels(layers, 500, 500, collided);

  std::vector<LabelBox> kept;
  std::vector<LabelBox> expected;
  for (const LabelCandidate& c : layer.candidates) {
    for (std::uint32_t s = c.firstSpot; s < c.firstSpot + c.spotCount; ++s) {
      const LabelBox& b = layer.spots[s].box;
      bool ok = b.x0 >= 0 && b.y0 >= 0 && b.x1 <= 500 && b.y1 <= 500;
      for (const LabelBox& k : kept) ok = ok && !k.overlaps(b);
      for (const LabelLayer::Circle& circle : layer.circles) {
        const double nx = std::clamp(circle.centre.x, b.x0, b.x1) - circle.centre.x;
        const double ny = std::clamp(circle.centre.y, b.y0, b.y1) - circle.centre.y;
        ok = ok && nx * nx + ny * ny >= circle.radius * circle.radius;
      }
      if (ok) {
        kept.push_back(b);
        expected.push_back(b);
        break;
      }
    }
  }
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(placed[i].spot.box.x0, expected[i].x0);
    EXPECT_EQ(placed[i].spot.box.y0, expected[i].y0);
  }
  EXPECT_EQ(collided[0], layer.candidates.size() - placed.size());
}

TEST(FontWidths, MeasuresWithTheTableAndAnEmForWhatItLacks) {
  const text::FontWidths& font = text::kDejaVuSans;
  EXPECT_EQ(font.family, "DejaVu Sans");
  // Advances read off DejaVuSans.ttf: 'A' 1401, 'i' 569, 'é' 1260 units of 2048.
  EXPECT_DOUBLE_EQ(font.measure("Ai"), (1401 + 569) / 2048.0);
  EXPECT_DOUBLE_EQ(font.measure("\xC3\xA9"), 1260 / 2048.0);
  // A character the font has no glyph for (a CJK ideograph) is a full em.
  EXPECT_DOUBLE_EQ(font.measure("\xE4\xB8\xAD"), 1.0);
  // Each byte that is not UTF-8, and each control, is U+FFFD's width.
  const double replacement = font.advance(0xFFFD);
  EXPECT_DOUBLE_EQ(font.measure("\xFF\xC3"), 2 * replacement);
  EXPECT_DOUBLE_EQ(font.measure(std::string_view("\x01", 1)), replacement);
  EXPECT_DOUBLE_EQ(font.measure("\xED\xA0\x80"), 3 * replacement);  // a surrogate
}

}  // namespace
}  // namespace quillmap
