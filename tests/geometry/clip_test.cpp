/*
 * Cuts lines and rings at a box, at the antimeridian and at the horizon of an orthographic view,
 * and compares what is left with pieces worked out by hand. Each cutter appends its pieces to a
 * PartList, which parts() copies into nested vectors. Lines are mostly compared point for point,
 * rings by closure, signed area and number of points, since where a ring starts is left open. One
 * Clipper serves a whole table of cases, so anything it carried over from one input would spoil
 * the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/Clip.h"
#include "geometry/ClipSphere.h"

namespace quillmap {
namespace {

using Points = std::vector<Point>;

// A plain nested vector lets one comparison cover the number of pieces, their order and the order
// of points within each.
std::vector<Points> parts(const PartList& list) {
  std::vector<Points> out;
  for (std::size_t i = 0; i < list.partCount(); ++i) {
    auto part = list.part(i);
    out.emplace_back(part.begin(), part.end());
  }
  return out;
}

// Twice the signed area, positive counter-clockwise.
double signedArea(const Points& ring) {
  double sum = 0;
  // The ring must repeat its first point, as no edge from last to first is added here. Writing i +
  // 1 on the left keeps an empty ring from wrapping size() - 1 round to a huge number.
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
  }
  // For {1,1}, {1,2}, {2,2}, {1,1} the sum is 1 - 2 + 0 = -1, so the result is -0.5, negative
  // because the ring runs clockwise.
  return sum / 2;
}

const Box kBox{0, 0, 10, 10};

// A line and the pieces that one cut of the Clipper makes of it.
struct LineCase {
  const char* what;
  Points line;
  std::vector<Points> expected;
};

// The cut is handed in as a callable, so the box and the antimeridian tests share this loop; N is
// deduced from the table.
template <std::size_t N, typename Cut>
void expectPieces(const LineCase (&cases)[N], Cut cut) {
  Clipper clipper;
  for (const LineCase& c : cases) {
    // A new list for each case, because cuts append to what is already there.
    PartList out;
    cut(clipper, c.line, out);
    EXPECT_EQ(parts(out), c.expected) << c.what;
  }
}

TEST(ClipLine, CutsAtTheEdge) {
  // A cut point is found along the segment: from {-4, 2} to {4, 6} the line rises 0.5 per unit, so
  // it enters x = 0 at y = 4. Edges belong to the box, so a line along y = 10 survives, but a
  // touch at a single corner leaves no piece at all.
  const LineCase cases[] = {
      {"entering and leaving", {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}},
      {"entering, turning inside, leaving",
       {{-4, 2}, {4, 6}, {20, 6}},
       {{{0, 4}, {4, 6}, {10, 6}}}},
      {"leaving and coming back: two pieces",
       {{2, 2}, {2, 12}, {8, 12}, {8, 2}},
       {{{2, 2}, {2, 10}}, {{8, 10}, {8, 2}}}},
      {"wholly inside", {{1, 1}, {2, 3}, {4, 1}}, {{{1, 1}, {2, 3}, {4, 1}}}},
      {"wholly outside", {{11, 1}, {12, 3}}, {}},
      {"round the box without entering", {{-1, -1}, {11, -1}, {11, 11}}, {}},
      {"touching a corner only", {{-5, 5}, {0, 10}, {-5, 15}}, {}},
      {"along an edge", {{-5, 10}, {15, 10}}, {{{0, 10}, {10, 10}}}},
      {"a diagonal through two corners", {{-1, -1}, {11, 11}}, {{{0, 0}, {10, 10}}}},
  };
  expectPieces(cases, [](Clipper& clipper, const Points& line, PartList& out) {
    clipper.clipLine(line, kBox, out);
  });
}

TEST(ClipRing, ClosesAlongTheEdgeAndKeepsHoles) {
  struct Case {
    const char* what;
    Points ring;
    double area;  // of the clipped ring, signed
    std::size_t points;
  };
  // The triangle's area: its part within the box fills the 5 by 10 strip from x = 0 to 5, less two
  // corners. Its upper side meets x = 0 at 8.5 and y = 10 at 15/7, so each corner takes 1.5 * 15/7
  // / 2, and both together 22.5/7. Six corners and the repeated first point make 7.
  const Case cases[] = {
      {"round a corner", {{5, 5}, {5, 15}, {15, 15}, {15, 5}, {5, 5}}, -25, 5},
      {"a hole cut by the edge", {{7, 3}, {12, 3}, {12, 7}, {7, 7}, {7, 3}}, 12, 5},
      {"the box inside the ring", {{-5, -5}, {-5, 15}, {15, 15}, {15, -5}, {-5, -5}}, -100, 5},
      {"wholly inside", {{1, 1}, {1, 2}, {2, 2}, {1, 1}}, -0.5, 4},
      {"not repeating its first point", {{1, 1}, {1, 2}, {2, 2}}, -0.5, 4},
      {"a triangle over two sides and a corner", {{-5, 5}, {5, 12}, {5, -2}, {-5, 5}},
       -(50 - 22.5 / 7), 7},
      {"wholly outside", {{11, 1}, {11, 2}, {12, 2}, {11, 1}}, 0, 0},
      {"touching an edge from outside", {{10, 1}, {12, 2}, {10, 3}, {10, 1}}, 0, 0},
  };
  Clipper clipper;
  for (const Case& c : cases) {
    PartList out;
    clipper.clipRing(c.ring, kBox, out);
    std::vector<Points> got = parts(out);
    // An area of 0 marks the cases that must leave no part, not even a flat one; going on here
    // also avoids got[0] on an empty result.
    if (c.area == 0) {
      EXPECT_TRUE(got.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << c.what;
    // Holds for the unclosed input too: three points go in and four come out.
    EXPECT_EQ(got[0].front(), got[0].back()) << c.what << ": closed";
    EXPECT_NEAR(signedArea(got[0]), c.area, 1e-12) << c.what;
    if (c.points) {
      EXPECT_EQ(got[0].size(), c.points) << c.what;
    }
    // Cut points lie on the edge itself, so contains() has to count the edges as inside, and a cut
    // must not round to a place beyond them.
    for (Point p : got[0]) EXPECT_TRUE(kBox.contains(p)) << c.what;
  }
}

TEST(ClipRing, APolygonWithAHoleKeepsItsFilledArea) {
  // Outer ring clockwise, hole counter-clockwise, as shapefiles store them;
  // the box cuts both.
  const Points outer{{-4, 2}, {-4, 8}, {6, 8}, {6, 2}, {-4, 2}};
  const Points hole{{-2, 4}, {4, 4}, {4, 6}, {-2, 6}, {-2, 4}};
  Clipper clipper;
  PartList out;
  clipper.clipRing(outer, kBox, out);
  clipper.clipRing(hole, kBox, out);
  std::vector<Points> got = parts(out);
  ASSERT_EQ(got.size(), 2u);
  // Rings are clipped one by one, so only their direction tells filling from hole. The outer ring
  // leaves 6 by 6, signed -36, and the hole 4 by 2, signed +8: 36 - 8 = 28.
  EXPECT_NEAR(-signedArea(got[0]) - signedArea(got[1]), 36 - 8, 1e-12);
}

TEST(ClipRing, NeighboursMeetAtTheSameCut) {
  // Two triangles sharing an edge, walked in opposite directions: both are
  // cut where it crosses y = 10 at the very same point.
  const Point p{-3.3, 1.7};
  const Point q{7.9, 13.1};
  const Points left{p, q, {-3.3, 13.1}, p};
  const Points right{q, p, {7.9, 1.7}, q};
  Clipper clipper;
  PartList a, b;
  clipper.clipRing(left, kBox, a);
  clipper.clipRing(right, kBox, b);
  // Keeps just the cut of the shared edge, near x = 4.85. The limits on x drop the other points on
  // y = 10: the box corner {0, 10} of the left piece and {7.9, 10} of the right one.
  auto onEdge = [](const PartList& list) {
    Points found;
    for (Point r : list.part(0)) {
      if (r.y == 10 && r.x > 0 && r.x < 7.9) found.push_back(r);
    }
    return found;
  };
  // Without this, two empty lists would pass as equal below.
  ASSERT_EQ(onEdge(a).size(), 1u);
  // Compared exactly: even a last-bit difference between the two directions would open a sliver
  // between neighbours.
  EXPECT_EQ(onEdge(a), onEdge(b));
}

// Only a gap between the boxes gives Outside. A shared edge is Crossing, as is a box that covers
// kBox, while an equal box is Inside.
TEST(BoxRelation, SkipsOnlyWhatLiesWhollyOutside) {
  EXPECT_EQ(relate({11, 0, 12, 10}, kBox), BoxRelation::Outside);
  EXPECT_EQ(relate({-5, -5, -1, 20}, kBox), BoxRelation::Outside);
  EXPECT_EQ(relate({10, 0, 12, 10}, kBox), BoxRelation::Crossing);  // touching
  EXPECT_EQ(relate({5, 5, 12, 6}, kBox), BoxRelation::Crossing);
  EXPECT_EQ(relate({-1, -1, 11, 11}, kBox), BoxRelation::Crossing);
  EXPECT_EQ(relate({0, 0, 10, 10}, kBox), BoxRelation::Inside);
}

// Whatever lies beyond 180 is moved by a full 360 back onto the map: the line from {170, 0} to
// {190, 10} is cut halfway, at y = 5, and its end 190 becomes -170. Pieces are expected strip by
// strip from the west, not in the line's order, which is why the westward line lists its far piece
// first.
TEST(CutAntimeridian, LinesEndOnItInsteadOfCrossingTheMap) {
  // Longitudes relative to the central meridian, before they are wrapped.
  const LineCase cases[] = {
      {"eastward across", {{170, 0}, {190, 10}}, {{{170, 0}, {180, 5}}, {{-180, 5}, {-170, 10}}}},
      {"westward across", {{-175, 0}, {-185, 4}}, {{{180, 2}, {175, 4}}, {{-175, 0}, {-180, 2}}}},
      {"across and back",
       {{170, 0}, {190, 0}, {170, 0}},
       {{{170, 0}, {180, 0}}, {{180, 0}, {170, 0}}, {{-180, 0}, {-170, 0}, {-180, 0}}}},
      {"ending on it", {{170, 0}, {180, 0}}, {{{170, 0}, {180, 0}}}},
      {"wholly on the far side", {{190, 0}, {200, 0}}, {{{-170, 0}, {-160, 0}}}},
      {"straight along the map, as drawn", {{-170, 0}, {170, 0}}, {{{-170, 0}, {170, 0}}}},
      {"not degrees: left alone", {{0, 0}, {1e6, 0}}, {{{0, 0}, {1e6, 0}}}},
      {"far beyond, where a strip more is no number more: left alone",
       {{1e300, 0}, {1e300, 1}}, {{{1e300, 0}, {1e300, 1}}}},
  };
  expectPieces(cases, [](Clipper& clipper, const Points& line, PartList& out) {
    clipper.cutAntimeridian(line, false, out);
  });
}

TEST(CutAntimeridian, RingsAreSplitAndClosedAlongIt) {
  // A square from 170 east to 170 west, between 0 and 10 north.
  const Points ring{{170, 0}, {170, 10}, {190, 10}, {190, 0}, {170, 0}};
  Clipper clipper;
  PartList out;
  clipper.cutAntimeridian(ring, true, out);
  std::vector<Points> got = parts(out);
  ASSERT_EQ(got.size(), 2u);
  for (const Points& piece : got) {
    EXPECT_EQ(piece.front(), piece.back());
    // The square of 20 by 10 falls into two of 10 by 10. Both stay clockwise, as shifting a piece
    // does not turn it.
    EXPECT_NEAR(signedArea(piece), -100, 1e-9);
    for (Point p : piece) EXPECT_LE(std::fabs(p.x), 180);
  }
}

TEST(CutAntimeridian, AContinentRoundThePoleKeepsItsArea) {
  // Antarctica's way: along 70 south and back along the pole, all the way
  // round, seen with the central meridian at 30 east.
  Points ring;
  // The longitudes run on from -210 to 150 without wrapping, so the ring passes -180 as an
  // ordinary crossing.
  for (int lon = -180; lon <= 180; lon += 45) ring.push_back({lon - 30.0, -70});
  // The way back along the pole gives the ring its area; closed straight along 70 south it would
  // enclose nothing.
  ring.push_back({150, -90});
  ring.push_back({-210, -90});
  ring.push_back(ring.front());
  Clipper clipper;
  PartList out;
  clipper.cutAntimeridian(ring, true, out);
  std::vector<Points> got = parts(out);
  ASSERT_EQ(got.size(), 2u);
  double area = 0;
  for (const Points& piece : got) {
    area += signedArea(piece);
    for (Point p : piece) EXPECT_LE(std::fabs(p.x), 180);
  }
  // The pieces are 30 and 330 degrees wide and 20 high: 600 + 6600 = 7200. The sign is dropped
  // only after summing, so pieces running in opposite directions would fail.
  EXPECT_NEAR(std::fabs(area), 360 * 20, 1e-9);
}

TEST(FarSideClip, StopsAtTheHorizon) {
  const Projection ortho(ProjectionKind::Orthographic, {0, 0, 0, 0});
  FarSideClipper clipper;
  PartList out;
  // Input is in degrees, output in projected metres. Seen from {0, 0} the horizon on the equator
  // is at 90 east, which projects to x = kEarthRadius.
  clipper.clip(Points{{-60, 0}, {120, 0}}, false, ortho, out);
  std::vector<Points> got = parts(out);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 2u);
  EXPECT_NEAR(got[0][1].x, kEarthRadius, 1e-3);  // where it meets the horizon
  EXPECT_NEAR(got[0][1].y, 0, 1e-3);

  out.clear();
  clipper.clip(Points{{100, 0}, {170, 10}}, false, ortho, out);
  EXPECT_EQ(out.partCount(), 0u);
}

TEST(FarSideClip, ClosesRingsAlongTheOutline) {
  // A band from 60 west to 150 east between 10 south and 10 north: its far
  // part is cut, and the two horizon points are joined round the outline.
  const Projection ortho(ProjectionKind::Orthographic, {0, 0, 0, 0});
  const Points ring{{-60, -10}, {-60, 10}, {150, 10}, {150, -10}, {-60, -10}};
  FarSideClipper clipper;
  PartList out;
  clipper.clip(ring, true, ortho, out);
  std::vector<Points> got = parts(out);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].front(), got[0].back());
  std::size_t onOutline = 0;
  for (Point p : got[0]) {
    const double r = std::hypot(p.x, p.y);
    EXPECT_LE(r, kEarthRadius * (1 + 1e-9));
    // Counts points within a millionth of the radius from the outline. A straight chord between
    // the two cuts would put hardly more than those two there.
    if (r > kEarthRadius * (1 - 1e-6)) ++onOutline;
  }
  EXPECT_GE(onOutline, 10u);  // 20 degrees of outline, a point every 2
}

}  // namespace
}  // namespace quillmap
