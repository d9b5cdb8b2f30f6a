// What a command line parses to, without converting anything.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ExitStatus.h"

namespace quillmap {
namespace {

// Adds the program name in front, as main receives it, so the tests list only what a user would
// type after it. The pointers in argv refer to the caller's strings and are used only during the
// call.
CommandLine parse(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv{"quillmap"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::string joined(const std::vector<std::string>& options) {
  std::string line;
  for (const std::string& o : options) line += o + " ";
  return line;
}

// Both outcomes show the usage text; the status tells a request for help from a command line that
// cannot be used. Help wins over the other rules: -? alone succeeds although it is fewer than two
// options, and /HELP=no counts although its value says no. No case may warn, not even the one with
// the unknown -x=1, since unknown names are told of only when a conversion follows.
TEST(CommandLine, UsageDecisions) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{}, kExitUsage},
      {{"-shp=a"}, kExitUsage},                 // fewer than two options
      {{"-shp=a", "-x=1"}, kExitUsage},         // no svg
      {{"-shp", "-svg=b"}, kExitUsage},         // shp without a value
      {{"-shp=a", "-svg=b", "-h"}, kExitSuccess},
      {{"-?"}, kExitSuccess},
      {{"/HELP=no", "-shp=a", "-svg=b"}, kExitSuccess},
      {{"--help"}, kExitSuccess},  // two dashes work like one
      {{"-shp=a", "-svg=b", "--h"}, kExitSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.arguments));
    CommandLine line = parse(c.arguments);
    EXPECT_EQ(line.action, CommandLine::Action::ShowUsage);
    EXPECT_EQ(line.exitStatus, c.status);
    EXPECT_TRUE(line.warnings.empty());
  }
}

TEST(CommandLine, TheRequestHoldsThePathsAsTypedAndTheDefaults) {
  // The dots in the folder names maps.old and out.v1 must not be taken for the start of an
  // extension.
  CommandLine line = parse({"-SHP=maps.old/Roads.SHP", "/svg=out.v1/roads", "-shp=other"});
  ASSERT_EQ(line.action, CommandLine::Action::Convert);
  const ConversionRequest& request = line.request;
  EXPECT_EQ(request.layer().input.shpPath, "maps.old/Roads.SHP");  // the first one counts
  // The index path takes over the case of the typed extension: .SHP gives .SHX, which matters
  // where file names are case-sensitive.
  EXPECT_EQ(request.layer().input.shxPath, "maps.old/Roads.SHX");
  EXPECT_EQ(request.outputPath, "out.v1/roads");
  // Zero stands for not given in all three fields, which is why a typed -uom=0 has to become 1.
  EXPECT_EQ(request.view.unitsPerMeter, 0);
  EXPECT_EQ(request.view.width, 0);
  EXPECT_EQ(request.view.height, 0);
  EXPECT_EQ(request.layer().style.strokeWidth, 1);
  EXPECT_EQ(request.layer().style.strokeColor, "#000000");
  EXPECT_EQ(request.layer().style.fillColor, "none");
  EXPECT_TRUE(line.warnings.empty());
}

TEST(CommandLine, ViewAndStyleOptions) {
  struct Case {
    std::vector<std::string> options;
    // Filled in the order units per meter, width, height, so {0, 800, 100} is no scale and a size
    // of 800 by 100.
    ViewSettings view;
    double strokeWidth;
  };
  // When a scale is given, the width and height stay 0 even if they were typed. Only a scale of
  // zero is replaced, with either sign; -3 goes through as it is.
  const Case cases[] = {
      {{"-width=800"}, {0, 800, 0}, 1},
      {{"-height=100", "-width=800"}, {0, 800, 100}, 1},
      {{"-width=800", "-width=5"}, {0, 800, 0}, 1},
      {{"-uom=2", "-width=800", "-height=600"}, {2, 0, 0}, 1},  // the scale wins
      {{"-uom=0"}, {1, 0, 0}, 1},                               // a scale of 0 means 1
      {{"-uom=-0"}, {1, 0, 0}, 1},
      {{"-uom=-3", "-strokewidth=0.25"}, {-3, 0, 0}, 0.25},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"-shp=a", "-svg=b"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(joined(arguments));
    CommandLine line = parse(arguments);
    ASSERT_EQ(line.action, CommandLine::Action::Convert);
    EXPECT_EQ(line.request.view.unitsPerMeter, c.view.unitsPerMeter);
    EXPECT_FALSE(std::signbit(line.request.view.unitsPerMeter) && c.view.unitsPerMeter > 0);
    EXPECT_EQ(line.request.view.width, c.view.width);
    EXPECT_EQ(line.request.view.height, c.view.height);
    EXPECT_EQ(line.request.layer().style.strokeWidth, c.strokeWidth);
    EXPECT_TRUE(line.warnings.empty());
  }
  // This stands outside the table because NaN is not equal to itself, so EXPECT_EQ could not check
  // it. An empty -fillcolor= gives an empty colour, not the default none.
  CommandLine nan = parse({"-shp=a", "-svg=b", "-uom=nan", "-strokecolor=red", "-fillcolor="});
  EXPECT_TRUE(std::isnan(nan.request.view.unitsPerMeter));
  EXPECT_EQ(nan.request.layer().style.strokeColor, "red");
  EXPECT_EQ(nan.request.layer().style.fillColor, "");
}

