#include "theme/Palette.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "diag/Failure.h"
#include "text/CssColor.h"

namespace quillmap {
namespace {

using Colors = std::vector<std::string>;

TEST(Palette, KnowsEveryColorBrewerSchemeByName) {
  int sequential = 0, diverging = 0, qualitative = 0;
  for (const PaletteScheme& scheme : allPalettes()) {
    EXPECT_EQ(findPalette(scheme.name), &scheme);
    (scheme.kind == PaletteKind::Sequential ? sequential
     : scheme.kind == PaletteKind::Diverging ? diverging
                                              : qualitative)++;
  }
  EXPECT_EQ(sequential, 18);
  EXPECT_EQ(diverging, 9);
  EXPECT_EQ(qualitative, 8);
  EXPECT_EQ(findPalette("ylorrd"), findPalette("YlOrRd"));
  EXPECT_EQ(findPalette("rdylbu")->kind, PaletteKind::Diverging);
  EXPECT_EQ(findPalette("YlOrRd2"), nullptr);
  EXPECT_EQ(findPalette(""), nullptr);
}

TEST(Palette, ClassCountsAreThoseOfTheScheme) {
  struct Case {
    const char* name;
    int most;
  } cases[] = {{"Blues", 9}, {"YlOrRd", 9}, {"RdBu", 11}, {"Spectral", 11}, {"Set3", 12},
               {"Paired", 12}, {"Set1", 9}, {"Dark2", 8}, {"Pastel2", 8}, {"Accent", 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(findPalette(c.name)->maxClasses(), c.most);
    EXPECT_EQ(findPalette(c.name)->minClasses(), 3);
  }
}

TEST(Palette, RowsAreColorBrewersColours) {
  EXPECT_EQ(paletteColors(*findPalette("YlOrRd"), 5),
            (Colors{"#ffffb2", "#fecc5c", "#fd8d3c", "#f03b20", "#bd0026"}));
  EXPECT_EQ(paletteColors(*findPalette("Blues"), 3), (Colors{"#deebf7", "#9ecae1", "#3182bd"}));
  EXPECT_EQ(paletteColors(*findPalette("Blues"), 9).back(), "#08306b");
  EXPECT_EQ(paletteColors(*findPalette("RdYlGn"), 11)[5], "#ffffbf");
  EXPECT_EQ(paletteColors(*findPalette("Set1"), 4), (Colors{"#e41a1c", "#377eb8", "#4daf4a", "#984ea3"}));
  EXPECT_EQ(paletteColors(*findPalette("Set3"), 12).back(), "#ffed6f");
}

TEST(Palette, EveryCountGivesThatManyDistinctColours) {
  for (const PaletteScheme& scheme : allPalettes()) {
    for (int k = 1; k <= 12; ++k) {
      SCOPED_TRACE(std::string(scheme.name) + " " + std::to_string(k));
      Colors colors = paletteColors(scheme, k);
      ASSERT_EQ(colors.size(), static_cast<std::size_t>(k));
      for (const std::string& color : colors) {
        EXPECT_EQ(color.size(), 7u);
        EXPECT_TRUE(text::cssColorValue(color).has_value());
      }
      if (!paletteRepeats(scheme, k)) {
        EXPECT_EQ(std::set<std::string>(colors.begin(), colors.end()).size(), colors.size());
      }
    }
  }
}

TEST(Palette, BeyondTheRowsSequentialSchemesAreInterpolated) {
  const PaletteScheme& ylorrd = *findPalette("YlOrRd");
  Colors nine = paletteColors(ylorrd, 9);
  Colors twelve = paletteColors(ylorrd, 12);
  EXPECT_EQ(twelve.front(), nine.front());
  EXPECT_EQ(twelve.back(), nine.back());
  // Colour 1 sits at 8/11 of the way from #ffffcc to #ffeda0.
  EXPECT_EQ(twelve[1], "#fff2ac");
  EXPECT_EQ(paletteColors(ylorrd, 2), (Colors{"#ffeda0", "#f03b20"}));
  EXPECT_EQ(paletteColors(ylorrd, 1), (Colors{"#feb24c"}));
  EXPECT_FALSE(paletteRepeats(ylorrd, 12));
}

TEST(Palette, QualitativeSchemesRepeatBeyondTheirColours) {
  const PaletteScheme& dark2 = *findPalette("Dark2");
  Colors ten = paletteColors(dark2, 10);
  EXPECT_EQ(ten[8], ten[0]);
  EXPECT_EQ(ten[9], ten[1]);
  EXPECT_TRUE(paletteRepeats(dark2, 9));
  EXPECT_FALSE(paletteRepeats(dark2, 8));
  EXPECT_EQ(defaultPalette(PaletteKind::Qualitative).name, "Set3");
  EXPECT_EQ(defaultPalette(PaletteKind::Sequential).name, "YlOrRd");
}

TEST(Palette, HandPalettesAreListsOfCssColours) {
  EXPECT_EQ(parseColorList("#fff,#000000, red"), (Colors{"#fff", "#000000", "red"}));
  EXPECT_EQ(parseColorList("rgb(1,2,3),hsl(1, 2%, 3%)"), (Colors{"rgb(1,2,3)", "hsl(1, 2%, 3%)"}));
  // The reason names the first item that is not a colour.
  const std::pair<const char*, const char*> bad[] = {
      {"#fff,#12,red", "'#12' is not a CSS colour"},
      {"#fff,", "'' is not a CSS colour"},
      {"#fff'/><script>", "'#fff'/><script>' is not a CSS colour"},
  };
  for (const auto& [text, reason] : bad) {
    SCOPED_TRACE(text);
    try {
      parseColorList(text);
      ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), reason);
    }
  }
}

}  // namespace
}  // namespace quillmap
