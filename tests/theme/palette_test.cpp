/*
 * Checks the ColorBrewer schemes, their extension to other class counts, and colour lists written
 * by hand. A scheme is found by name and paletteColors then gives one colour for each class, from
 * a fixed row where there is one. Beyond the rows, sequential and diverging schemes are
 * interpolated in Lab while qualitative ones start over, which paletteRepeats reports. The
 * interpolated colours are measured against a separate Lab conversion kept in this code, so the
 * program's arithmetic is not checked against itself.
 */
#include "theme/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
    // Addresses are compared, so a lookup must return the entry of the table itself and not a
    // copy, and no two schemes may share a name.
    EXPECT_EQ(findPalette(scheme.name), &scheme);
    (scheme.kind == PaletteKind::Sequential ? sequential
     : scheme.kind == PaletteKind::Diverging ? diverging
                                              : qualitative)++;
  }
  EXPECT_EQ(sequential, 18);
  EXPECT_EQ(diverging, 9);
  EXPECT_EQ(qualitative, 8);
  // Case is ignored, but the whole name has to match: a trailing digit or an empty name finds
  // nothing.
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
    // Rows start at three classes; counts of one and two are derived separately.
    EXPECT_EQ(findPalette(c.name)->minClasses(), 3);
  }
}

TEST(Palette, RowsAreColorBrewersColours) {
  // Each class count has a row of its own. The three Blues are not the first three of the nine:
  // the darkest is #3182bd in one row and #08306b in the other.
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
    // The range runs past both ends of the rows, which start at 3 and stop between 8 and 12
    // depending on the scheme.
    for (int k = 1; k <= 12; ++k) {
      SCOPED_TRACE(std::string(scheme.name) + " " + std::to_string(k));
      Colors colors = paletteColors(scheme, k);
      ASSERT_EQ(colors.size(), static_cast<std::size_t>(k));
      for (const std::string& color : colors) {
        EXPECT_EQ(color.size(), 7u);
        EXPECT_TRUE(text::cssColorValue(color).has_value());
      }
      // Colours may coincide only where paletteRepeats admits it, so this also checks that
      // function against the real output.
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
  // Colour 1 sits at 8/11 of the way from #ffffcc to #ffeda0 (in Lab).
  EXPECT_EQ(twelve[1], "#fff2ac");
  // Below three classes the row of three is used: its two ends for two classes, its middle colour
  // for one.
  EXPECT_EQ(paletteColors(ylorrd, 2), (Colors{"#ffeda0", "#f03b20"}));
  EXPECT_EQ(paletteColors(ylorrd, 1), (Colors{"#feb24c"}));
  EXPECT_FALSE(paletteRepeats(ylorrd, 12));
}

// CIE L*a*b* (D65) by the textbook formulas and the C library's pow and
// cbrt: a reference apart from the program's own arithmetic.
struct Lab {
  double l, a, b;
};
// Takes exactly the form #rrggbb, with the channel pairs at offsets 1, 3 and 5. The steps are sRGB
// to linear light, then XYZ relative to the D65 white, then Lab. White has y = 1 and so l = 100;
// black has f(0) = 4/29, and 116 * 4/29 - 16 = 0.
Lab referenceLab(const std::string& hex) {
  auto linear = [&](std::size_t at) {
    const double c = std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double r = linear(1), g = linear(3), b = linear(5);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double d = 6.0 / 29;
  // The cube root is replaced by a straight line near zero, below (6/29)³ or about 0.0089, where
  // its slope would grow without bound.
  auto f = [&](double t) { return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// Each colour lies at its even step along the given colours in Lab: within
// a ΔE (CIE 1976) of 1 of the point between its two neighbours. (A path
// that leaves the sRGB gamut, yellow to red, is clamped to it and strays
// further: the cases keep inside.)
void expectEvenInLab(const Colors& given, const Colors& colors) {
  // At least two colours are needed on each side: a single result would divide by zero below, and
  // a single given colour would make size() - 2 wrap.
  ASSERT_GE(colors.size(), 2u);
  const double span = static_cast<double>(given.size() - 1);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const double at = static_cast<double>(i) * span / static_cast<double>(colors.size() - 1);
    // The last colour falls exactly on the last given one, where lo + 1 would be past the end.
    // With three given and four wanted, the positions are 0, 2/3, 4/3 and 2; the last becomes lo =
    // 1 with t = 1.
    const std::size_t lo = std::min(static_cast<std::size_t>(at), given.size() - 2);
    const double t = at - static_cast<double>(lo);
    const Lab a = referenceLab(given[lo]), b = referenceLab(given[lo + 1]), c = referenceLab(colors[i]);
    const double dl = a.l + (b.l - a.l) * t - c.l, da = a.a + (b.a - a.a) * t - c.a, db = a.b + (b.b - a.b) * t - c.b;
    // The allowance of 1 leaves room for rounding each channel to eight bits.
    EXPECT_LE(std::sqrt(dl * dl + da * da + db * db), 1.0) << i << " " << colors[i];
  }
}

TEST(Palette, InterpolatedEvenlyInLab) {
  struct Case {
    Colors given;
    int classes;
  } cases[] = {
      {{"#ffffcc", "#800026"}, 5},
      {{"#ffffcc", "#800026"}, 12},
      {{"#000", "#fff"}, 7},  // the whole range of lightness
      {{"#1a9850", "#ffffbf", "#d73027"}, 9},
      {{"#d7191c", "#ffffbf", "#2c7bb6"}, 4},  // diverging, the middle between steps
      {{"navy", "Gold", "#abc"}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.front() + " " + std::to_string(c.classes));
    const Colors colors = interpolatedColors(c.given, c.classes);
    ASSERT_EQ(colors.size(), static_cast<std::size_t>(c.classes));
    Colors hex;
    for (const std::string& color : c.given) {
      // The given colours are rewritten as #rrggbb, the only form referenceLab reads. Names must
      // be tried before the length test: navy and Gold also have four characters and would
      // otherwise be taken for the short form, in which #abc becomes #aabbcc.
      const std::optional<std::uint32_t> named = text::namedCssColor(color);
      char text[8];
      if (named) {
        std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(*named));
      } else if (color.size() == 4) {
        std::snprintf(text, sizeof text, "#%c%c%c%c%c%c", color[1], color[1], color[2], color[2], color[3], color[3]);
      } else {
        std::snprintf(text, sizeof text, "%s", color.c_str());
      }
      hex.push_back(text);
    }
    // The end colours must be exact, while those between are held only to the Lab tolerance.
    EXPECT_EQ(colors.front(), hex.front());
    EXPECT_EQ(colors.back(), hex.back());
    expectEvenInLab(hex, colors);
  }
  // Past their rows, the ColorBrewer schemes too, over their largest row.
  for (const char* name : {"YlOrRd", "RdBu", "Greys"}) {
    // No scheme here has a row of twelve, so all three are interpolated. Qualitative schemes are
    // left out because they repeat instead.
    SCOPED_TRACE(name);
    const PaletteScheme& scheme = *findPalette(name);
    expectEvenInLab(paletteColors(scheme, scheme.maxClasses()), paletteColors(scheme, 12));
  }
  // Colours whose sRGB is not the text's alone are not mixed.
  EXPECT_TRUE(interpolatedColors({"#fff", "rgb(1,2,3)"}, 4).empty());
  // A fourth digit is an alpha channel, which leaves the final colour dependent on what lies
  // beneath; currentColor likewise depends on its surroundings. A lone colour gives nothing to
  // interpolate towards. An empty list signals the refusal, not an exception.
  EXPECT_TRUE(interpolatedColors({"#ffff", "#000"}, 4).empty());
  EXPECT_TRUE(interpolatedColors({"currentColor", "#000"}, 4).empty());
  EXPECT_TRUE(interpolatedColors({"#abcdef"}, 4).empty());
}

TEST(Palette, QualitativeSchemesRepeatBeyondTheirColours) {
  const PaletteScheme& dark2 = *findPalette("Dark2");
  Colors ten = paletteColors(dark2, 10);
  // Dark2 has eight colours, so index i takes colour i mod 8: 8 gives the first and 9 the second.
  EXPECT_EQ(ten[8], ten[0]);
  EXPECT_EQ(ten[9], ten[1]);
  EXPECT_TRUE(paletteRepeats(dark2, 9));
  EXPECT_FALSE(paletteRepeats(dark2, 8));
  EXPECT_EQ(defaultPalette(PaletteKind::Qualitative).name, "Set3");
  EXPECT_EQ(defaultPalette(PaletteKind::Sequential).name, "YlOrRd");
}

TEST(Palette, HandPalettesAreListsOfCssColours) {
  EXPECT_EQ(parseColorList("#fff,#000000, red"), (Colors{"#fff", "#000000", "red"}));
  // Commas inside parentheses do not end an item, and each item keeps its spelling apart from the
  // spaces around it.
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
