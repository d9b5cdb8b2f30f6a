// The thematic options as the command line reads them.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "app/CommandLine.h"

namespace quillmap {
namespace {

// Puts the two file options in front, so a test lists just the options it is about. The insert has
// to come before the pointers are collected: argv borrows the text of `arguments`, and moving its
// strings afterwards would leave those pointers dangling.
CommandLine parseTheme(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-shp=a", "-svg=b"});
  std::vector<const char*> argv{"quillmap"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ThemeCommandLine, EveryOptionReachesTheRequest) {
  CommandLine line = parseTheme({"-fillfield=COL", "-StrokeField=EDGE", "/fillby=BIR74", "-classes=7",
                                 "-breaks=10,20,50", "-palette=#fff,#000", "-reverse=1", "-radius=2.5",
                                 "-radiusfield=POP", "-radiusmax=30", "-css=map.css", "-legend=1",
                                 "-legendtitle=Births <1974>", "-legendformat=%.1f%%"});
  ASSERT_EQ(line.action, CommandLine::Action::Convert);
  const ThemeOptions& t = line.request.layer().theme;
  EXPECT_EQ(t.fillField, "COL");
  EXPECT_EQ(t.strokeField, "EDGE");
  EXPECT_EQ(t.fillBy, "BIR74");
  EXPECT_EQ(t.classes, 7);
  // breaks is an optional variant, holding thresholds or a named method. That it is set, and to
  // which alternative, is asserted first because std::get throws on the other one.
  ASSERT_TRUE(t.breaks && std::holds_alternative<NumberClasses>(*t.breaks));
  EXPECT_EQ(std::get<NumberClasses>(*t.breaks).thresholds, (std::vector<double>{10, 20, 50}));
  EXPECT_EQ(t.palette, Palette(std::vector<std::string>{"#fff", "#000"}));
  EXPECT_TRUE(t.reverse);
  EXPECT_EQ(t.radius, 2.5);
  EXPECT_EQ(t.radiusField, "POP");
  EXPECT_EQ(t.radiusMax, 30);
  EXPECT_EQ(line.request.document.cssFile, "map.css");
  EXPECT_TRUE(t.legend);
  EXPECT_EQ(t.legendTitle, "Births <1974>");
  EXPECT_EQ(t.legendFormat, LegendNumberFormat::parse("%.1f%%"));
  EXPECT_TRUE(line.warnings.empty());
}

TEST(ThemeCommandLine, DefaultsAndSwitches) {
  // With just the two file options, classes and radius are empty optionals and not zeros, so a
  // given -radius=0 stays distinct from none.
  const ThemeOptions none = parseTheme({}).request.layer().theme;
  EXPECT_FALSE(none.wanted());
  EXPECT_FALSE(none.classes.has_value());
  EXPECT_FALSE(none.radius.has_value());
  EXPECT_FALSE(parseTheme({"-legend=0", "-reverse=0"}).request.layer().theme.legend);
  // 5.0x is read up to the x, and 5.0 counts as whole, so classes is 5 and the leftover costs a
  // warning; 2.5 in the next test is an error instead.
  CommandLine line = parseTheme({"-classes=5.0x", "-legend=yes"});
  EXPECT_EQ(line.request.layer().theme.classes, 5);
  EXPECT_TRUE(line.request.layer().theme.legend);  // on/off words are switches too
  EXPECT_EQ(line.request.layer().theme.legendPlace, LegendPlace::Beside);
  EXPECT_EQ(line.warnings.size(), 1u);
  // A place word is a legend there, in any letter case.
  struct Place {
    const char* word;
    LegendPlace place;
  } places[] = {{"right", LegendPlace::Right}, {"Bottom", LegendPlace::Bottom}, {"INSIDE", LegendPlace::Inside}};
  for (const Place& p : places) {
    const ThemeOptions theme = parseTheme({std::string("-legend=") + p.word}).request.layer().theme;
    // One option sets two members: the word turns the legend on and picks its place, while yes
    // above leaves the place at Beside.
    EXPECT_TRUE(theme.legend) << p.word;
    EXPECT_EQ(theme.legendPlace, p.place) << p.word;
  }
  EXPECT_FALSE(none.classesFromAll);
  EXPECT_TRUE(parseTheme({"-classesfrom=all"}).request.layer().theme.classesFromAll);
  // A fixed radius is a theme of its own, yet it reads no column: wanted() is true here and
  // needsTable() false below.
  EXPECT_TRUE(parseTheme({"-radius=3"}).request.layer().theme.wanted());
  // An empty palette or break list is none at all.
  const ThemeOptions empty = parseTheme({"-palette=", "-breaks="}).request.layer().theme;
  EXPECT_FALSE(empty.palette || empty.breaks);
  EXPECT_FALSE(parseTheme({"-radius=3"}).request.layer().theme.needsTable());
}

TEST(ThemeCommandLine, ValuesNoTableCouldMeetAreUsageErrors) {
  // error holds just the start of the message. Among the rows with several bad values, each drops
  // the one reported before it, which traces the order of the checks: -proj, -radius, -classes,
  // -palette, then -breaks.
  struct Case {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"-fillby=A", "-classes=13"}, "-classes must be a whole number from 2 to 12"},
      {{"-fillby=A", "-classes=2.5"}, "-classes must be a whole number from 2 to 12"},
      {{"-fillby=A", "-palette=Rainbow"}, "-palette=Rainbow: no such palette; the ColorBrewer schemes are YlGn,"},
      {{"-fillby=A", "-palette=#fff,#12"}, "-palette: '#12' is not a CSS colour"},
      {{"-fillby=A", "-breaks=jenks"}, "-breaks=jenks: 'jenks' is not a number (or quantile, equal, natural)"},
      {{"-fillby=A", "-breaks=Natural"}, "-breaks=Natural: 'Natural' is not a number"},
      {{"-fillby=A", "-breaks=10,5"}, "-breaks=10,5: the breaks must increase (or quantile, equal, natural)"},
      // Of two values that cannot be used, the one checked first is reported.
      {{"-breaks=x", "-palette=x", "-radius=-1", "-proj=x"}, "-proj=x: unknown projection"},
      {{"-breaks=x", "-palette=x", "-classes=1", "-radius=-1"}, "-radius must be"},
      {{"-breaks=x", "-palette=x", "-classes=1"}, "-classes must be"},
      {{"-breaks=x", "-palette=x"}, "-palette=x: no such palette"},
      {{"-radius=-1"}, "-radius must be a number of pixels, 0 or more"},
      {{"-radiusfield=P", "-radiusmax=0"}, "-radiusmax must be a number of pixels above 0"},
  };
  for (const Case& c : cases) {
    CommandLine line = parseTheme(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::ShowUsage);
    EXPECT_EQ(line.exitStatus, 2);
    // rfind from position 0 can match only at the start, so this is a starts-with test; an empty
    // error fails it too.
    EXPECT_EQ(line.error.rfind(c.error, 0), 0u) << line.error;
  }
  // 12 is the top of the allowed range. rdbu finds the scheme RdBu in another letter case, but
  // break methods are matched exactly: natural is taken here, Natural is refused above.
  CommandLine named = parseTheme({"-fillby=A", "-breaks=natural", "-palette=rdbu", "-classes=12"});
  EXPECT_TRUE(named.error.empty());
  EXPECT_EQ(named.request.layer().theme.breaks, Breaks(BreakMethod::Natural));
  EXPECT_EQ(named.request.layer().theme.palette, Palette(findPalette("RdBu")));
}

}  // namespace
}  // namespace quillmap
