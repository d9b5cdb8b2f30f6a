#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "text/NearestName.h"

namespace quillmap {
namespace {

TEST(EditDistance, CountsEachKindOfEditOnce) {
  struct Case {
    std::string_view a, b;
    std::size_t distance;
  };
  const Case cases[] = {
      {"width", "width", 0},          {"WIDTH", "width", 0},     // case is no edit
      {"widht", "width", 1},          {"wdith", "width", 1},     // one swap
      {"widt", "width", 1},           {"widthh", "width", 1},    // deletion, insertion
      {"wisth", "width", 1},          {"", "svg", 3},            // substitution; all inserted
      {"stroke-width", "strokewidth", 1}, {"ca", "abc", 3},      // no edit twice (the OSA form)
      {"hieght", "height", 1},        {"abcdef", "badcfe", 3},   // three swaps
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_EQ(editDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

TEST(NearestName, SuggestsOnlyLikelyTypos) {
  constexpr std::array<std::string_view, 9> names{"shp",         "svg",         "uom",
                                                  "width",       "height",      "strokewidth",
                                                  "strokecolor", "fillcolor",   "h"};
  struct Case {
    std::string_view typed, nearest;
  };
  const Case cases[] = {
      {"widht", "width"},         {"Widht", "width"},          {"stroke-width", "strokewidth"},
      {"strokecolour", "strokecolor"}, {"svgg", "svg"},         {"uon", "uom"},
      {"hieght", "height"},       {"x", ""},                   {"hh", ""},  // too short for advice
      {"color", ""},              {"fill", ""},                {"banana", ""},
      {"", ""},
      // The length alone may use up the allowed edits, on either side.
      {"widthxx", "width"},       {"widthxxx", ""},            {"strokewid", "strokewidth"},
      {"strokew", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(nearestName(c.typed, names), c.nearest) << c.typed;
}

TEST(NearestName, PrefersTheNearerAndThenTheEarlierName) {
  constexpr std::array<std::string_view, 3> names{"abcdef", "abcdxy", "abcdez"};
  EXPECT_EQ(nearestName("abcdey", names), "abcdef");  // one edit from abcdef and abcdez
  EXPECT_EQ(nearestName("abcdxz", names), "abcdxy");
}

}  // namespace
}  // namespace quillmap