TEST(CommandLine, Threads) {
  struct Case {
    const char* option;
    unsigned threads;  // 0: the default
    bool warned;
  };
  // Fractions are cut off (2.9 gives 2) and large numbers stop at 64. Zero, negative numbers and
  // nan fall back to the default without a warning, because they are numbers. Only text that is
  // not wholly a number warns: 6x still gives 6, while many gives 0.
  const Case cases[] = {
      {"-threads=4", 4, false},  {"-threads=1", 1, false},   {"-THREADS=3", 3, false},
      {"-threads=0", 0, false},  {"-threads=-2", 0, false},  {"-threads=2.9", 2, false},
      {"-threads=1e9", 64, false}, {"-threads=nan", 0, false}, {"-threads=6x", 6, true},
      {"-threads=many", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    CommandLine line = parse({"-shp=a", "-svg=b", c.option});
    ASSERT_EQ(line.action, CommandLine::Action::Convert);
    EXPECT_EQ(line.request.run.threads, c.threads);
    EXPECT_EQ(line.warnings.size(), c.warned ? 1u : 0u);
  }
  // Leaving the option out gives the same 0 as -threads=0, so the request does not tell the two
  // apart.
  EXPECT_EQ(parse({"-shp=a", "-svg=b"}).request.run.threads, 0u);
}

// Values taken in part warn in the order the program reads them: the stroke
// width, then the scale or the size.
TEST(CommandLine, PartNumbersWarnInReadingOrder) {
  // The options are typed in the reverse of the reading order, so warnings issued in typed order
  // would fail here.
  CommandLine line = parse({"-shp=a", "-svg=b", "-height=6x", "-width=8y", "-strokewidth=2.5mm"});
  EXPECT_EQ(line.request.view.width, 8);
  EXPECT_EQ(line.request.view.height, 6);
  EXPECT_EQ(line.request.layer().style.strokeWidth, 2.5);
  EXPECT_EQ(line.warnings, (std::vector<std::string>{
                               "-strokewidth=2.5mm is not a number; 2.5 is used",
                               "-width=8y is not a number; 8 is used",
                               "-height=6x is not a number; 6 is used",
                           }));
  // The scale's warning names the scale in use; the size is not read.
  CommandLine scale = parse({"-shp=a", "-svg=b", "-uom=abc", "-width=abc"});
  EXPECT_EQ(scale.request.view.unitsPerMeter, 1);
  EXPECT_EQ(scale.warnings, (std::vector<std::string>{"-uom=abc is not a number; 1 is used"}));
}

// Each name the program does not know warns once, with the nearest known
// name where one is near; the conversion goes on as before.
TEST(CommandLine, UnknownNamesWarnWithTheNearestKnownName) {
  struct Case {
    std::string option;
    std::vector<std::string> warnings;
  };
  // Messages name the option with a single dash, whatever was typed: /Heigth becomes -Heigth and
  // the bare roads.shp becomes -roads.shp, each in its typed case. A known name without a value,
  // as in -uom, gets its own message, since the name is right and only the value is missing.
  const Case cases[] = {
      {"-widht=800", {"unknown option -widht; did you mean -width?"}},
      {"-stroke-width=2", {"unknown option -stroke-width; did you mean -strokewidth?"}},
      {"/Heigth=5", {"unknown option -Heigth; did you mean -height?"}},
      {"-verbos=1", {"unknown option -verbos; did you mean -verbose?"}},
      {"-banana=1", {"unknown option -banana"}},
      {"roads.shp", {"unknown option -roads.shp"}},
      {"-x", {"unknown option -x"}},  // too short for advice
      {"-uom", {"-uom has no value (write -uom=...); it is ignored"}},
      {"--width=800", {}},
      {"-WIDTH=800", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    CommandLine line = parse({"-shp=a", "-svg=b", c.option});
    ASSERT_EQ(line.action, CommandLine::Action::Convert);
    EXPECT_EQ(line.warnings, c.warnings);
  }
  // Warnings follow the typed order here. A suggestion is only advice: -widht=1 does not set the
  // width, which comes from the later --width=800, and -fillcolour=red leaves the fill at none.
  CommandLine twice = parse({"-shp=a", "-svg=b", "-widht=1", "-fillcolour=red", "--width=800"});
  EXPECT_EQ(twice.warnings, (std::vector<std::string>{
                                "unknown option -widht; did you mean -width?",
                                "unknown option -fillcolour; did you mean -fillcolor?",
                            }));
  EXPECT_EQ(twice.request.view.width, 800);
  EXPECT_EQ(twice.request.layer().style.fillColor, "none");
}

TEST(CommandLine, LayoutDocumentAndReportOptions) {
  const CommandLine plain = parse({"-shp=a", "-svg=b"});
  EXPECT_FALSE(plain.request.view.stretch);
  // The margin is optional so that leaving it out differs from -margin=0, which asks for no margin
  // at all.
  EXPECT_FALSE(plain.request.view.margin.has_value());  // the strokes' margin
  EXPECT_EQ(plain.request.document.background, "");
  EXPECT_FALSE(plain.request.document.responsive);
  EXPECT_FALSE(plain.request.report.quiet);
  EXPECT_FALSE(plain.request.report.verbose);

  CommandLine line = parse({"-shp=a", "-svg=b", "-stretch=1", "-margin=20", "-background=#fff",
                            "-responsive=yes", "-quiet=true", "--verbose=1"});
  EXPECT_TRUE(line.request.view.stretch);
  // Comparing the optional with 20 also checks that it holds a value; an empty one is unequal to
  // every number.
  EXPECT_EQ(line.request.view.margin, 20);
  EXPECT_EQ(line.request.document.background, "#fff");
  EXPECT_TRUE(line.request.document.responsive);
  // Quiet and verbose are both kept as given; parsing does not let one cancel the other.
  EXPECT_TRUE(line.request.report.quiet);
  EXPECT_TRUE(line.request.report.verbose);
  EXPECT_TRUE(line.warnings.empty());

  struct Switch {
    std::string value;
    bool on;
    bool warned;
  };
  // Words work in either case, and a number other than zero means on, so 2 is on. Text that is
  // partly a number is used for that part and warned of: 1x reads as 1 and is on, while x has no
  // number and is off.
  const Switch switches[] = {{"1", true, false},  {"0", false, false},  {"2", true, false},
                             {"on", true, false}, {"OFF", false, false}, {"no", false, false},
                             {"x", false, true},  {"1x", true, true}};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.value);
    CommandLine l = parse({"-shp=a", "-svg=b", "-stretch=" + s.value});
    EXPECT_EQ(l.request.view.stretch, s.on);
    EXPECT_EQ(l.warnings.size(), s.warned ? 1u : 0u);
  }

  // A negative margin is replaced by 0 with a warning, unlike a negative scale, which is kept, and
  // a negative thread count, which falls back silently.
  CommandLine negative = parse({"-shp=a", "-svg=b", "-margin=-3"});
  EXPECT_EQ(negative.request.view.margin, 0);
  EXPECT_EQ(negative.warnings, (std::vector<std::string>{"-margin=-3 is negative; 0 is used"}));
}

}  // namespace
}  // namespace quillmap

