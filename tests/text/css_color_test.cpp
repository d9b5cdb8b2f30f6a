/*
 * Checks which texts cssColorValue accepts as one CSS colour, and the number namedCssColor finds
 * for a colour name. An accepted value comes back without its surrounding blanks but otherwise as
 * typed; a refusal is an empty optional. Lists of accepted and refused texts pin down the grammar,
 * and a further test holds accepted values to a fixed set of characters.
 */
#include "text/CssColor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace quillmap::text {
namespace {

TEST(CssColor, AcceptsTheCssForms) {
  for (const char* value :
       {"#abc", "#ABCD", "#a1b2c3", "#a1b2c3d4", "red", "RebeccaPurple", "transparent", "currentColor",
        "rgb(255,0,0)", "rgb( 255 , 0 , 0 )", "RGBA(255,0,0,0.5)", "rgb(100%,0%,50.5%)", "rgba(1,2,3,50%)",
        "rgb(255 0 0)", "rgb(255 0 0 / 0.5)", "rgb(255 0 0/50%)", "rgb(1e2, 0, 0)", "rgb(-10,300,0)",
        "hsl(120,50%,50%)", "hsla(120deg, 50%, 50%, .3)", "hsl(0.5turn 50% 50%)", "hsl(2rad 10% 20% / 1)"}) {
    SCOPED_TRACE(value);
    // Stops here on a refusal, since the next line dereferences the optional.
    ASSERT_TRUE(cssColorValue(value).has_value());
    // The text is not normalised: letter case, inner blanks and numbers out of range, as in
    // rgb(-10,300,0), stay as they were.
    EXPECT_EQ(*cssColorValue(value), value);
  }
}

TEST(CssColor, TrimsBlanksAroundTheValue) {
  EXPECT_EQ(cssColorValue("  #fff\t"), "#fff");
  EXPECT_EQ(cssColorValue("\r\nnavy "), "navy");
}

// Many of these miss an accepted form by one detail: rgb(1,2 3) mixes commas and blanks,
// rgb(1.,0,0) lacks a digit after the point, and hsl(120%,50%,50%) gives the hue as a percentage.
// Words such as inherit and none are valid CSS but name no colour.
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

// Whatever is accepted can go between quotes and into a style rule as it
// is: it holds only the characters the header promises, whatever surrounds
// or follows a colour.
TEST(CssColor, AcceptedValuesHoldNoMarkupOrQuotes) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"rgb(1,2,3)", true}, {" rgb( 1 , 2 , 3 ) ", true}, {"\thsl(1 2% 3% / .5)\n", true},
      {"#fff", true}, {"\f#A1B2C3D4\r", true}, {"RebeccaPurple", true}, {"rgba(1e2,+2,-3,50%)", true},
      {"rgb(1,2,3)'", false}, {"rgb(1,2,3)\"", false}, {"hsl(1,2%,3%)>", false}, {"#fff&", false},
      {"red;", false}, {"blue}", false}, {"rgb(1,2,3)]]>", false}, {"rgb(\"1\",2,3)", false},
      {"'red'", false}, {"<red>", false}, {"rgb(1,2,3);fill:red", false}, {"rgb(1{,2,3)", false},
  };
  // Blanks are in the set because only the outer ones are trimmed; those inside the parentheses
  // remain.
  const std::string_view allowed =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \t\n\r\f#(),./%+-";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string_view> color = cssColorValue(c.text);
    ASSERT_EQ(color.has_value(), c.accepted);
    if (color) {
      EXPECT_EQ(color->find_first_not_of(allowed), std::string_view::npos);
    }
  }
}

// Values are 0xRRGGBB, so aliceblue is f0 red, f8 green and ff blue. Letter case in the name does
// not matter.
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
