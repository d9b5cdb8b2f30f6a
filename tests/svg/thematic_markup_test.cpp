// The stylesheet and the legend as markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "svg/LegendMarkup.h"
#include "svg/Stylesheet.h"

namespace quillmap {
namespace {

// The user's text goes after the class rules, so that at equal specificity it wins the cascade.
TEST(Stylesheet, OneRulePerClassThenTheUsersStylesheet) {
  std::vector<ClassRule> rules{{fillClassToken(0), "#ffffb2"}, {fillClassToken(1), "#bd0026"},
                               {std::string(kNoDataToken), std::string(kNoDataColor)}};
  EXPECT_EQ(styleElement(rules, {}),
            "<style type='text/css'><![CDATA[\r\n.fill-0{fill:#ffffb2}\r\n.fill-1{fill:#bd0026}\r\n"
            ".fill-nodata{fill:#cccccc}\r\n]]></style>\r\n");
  // The line feed that ends the user's text does not add a blank line: one CRLF stands before the
  // section's end.
  EXPECT_EQ(styleElement({}, "path{stroke:red}\n"),
            "<style type='text/css'><![CDATA[\r\npath{stroke:red}\r\n]]></style>\r\n");
  // With neither rules nor user text there is no element, not an empty one.
  EXPECT_EQ(styleElement({}, {}), "");
}

// Each layer's rules are scoped to its group, in layer order, so that the
// same class of two layers keeps two colours; layers without rules add none.
TEST(Stylesheet, LayersScopeTheirRulesToTheirGroups) {
  const std::vector<ClassRule> countries{{fillClassToken(0), "#ffffb2"}};
  const std::vector<ClassRule> regions{{fillClassToken(0), "#e41a1c"}, {fillClassToken(1), "#377eb8"}};
  const std::vector<LayerRules> layers{{"countries", countries}, {"cities", {}}, {"regions", regions}};
  // The user's text is not scoped to a layer, so it has to name the group itself. Coming last, its
  // gold overrides #377eb8, which the regions layer sets with the same selector.
  EXPECT_EQ(styleElementForLayers(layers, "#regions .fill-1{fill:gold}"),
            "<style type='text/css'><![CDATA[\r\n#countries .fill-0{fill:#ffffb2}\r\n"
            "#regions .fill-0{fill:#e41a1c}\r\n#regions .fill-1{fill:#377eb8}\r\n"
            "#regions .fill-1{fill:gold}\r\n]]></style>\r\n");
  const std::vector<LayerRules> none{{"cities", {}}};
  EXPECT_EQ(styleElementForLayers(none, {}), "");
}

// A CDATA section ends at the first "]]>", so one within the user's text is split over two
// sections: "]]" closes the first and ">" opens the next. The closing tag after it then stays
// character data.
TEST(Stylesheet, AFileCannotEndTheElement) {
  std::string style = styleElement({}, "a{}]]></style><script>alert(1)</script><style>");
  EXPECT_EQ(style,
            "<style type='text/css'><![CDATA[\r\na{}]]]]><![CDATA[></style><script>alert(1)</script><style>\r\n"
            "]]></style>\r\n");
  // The section's end, the closing tag and CRLF take 3 + 8 + 2 = 13 characters, so the first match
  // has to be the element's own end.
  EXPECT_EQ(style.find("]]></style>"), style.size() - 13);
}

TEST(LegendMarkup, EscapesLabelsAndUsesTheClassTokens) {
  LegendContent content{"<b>'land'</b>", {{"fill-0", "Forest & <Park>"}, {"fill-nodata", "no data"}}, {}, ""};
  LegendPlacement placement = placeLegend(content, 100, 100);
  std::string markup = legendMarkup(content, placement.box);
  // Searching backwards from position 0 can match only at the start, which makes this a test for a
  // prefix.
  EXPECT_EQ(markup.rfind("<g class='legend' font-family='sans-serif' font-size='12' fill='#000000'>\r\n", 0), 0u);
  EXPECT_NE(markup.find(">&#60;b&#62;&#39;land&#39;&#60;/b&#62;</text>"), std::string::npos);
  EXPECT_NE(markup.find(">Forest &#38; &#60;Park&#62;</text>"), std::string::npos);
  EXPECT_NE(markup.find("<rect x='110' y='31' width='18' height='12' class='fill-0' stroke='#333333'"), std::string::npos);
  EXPECT_NE(markup.find("class='fill-nodata'"), std::string::npos);
  EXPECT_EQ(markup.find("<b>"), std::string::npos);
  EXPECT_EQ(markup.substr(markup.size() - 6), "</g>\r\n");
}

TEST(LegendMarkup, SampleCirclesAreNestedOnOneBaseline) {
  LegendContent content{"", {}, {{20, "1,000"}, {10, "250"}}, ""};
  LegendPlacement placement = placeLegend(content, 50, 50);
  // The largest circle has radius 20, so the box needs at least its diameter.
  EXPECT_GE(placement.box.width, 40);
  std::string markup = legendMarkup(content, placement.box);
  // Both touch the bottom at y = 10 + 40: centres at 30 and 40.
  EXPECT_NE(markup.find("<circle cx='80' cy='30' r='20' fill='none' stroke='#333333'/>"), std::string::npos);
  EXPECT_NE(markup.find("<circle cx='80' cy='40' r='10' fill='none' stroke='#333333'/>"), std::string::npos);
}

}  // namespace
}  // namespace quillmap
