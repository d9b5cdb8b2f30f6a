// Where the legend goes and how wide its text is.
#include "theme/Legend.h"

#include <gtest/gtest.h>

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

TEST(Legend, TextWidthsFollowTheFace) {
  EXPECT_LT(textWidth("iiii", 12), textWidth("MMMM", 12));
  EXPECT_NEAR(textWidth("0", 10), 0.556 * 10 * 1.15, 1e-9);
  EXPECT_GT(textWidth("\xE5\x9C\xB0\xE5\x9B\xB3", 12), textWidth("ab", 12));
}

}  // namespace
}  // namespace quillmap
