#include "text/CssColor.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmap::text {
namespace {

TEST(CssColor, AcceptsTheCssForms) {
  for (const char* value :
       {"#abc", "#ABCD", "#a1b2c3", "#a1b2c3d4", "red", "RebeccaPurple", "transparent", "currentColor",
        "rgb(255,0,0)", "rgb( 255 , 0 , 0 )", "RGBA(255,0,0,0.5)", "rgb(100%,0%,50.5%)", "rgba(1,2,3,50%)",
        "rgb(255 0 0)", "rgb(255 0 0 / 0.5)", "rgb(255 0 0/50%)", "rgb(1e2, 0, 0)", "rgb(-10,300,0)",
        "hsl(120,50%,50%)", "hsla(120deg, 50%, 50%, .3)", "hsl(0.5turn 50% 50%)", "hsl(2rad 10% 20% / 1)"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(cssColorValue(value).has_value());
    EXPECT_EQ(*cssColorValue(value), value);
  }
}

TEST(CssColor, TrimsBlanksAroundTheValue) {
  EXPECT_EQ(cssColorValue("  #fff\t"), "#fff");
  EXPECT_EQ(cssColorValue("\r\nnavy "), "navy");
}

TEST(CssColor, RefusesWhatIsNotOneColour) {
  for (const char* value :
       {"", "   ", "#", "#ab", "#abcde", "#abcdefg", "#ggg", "redd", "re d", "rgb(1,2)", "rgb(1,2,3,4,5)",
        "rgb(1 2 3 4)", "rgb(1,2 3)", "rgb(1%,2,3)", "rgb(1,2,3", "rgb 1,2,3)", "rgb(1,,2,3)",
        "rgb(1,2,3,)", "rgb(1 2 / 3 4)", "rgb(1 2 3 /)", "rgb(10deg,0,0)", "hsl(120%,50%,50%)",
        "hsl(120,50,50)", "rgb(.,0,0)", "rgb(1.,0,0)", "cmyk(1,2,3,4)", "#fff;stroke:red", "red' onload='x",
        "url(#a)", "rgb(0,0,0)<script>", "inherit", "none", "red red"}) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(cssColorValue(value).has_value());
  }
}

// Whatever is accepted can go between quotes and into a style rule as it is.
TEST(CssColor, AcceptedValuesHoldNoMarkupOrQuotes) {
  for (const char* value : {"rgb(1,2,3)'", "rgb(1,2,3)\"", "hsl(1,2%,3%)>", "#fff&", "red;", "blue}",
                            "rgb(1,2,3)]]>", "rgb(\"1\",2,3)"}) {
    SCOPED_TRACE(value);
    auto color = cssColorValue(value);
    if (color) {
      EXPECT_EQ(color->find_first_of("'\"<>&;{}[]"), std::string_view::npos);
    }
  }
}

TEST(CssColor, NamedColoursByValue) {
  EXPECT_EQ(namedCssColor("aliceblue"), 0xf0f8ffu);
  EXPECT_EQ(namedCssColor("YellowGreen"), 0x9acd32u);
  EXPECT_EQ(namedCssColor("darkgrey"), 0xa9a9a9u);
  EXPECT_EQ(namedCssColor("lightgoldenrodyellow"), 0xfafad2u);
  EXPECT_FALSE(namedCssColor("darkgrayish").has_value());
  EXPECT_FALSE(namedCssColor("").has_value());
}

}  // namespace
}  // namespace quillmap::text
