// Where the legend goes and how wide its text is.
#include "theme/Legend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillmap {
namespace {

TEST(Legend, SitsRightOfTheMapAndGrowsTheDocument) {
  LegendContent content{"BIR74", {{"fill-0", "248\u20131,207"}, {"fill-1", "1,208\u20132,000"}}, {}, ""};
  LegendPlacement placement = placeLegend(content, 600, 30);
  EXPECT_EQ(placement.box.x, 600 + kLegendGap);
  EXPECT_EQ(placement.box.y, kLegendGap);
  EXPECT_GT(placement.box.width, textWidth("1,208\u20132,000", kLegendFontSize));
  EXPECT_EQ(placement.documentWidth, placement.box.x + placement.box.width + kLegendGap);
  EXPECT_EQ(placement.documentHeight, placement.box.y + placement.box.height + kLegendGap);
  EXPECT_GE(placement.box.height, 3 * kLegendFontSize);
  // A tall map keeps its height.
  EXPECT_EQ(placeLegend(content, 600, 900).documentHeight, 900);
  EXPECT_EQ(placeLegend({}, 600, 30).documentWidth, 600);
}

// The legends of several layers stack in one column, in order; an empty
// one takes no room, and one alone sits where placeLegend puts it.
TEST(Legend, LayersStackTheirLegendsInOneColumn) {
  const LegendContent a{"countries: POP", {{"fill-0", "1\u20132"}, {"fill-1", "2\u20133"}}, {}, ""};
  const LegendContent empty;
  const LegendContent b{"cities: a much longer title", {}, {{10, "100"}, {4, "10"}}, ""};
  const LegendColumn column = placeLegends({&a, &empty, &b}, 600, 40);
  ASSERT_EQ(column.boxes.size(), 3u);
  const LegendPlacement alone = placeLegend(a, 600, 40);
  EXPECT_EQ(column.boxes[0].x, alone.box.x);
  EXPECT_EQ(column.boxes[0].y, alone.box.y);
  EXPECT_EQ(column.boxes[0].height, alone.box.height);
  EXPECT_EQ(column.boxes[1].height, 0);
  EXPECT_EQ(column.boxes[2].x, column.boxes[0].x);
  EXPECT_EQ(column.boxes[2].y, column.boxes[0].y + column.boxes[0].height + kLegendGap);
  EXPECT_EQ(column.documentHeight, column.boxes[2].y + column.boxes[2].height + kLegendGap);
  EXPECT_EQ(column.documentWidth,
            column.boxes[2].x + std::max(column.boxes[0].width, column.boxes[2].width) + kLegendGap);
  EXPECT_GT(column.boxes[2].width, column.boxes[0].width);
  // Legends shorter than the map leave its height; none leave the map's size.
  EXPECT_EQ(placeLegends({&a, &b}, 600, 2000).documentHeight, 2000);
  const LegendColumn nothing = placeLegends({&empty}, 600, 40);
  EXPECT_EQ(nothing.documentWidth, 600);
  EXPECT_EQ(nothing.documentHeight, 40);
}

// The room a legend takes is what the placement adds to the map: a map
// fitted in what the room leaves makes a document of the size asked for.
// Below the map, legends stand side by side; inside, the column keeps to
// the corner given, within the map.
TEST(Legend, PlacesBesideBelowAndInside) {
  const LegendContent a{"POP", {{"fill-0", "1\u20132"}, {"fill-1", "2\u20133"}}, {}, ""};
  const LegendContent b{"cities: a much longer title", {}, {{10, "100"}, {4, "10"}}, ""};
  const std::vector<const LegendContent*> both{&a, &b};
  for (LegendPlace place : {LegendPlace::Beside, LegendPlace::Right}) {
    EXPECT_EQ(placeLegends(both, 500, 400, place).documentWidth, 500 + legendRoom(both, place));
  }
  const LegendColumn below = placeLegends(both, 500, 400, LegendPlace::Bottom);
  EXPECT_EQ(below.documentHeight, 400 + legendRoom(both, LegendPlace::Bottom));
  EXPECT_EQ(below.documentWidth, 500);
  EXPECT_EQ(below.boxes[0].x, kLegendGap);
  EXPECT_EQ(below.boxes[0].y, 400 + kLegendGap);
  EXPECT_EQ(below.boxes[1].x, below.boxes[0].x + below.boxes[0].width + kLegendGap);
  EXPECT_EQ(below.boxes[1].y, below.boxes[0].y);
  EXPECT_EQ(below.documentHeight, below.boxes[0].y + std::max(below.boxes[0].height, below.boxes[1].height) + kLegendGap);
  // A row wider than the map widens the document.
  EXPECT_GT(placeLegends(both, 50, 400, LegendPlace::Bottom).documentWidth, 50);
  EXPECT_EQ(legendRoom(both, LegendPlace::Inside), 0);
  EXPECT_EQ(legendRoom({}, LegendPlace::Right), 0);
  for (int corner = 0; corner < 4; ++corner) {
    SCOPED_TRACE(corner);
    const LegendColumn inside = placeLegends(both, 500, 400, LegendPlace::Inside, corner);
    EXPECT_EQ(inside.documentWidth, 500);
    EXPECT_EQ(inside.documentHeight, 400);
    const LegendBox& first = inside.boxes[0];
    const LegendBox& last = inside.boxes[1];
    EXPECT_EQ(last.y, first.y + first.height + kLegendGap);
    const int right = std::max(first.x + first.width, last.x + last.width);
    EXPECT_EQ((corner & 1) != 0 ? 500 - kLegendGap - right : first.x - kLegendGap, 0);
    EXPECT_EQ((corner & 2) != 0 ? 400 - kLegendGap - (last.y + last.height) : first.y - kLegendGap, 0);
  }
  // A map smaller than the legend: it stays within the document.
  const LegendColumn tight = placeLegends(both, 20, 20, LegendPlace::Inside, 3);
  EXPECT_EQ(tight.boxes[0].x, kLegendGap);
  EXPECT_EQ(tight.documentWidth, kLegendGap + std::max(tight.boxes[0].width, tight.boxes[1].width) + kLegendGap);
}

// The labels of small sample circles run a row apart below the circles'
// baseline; the legend's box holds them (it ended above the last label).
TEST(Legend, TheBoxHoldsTheLabelsOfSmallCircles) {
  const LegendContent small{"Peoples", {}, {{8, "2,546,804"}, {3.54, "500,000"}, {1.59, "100,000"}}, ""};
  EXPECT_DOUBLE_EQ(circleLabelDrop(small), 16);  // the last label 70 below the room's top, which is 54
  const LegendContent large{"POP", {}, {{20, "100"}, {10, "25"}, {5, "6"}}, ""};
  EXPECT_EQ(circleLabelDrop(large), 0);
  EXPECT_EQ(circleLabelDrop({}), 0);
  const LegendBox box = placeLegend(small, 100, 10).box;
  EXPECT_EQ(box.height, legendTitleHeight(small) + 54 + 16 + 4);
  EXPECT_EQ(placeLegend(large, 100, 10).box.height, legendTitleHeight(large) + 54 + 4);
}

TEST(Legend, TextWidthsFollowTheFace) {
  EXPECT_LT(textWidth("iiii", 12), textWidth("MMMM", 12));
  EXPECT_NEAR(textWidth("0", 10), 0.556 * 10 * 1.15, 1e-9);
  EXPECT_GT(textWidth("\xE5\x9C\xB0\xE5\x9B\xB3", 12), textWidth("ab", 12));
}

}  // namespace
}  // namespace quillmap