namespace quillmap {
namespace {

TEST(CommandLine, MapOptions) {
  // The projection name is matched without regard to case. Its parameters may come in any number:
  // lat2 is left out here and must stay empty, so later code can tell it from a given 0.
  const CommandLine line =
      parse({"-shp=a", "-svg=b", "-proj=Albers:lat1=30,lon0=-96", "-bbox=-84.5,33.5,-75,37", "-precision=2"});
  ASSERT_EQ(line.action, CommandLine::Action::Convert) << line.error;
  const MapRequest& map = line.request.map;
  EXPECT_EQ(map.projection.kind, ProjectionKind::Albers);
  EXPECT_EQ(map.projection.lat1, 30.0);
  EXPECT_EQ(map.projection.lon0, -96.0);
  EXPECT_FALSE(map.projection.lat2);
  // The box is optional and must be there before the lines below look into it.
  ASSERT_TRUE(map.bbox);
  EXPECT_EQ(map.bbox->xMin, -84.5);
  EXPECT_EQ(map.bbox->yMax, 37);
  EXPECT_EQ(map.precision, 2);

  // Naming the projection none is the same as not asking for one: any() stays false.
  const CommandLine plain = parse({"-shp=a", "-svg=b", "-proj=none"});
  EXPECT_FALSE(plain.request.map.any());
}

// Unlike -width=8y, which is used in part with a warning, a bad map option stops the conversion:
// the action is to show the usage with the usage status, and the reason is in the error text.
TEST(CommandLine, MapOptionsThatCannotBeUsedStopWithTheReason) {
  struct Case {
    const char* option;
    const char* error;
  };
  // A box needs exactly four finite numbers, and its edges must not meet: -bbox=0,1,1,1 has ymin 1
  // and ymax 1, so it is empty although xmin is below xmax. The precision must be a whole number
  // from 0 to 3, so 1.5 is refused, not rounded.
  const Case cases[] = {
      {"-proj=robinson", "-proj=robinson: unknown projection 'robinson'"},
      {"-proj=mercator:lat0=10", "-proj=mercator:lat0=10: mercator takes no parameter 'lat0' (only lon0)"},
      {"-bbox=1,2,3", "-bbox=1,2,3 is not xmin,ymin,xmax,ymax"},
      {"-bbox=1,2,3,4,5", "-bbox=1,2,3,4,5 is not xmin,ymin,xmax,ymax"},
      {"-bbox=1,2,x,4", "-bbox=1,2,x,4 is not xmin,ymin,xmax,ymax"},
      {"-bbox=0,0,inf,1", "-bbox=0,0,inf,1 is not xmin,ymin,xmax,ymax"},
      {"-bbox=3,0,1,1", "-bbox=3,0,1,1 is empty: xmin must be below xmax and ymin below ymax"},
      {"-bbox=0,1,1,1", "-bbox=0,1,1,1 is empty"},
      {"-precision=4", "-precision=4 is not a number of decimals from 0 to 3"},
      {"-precision=1.5", "-precision=1.5 is not a number of decimals"},
      {"-precision=", "-precision= is not a number of decimals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const CommandLine line = parse({"-shp=a", "-svg=b", c.option});
    EXPECT_EQ(line.action, CommandLine::Action::ShowUsage);
    EXPECT_EQ(line.exitStatus, kExitUsage);
    // Only the beginning is compared, so a case may give a shortened message. An error shorter
    // than the expected text still fails, because substr then returns less.
    EXPECT_EQ(line.error.substr(0, std::string(c.error).size()), c.error);
  }
}

TEST(CommandLine, AttributeOptions) {
  // Blanks around field names are taken off and empty entries dropped, so "NAME, BIR74,," yields
  // two fields and " NAME " yields NAME. The case of the names and values is kept.
  CommandLine line = parse({"-shp=a", "-svg=b", "-IDFIELD=FIPS", "-idPrefix=c-",
                            "-datafields=NAME, BIR74,,", "-titlefield= NAME ",
                            "-classfield=SID74,rate", "-encoding=cp1252"});
  ASSERT_EQ(line.action, CommandLine::Action::Convert);
  const AttributeOptions& a = line.request.layer().attributes;
  EXPECT_TRUE(a.wanted());
  EXPECT_EQ(a.idField, "FIPS");
  EXPECT_EQ(a.idPrefix, "c-");
  EXPECT_EQ(a.dataFields, (std::vector<std::string>{"NAME", "BIR74"}));
  EXPECT_EQ(a.titleField, "NAME");
  EXPECT_EQ(a.classFields, (std::vector<std::string>{"SID74", "rate"}));
  EXPECT_EQ(a.encoding, std::optional<std::string>("cp1252"));
  EXPECT_TRUE(line.warnings.empty());

  EXPECT_FALSE(parse({"-shp=a", "-svg=b"}).request.layer().attributes.wanted());
  // The star is kept as an entry of its own here; parsing has no table from which to list the
  // fields.
  EXPECT_EQ(parse({"-shp=a", "-svg=b", "-datafields=*"}).request.layer().attributes.dataFields,
            (std::vector<std::string>{"*"}));

  // Each case runs alone beside -shp and -svg, so its one warning must be the only one.
  struct Case {
    std::vector<std::string> arguments;
    const char* warning;
  } warnings[] = {
      {{"-idprefix=x"}, "-idprefix is used only with -idfield; it is passed over"},
      {{"-encoding=437"},
       "-encoding is used only with -idfield, -datafields, -titlefield or -classfield; it is "
       "passed over"},
      {{"-idfield=A,B"}, "-idfield=A,B names more than one field; A is used"},
  };
  for (const Case& c : warnings) {
    std::vector<std::string> arguments{"-shp=a", "-svg=b"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    CommandLine l = parse(arguments);
    EXPECT_EQ(l.warnings, std::vector<std::string>{c.warning});
    // A prefix or an encoding alone does not ask for attributes, so wanted() stays false. The
    // -idfield case is let through, because its first field, A, is used and does ask for them.
    EXPECT_FALSE(l.request.layer().attributes.wanted() && c.arguments[0] != "-idfield=A,B");
  }
}

}  // namespace
}  // namespace quillmap
