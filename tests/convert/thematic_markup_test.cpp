// The stylesheet, the legend and proportional symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert/Legend.h"
#include "convert/Stylesheet.h"
#include "convert/SymbolSize.h"

namespace quillmap {
namespace {

// The expected strings fix the order and the line ends: class rules come as given, then the user's
// stylesheet, with each line ended by CR LF.
TEST(Stylesheet, OneRulePerClassThenTheUsersStylesheet) {
  std::vector<ClassRule> rules{{fillClassToken(0), "#ffffb2"}, {fillClassToken(1), "#bd0026"},
                               {std::string(kNoDataToken), std::string(kNoDataColor)}};
  EXPECT_EQ(styleElement(rules, {}),
            "<style type='text/css'><![CDATA[\r\n.fill-0{fill:#ffffb2}\r\n.fill-1{fill:#bd0026}\r\n"
            ".fill-nodata{fill:#cccccc}\r\n]]></style>\r\n");
  // The user's text ends in a lone LF. It comes out as one CR LF, with no blank line before the
  // section closes.
  EXPECT_EQ(styleElement({}, "path{stroke:red}\n"),
            "<style type='text/css'><![CDATA[\r\npath{stroke:red}\r\n]]></style>\r\n");
  // With neither rules nor a stylesheet there is no style element at all, not an empty one.
  EXPECT_EQ(styleElement({}, {}), "");
}

TEST(Stylesheet, AFileCannotEndTheElement) {
  // The user's text holds "]]>", which would close the CDATA section early. It is split over two
  // sections, "]]" ending the first and ">" opening the second, so a parser joins them back into
  // the same text and the script stays character data.
  std::string style = styleElement({}, "a{}]]></style><script>alert(1)</script><style>");
  EXPECT_EQ(style,
            "<style type='text/css'><![CDATA[\r\na{}]]]]><![CDATA[></style><script>alert(1)</script><style>\r\n"
            "]]></style>\r\n");
  // "]]></style>" and CR LF are 11 + 2 = 13 characters, and find() gives the first match, so the
  // only real end of the element is the last one.
  EXPECT_EQ(style.find("]]></style>"), style.size() - 13);
}

// The radius goes with the square root of the value: 100 of 400 gives 20 * sqrt(0.25) = 10, and 25
// gives 20 * sqrt(0.0625) = 5. Scaling the radius itself would make the area grow with the square
// of the value.
TEST(SymbolSize, AreaFollowsTheValue) {
  RadiusScale scale(400, 20);
  EXPECT_EQ(scale.radius(400), 20);
  EXPECT_EQ(scale.radius(100), 10);
  EXPECT_EQ(scale.radius(25), 5);
  EXPECT_EQ(scale.radius(0), 0);
  // Values that have no area, negative or NaN, give radius 0 instead of a NaN that would reach the
  // markup.
  EXPECT_EQ(scale.radius(-5), 0);
  EXPECT_EQ(scale.radius(std::nan("")), 0);
  // A largest value of 0 leaves nothing to scale by, so even a positive value gets radius 0 and no
  // division by zero shows.
  EXPECT_EQ(RadiusScale(0, 20).radius(5), 0);
  EXPECT_NEAR(RadiusScale(3, 20).radius(1), 11.547, 1e-3);
}

TEST(SymbolSize, LargestFirstThenRecordOrder) {
  const double none = std::nan("");
  std::vector<double> values{5, 50, none, 5, -1, 500, 0};
  // The two 5s tie and keep record order, 0 before 3. NaN, -1 and 0 have no circle to draw and
  // count as equal, so they come last as 2, 4, 6, again in record order.
  EXPECT_EQ(largestFirstOrder(values), (std::vector<std::uint32_t>{5, 1, 0, 3, 2, 4, 6}));
}

TEST(SymbolSize, SampleValuesAreRound) {
  // Each expected value is 1, 2 or 5 times a power of ten, the largest not above the maximum, its
  // quarter and its sixteenth: 8,398,748 / 4 = 2,099,687 gives 2,000,000, and / 16 = 524,921.75
  // gives 500,000.
  EXPECT_EQ(sampleValues(8'398'748, 1), (std::vector<double>{5'000'000, 2'000'000, 500'000}));
  EXPECT_EQ(sampleValues(100, 1), (std::vector<double>{100, 20, 5}));
  // The second argument is a lower bound: 20 and 5 fall below 30 and are dropped.
  EXPECT_EQ(sampleValues(100, 30), (std::vector<double>{100}));
  EXPECT_EQ(sampleValues(0.8, 0.01), (std::vector<double>{0.5, 0.2, 0.05}));
  EXPECT_TRUE(sampleValues(0, 0).empty());
}

TEST(Legend, SitsRightOfTheMapAndGrowsTheDocument) {
  LegendContent content{"BIR74", {{"fill-0", "248\u20131,207"}, {"fill-1", "1,208\u20132,000"}}, {}, ""};
  LegendPlacement placement = placeLegend(content, 600, 30);
  EXPECT_EQ(placement.box.x, 600 + kLegendGap);
  EXPECT_EQ(placement.box.y, kLegendGap);
  EXPECT_GT(placement.box.width, textWidth("1,208\u20132,000", kLegendFontSize));
  EXPECT_EQ(placement.documentWidth, placement.box.x + placement.box.width + kLegendGap);
  EXPECT_EQ(placement.documentHeight, placement.box.y + placement.box.height + kLegendGap);
  // The title and two entries need at least three lines of text.
  EXPECT_GE(placement.box.height, 3 * kLegendFontSize);
  // A tall map keeps its height.
  EXPECT_EQ(placeLegend(content, 600, 900).documentHeight, 900);
  // Empty content takes no room, so the document stays as wide as the map, without even the gap.
  EXPECT_EQ(placeLegend({}, 600, 30).documentWidth, 600);
}

TEST(Legend, TextWidthsFollowTheFace) {
  EXPECT_LT(textWidth("iiii", 12), textWidth("MMMM", 12));
  // A digit is 0.556 of the font size wide, and the estimate adds 15 percent: 6.394 at size 10.
  EXPECT_NEAR(textWidth("0", 10), 0.556 * 10 * 1.15, 1e-9);
  EXPECT_GT(textWidth("\xE5\x9C\xB0\xE5\x9B\xB3", 12), textWidth("ab", 12));
}

TEST(Legend, MarkupEscapesLabelsAndUsesTheClassTokens) {
  LegendContent content{"<b>'land'</b>", {{"fill-0", "Forest & <Park>"}, {"fill-nodata", "no data"}}, {}, ""};
  LegendPlacement placement = placeLegend(content, 100, 100);
  std::string markup = legendMarkup(content, placement.box);
  // rfind() from position 0 can match only at the start, so this checks how the markup begins.
  EXPECT_EQ(markup.rfind("<g class='legend' font-family='sans-serif' font-size='12' fill='#000000'>\r\n", 0), 0u);
  // Markup characters become numeric references in the title as in the labels, so label text
  // cannot open a tag.
  EXPECT_NE(markup.find(">&#60;b&#62;&#39;land&#39;&#60;/b&#62;</text>"), std::string::npos);
  EXPECT_NE(markup.find(">Forest &#38; &#60;Park&#62;</text>"), std::string::npos);
  // x is the map's width of 100 plus the gap of 10. The swatch takes its colour from the class
  // token, so it follows the same stylesheet rule as the shapes.
  EXPECT_NE(markup.find("<rect x='110' y='31' width='18' height='12' class='fill-0' stroke='#333333'"), std::string::npos);
  EXPECT_NE(markup.find("class='fill-nodata'"), std::string::npos);
  EXPECT_EQ(markup.find("<b>"), std::string::npos);
  EXPECT_EQ(markup.substr(markup.size() - 6), "</g>\r\n");
}

TEST(Legend, SampleCirclesAreNestedOnOneBaseline) {
  LegendContent content{"", {}, {{20, "1,000"}, {10, "250"}}, ""};
  LegendPlacement placement = placeLegend(content, 50, 50);
  // The box must hold the diameter of the largest circle, 2 * 20.
  EXPECT_GE(placement.box.width, 40);
  std::string markup = legendMarkup(content, placement.box);
  // Both touch the bottom at y = 10 + 40: centres at 30 and 40.
  EXPECT_NE(markup.find("<circle cx='80' cy='30' r='20' fill='none' stroke='#333333'/>"), std::string::npos);
  // Both circles share cx = 50 + 10 + 20, the map's width, the gap and the largest radius, so the
  // smaller one sits inside the larger.
  EXPECT_NE(markup.find("<circle cx='80' cy='40' r='10' fill='none' stroke='#333333'/>"), std::string::npos);
}

}  // namespace
}  // namespace quillmap
