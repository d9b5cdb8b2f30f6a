#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/KnownOptions.h"
#include "app/ProgramDriver.h"
#include "platform/Platform.h"
#include "support/RunProgram.h"
#include "support/ShapefileBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ShapefileBuilder;
using testing::TempDir;
using testing::writeFile;

// The usage text as it always was; the new options follow it.
#define QUILLMAP_ORIGINAL_USAGE \
    "Quillmap Version: 0.2\n" \
    "Usage:\n" \
    "\tQuillmap -/shp=xxx -/svg=xxx [-/uom=xxx] [-/width] [-/height]\n" \
    "\t[-/strokewidth] [-/strokecolor] [-/fillcolor]\n" \
    "\t-shp=xxx 'xxx' means input shape file path.\n" \
    "\t-svg=xxx 'xxx' means output svg file path.\n" \
    "\t-uom=xxx 'xxx' means unit of meter in svg file.\n" \
    "\t-width=xxx 'xxx' means output svg width, ignored if uom parameter used.\n" \
    "\t-height=xxx 'xxx' means output svg height, ignored if uom parameter used.\n" \
    "\t-strokewidth=xxx 'xxx' means shape border width, default is 1.0.\n" \
    "\t-strokecolor=xxx 'xxx' means shape border color, default is black.\n" \
    "\t-fillcolor=xxx 'xxx' means shape fill color, default is none.\n"
const char kOriginalUsage[] = QUILLMAP_ORIGINAL_USAGE;
const char kUsage[] =
    QUILLMAP_ORIGINAL_USAGE
    "\t-proj=xxx 'xxx' means map projection: none (default), equirect, mercator,\n"
    "\t\talbers, lambert, equalearth or orthographic, with :lon0=,lat0=,lat1=,lat2=.\n"
    "\t-srs=SYSTEM: the layer's coordinate system, over its .prj: EPSG:N, a PROJ string or a WKT\n"
    "\t  file; -proj=EPSG:N (a PROJ string, a WKT file) draws the map in that system.\n"
    "\t-bbox=xmin,ymin,xmax,ymax means the part of the map to draw, in input units.\n"
    "\t-precision=n 'n' means decimals of pixel coordinates, 0 to 3.\n"
    "\t-topology=1 simplifies the borders that shapes share once, so neighbours meet without seams;\n"
    "\t  -tolerance=PX (0.8) the pixels below which vertices go; -simplify=dp|visvalingam (dp).\n"
    "\t-graticule=STEP or M,P: meridians and parallels every STEP (or M, P) degrees, under the data;\n"
    "\t  -sphere=COLOR (1: light blue) fills the whole projected world under everything.\n"
    "\t-fillfield=F, -strokefield=F: each record's fill or stroke colour from field F.\n"
    "\t-fillby=F: a colour class per record from field F: numbers by -classes=N (5, 2 to 12)\n"
    "\t  and -breaks=quantile|equal|natural|10,20,50, text by value; -palette=YlOrRd (a ColorBrewer\n"
    "\t  scheme) or #hex,#hex,..., -reverse=1.\n"
    "\t-classesfrom=drawn|all: classes and circle sizes of the records drawn (after -bbox and\n"
    "\t  -where, the default) or of all that -where keeps.\n"
    "\t-radius=N: the circle radius (1); -radiusfield=F, -radiusmax=N (20): circle areas from F.\n"
    "\t-sortby=F[:desc]: records drawn in the order of field F (numbers as numbers, text by code\n"
    "\t  point, nulls first), equal values in record order; default is record order.\n"
    "\t-css=FILE: a stylesheet embedded in the document; -legend=1: a legend beside the map.\n"
    "\t  -legend=right|bottom|inside: there, the map fitted in what it leaves of -width/-height.\n"
    "\t-legendtitle=TEXT: the legend's title (default the field's name); -legendformat=%.1f%%: its\n"
    "\t  numbers as printf writes one number (default rounded alike, to the decimals they need).\n"
    "\t[-/idfield] [-/idprefix] [-/datafields] [-/titlefield] [-/classfield] [-/encoding]\n"
    "\t-idfield=xxx 'xxx' means the table field whose value is each element's id.\n"
    "\t-idprefix=xxx 'xxx' means the text before every id, default is none.\n"
    "\t-datafields=xxx 'xxx' means the fields (F1,F2 or *) written as data-* attributes.\n"
    "\t-titlefield=xxx 'xxx' means the table field written as each element's title.\n"
    "\t-classfield=xxx 'xxx' means the table fields (F1,F2) written as class tokens.\n"
    "\t-encoding=xxx 'xxx' means the table's text encoding, default is what the files say.\n"
    "\t-labelfield=F: each record's label from field F, placed so that none collides; -labelsize=N\n"
    "\t  (12), -labelcolor=C (#222), -labelhalo=C (#ffffff, or none), -labelfont=FAMILIES,\n"
    "\t  -labelpriority=F (larger first), -labeloverflow=1 (a polygon's label may leave it).\n"
    "\t-where=EXPR draws only the records EXPR is true of, as ogr2ogr -where: POP > 1000 AND\n"
    "\t  NAME LIKE 'S%', IN (...), BETWEEN ... AND ..., IS NULL; default is every record.\n"
    "\t-join=FILE.csv -joinkey=FIELD[:COLUMN] joins a CSV file's columns to the table: the rows\n"
    "\t  whose FIELD equals the column COLUMN (default FIELD) take that row's values.\n"
    "\t-threads=n 'n' means threads to convert on, default is the processors there are.\n"
    "\t-stretch=1 stretches the map to both the width and the height, default is 0.\n"
    "\t-margin=xxx 'xxx' means pixels around the map, default is what strokes need.\n"
    "\t-background=xxx 'xxx' means a background color, default is none.\n"
    "\t-responsive=1 leaves out the svg width and height, default is 0.\n"
    "\t-title=TEXT: a title above the map, also the document's <title>; -credit=TEXT: a small\n"
    "\t  line below the map (Data: Natural Earth).\n"
    "\t-gzip=1 or -svg=NAME.svgz writes the document gzipped; -gziplevel=n 1 to 9, default is 6.\n"
    "\t-merge=1 writes the paths of each style as one path, which browsers draw faster; default is 0.\n"
    "\t-quiet=1 prints no result line and no warnings, default is 0.\n"
    "\t-verbose=1 prints a summary of the records, default is 0.\n"
    "\t-layer=NAME starts a layer of the map: the options after it, up to the next -layer=,\n"
    "\t  are its own; a layer's options given before the first are every layer's default.\n"
    "\t-help, -h or -? prints this text.\n";
const char kSuccess[] = "Conver shp to svg successful.\n";
const char kFailure[] = "Conver shp to svg failed.\n";

using Result = testing::ProgramRun;
constexpr auto run = testing::runProgramWith;

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string systemMessage(platform::ErrorCode code) { return platform::errorText(code); }

// The codes of the failures below, as each system reports them.
#ifdef _WIN32
constexpr platform::ErrorCode kMissingFolder = 3;  // ERROR_PATH_NOT_FOUND
constexpr platform::ErrorCode kIsFolder = 5;       // ERROR_ACCESS_DENIED
constexpr platform::ErrorCode kDiskFull = 112;     // ERROR_DISK_FULL
#else
constexpr platform::ErrorCode kMissingFolder = ENOENT;
constexpr platform::ErrorCode kIsFolder = EISDIR;
constexpr platform::ErrorCode kDiskFull = ENOSPC;
#endif

// The options as one line, for a failure's trace.
std::string joined(const std::vector<std::string>& options) {
  std::string line;
  for (const std::string& o : options) line += o + " ";
  return line;
}

// A polygon filling the box (100, 200)-(300, 250): 200 x 50 world units.
class DriverTest : public ::testing::Test {
 protected:
  DriverTest() {
    ShapefileBuilder()
        .poly(5, {{{100, 200}, {100, 250}, {300, 250}, {300, 200}, {100, 200}}})
        .write(dir.file("map.shp"));
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs a conversion of the box with extra options; returns the document.
  std::string convertWith(const std::vector<std::string>& options, Result* result = nullptr) {
    std::vector<std::string> arguments{"-shp=" + shp, "-svg=" + svg};
    arguments.insert(arguments.end(), options.begin(), options.end());
    Result r = run(arguments);
    if (result) *result = r;
    EXPECT_EQ(r.status, kExitSuccess) << r.err;
    EXPECT_EQ(r.out, kSuccess);
    return fs::exists(svg) ? readFile(svg) : std::string();
  }

  TempDir dir;
  std::string shp = dir.file("map");
  std::string svg = dir.file("out.svg");
  std::string missing = dir.file("missing");
};

std::string usageText() {
  std::ostringstream out;
  printUsage(out);
  return out.str();
}

// The box at the default width: 800 pixels, a margin of 2 for the stroke's
// mitred corners, and the height at the scale of the 796 pixels left.
const std::pair<int, int> kDefaultSize{800, 203};

std::pair<int, int> svgSize(const std::string& document) {
  std::smatch m;
  static const std::regex tag("<svg width=\"(-?\\d+)\" height=\"(-?\\d+)\"");
  if (!std::regex_search(document, m, tag)) return {-1, -1};
  return {std::stoi(m[1]), std::stoi(m[2])};
}

std::string styleOf(const std::string& document) {
  std::smatch m;
  static const std::regex group("<g style='([^']*)'>");
  return std::regex_search(document, m, group) ? m[1].str() : "<no group>";
}

// The usage text keeps its lines word for word; the later options follow,
// each option the program knows named at the start of a line of its own.
TEST(Driver, UsageTextKeepsItsLinesAndNamesEveryOption) {
  std::ostringstream out;
  printUsage(out);
  const std::string text = out.str();
  EXPECT_EQ(text, kUsage);
  // The twelve lines it always had come first, word for word.
  ASSERT_EQ(text.substr(0, sizeof kOriginalUsage - 1), kOriginalUsage);
  std::size_t lines = 4;  // the head, then each option's lines
  for (const KnownOption& option : kKnownOptions) {
    if (option.usage.empty()) continue;
    lines += 1 + static_cast<std::size_t>(std::count(option.usage.begin(), option.usage.end(), '\n'));
    EXPECT_NE(text.find("\n" + std::string(option.usage) + "\n"), std::string::npos) << option.name;
    EXPECT_NE(("\n" + std::string(option.usage)).find("\n\t-" + std::string(option.name)),
              std::string::npos)
        << option.name;
  }
  EXPECT_EQ(lineCount(text), lines);
  for (const KnownOption& option : kKnownOptions) {
    EXPECT_NE(text.find("-" + std::string(option.name)), std::string::npos) << option.name;
  }
}

// What each command line leads to: the usage text, or a conversion that
// succeeds or fails, with the exit status that tells them apart.
TEST_F(DriverTest, CommandLines) {
  enum Outcome { Usage, Success, Failure };
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
    int status;
  };
  const Case cases[] = {
      {{}, Usage, kExitUsage},
      {{"-shp={shp}"}, Usage, kExitUsage},
      {{"-shp={shp}", "-x=1"}, Usage, kExitUsage},             // no svg
      {{"-shp", "-svg={svg}", "-x=1"}, Usage, kExitUsage},     // shp without a value
      {{"-shp={shp}", "-svg"}, Usage, kExitUsage},             // svg without a value
      {{"-shp={shp}", "-svg={svg}", "-h"}, Usage, kExitSuccess},
      {{"-shp={shp}", "-svg={svg}", "-H=1"}, Usage, kExitSuccess},
      {{"-shp={shp}", "-svg={svg}", "/?"}, Usage, kExitSuccess},
      {{"-shp={shp}", "-svg={svg}", "help"}, Usage, kExitSuccess},
      {{"/HELP=no", "-shp={shp}", "-svg={svg}"}, Usage, kExitSuccess},
      {{"-h"}, Usage, kExitSuccess},
      {{"-?", "-x"}, Usage, kExitSuccess},
      {{"-shp={shp}", "-svg={svg}", "--help"}, Usage, kExitSuccess},  // two dashes as one
      {{"-shp={shp}", "-svg={svg}"}, Success, kExitSuccess},
      {{"-shp={shp}.shp", "-svg={svg}"}, Success, kExitSuccess},
      {{"-svg={svg}", "-shp={shp}"}, Success, kExitSuccess},
      {{"shp={shp}", "svg={svg}"}, Success, kExitSuccess},
      {{"-SHP={shp}", "/SVG={svg}"}, Success, kExitSuccess},
      {{"-shp={shp}", "-svg={svg}", "-shp={missing}"}, Success, kExitSuccess},  // first wins
      {{"-shp={missing}", "-svg={svg}", "-shp={shp}"}, Failure, kExitFailure},
      {{"-shp={missing}", "-svg={svg}"}, Failure, kExitFailure},
      {{"-shp={shp}", "-svg="}, Failure, kExitFailure},  // an empty path is no file name
  };
  auto expand = [&](std::string text) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{shp}", shp}, {"{svg}", svg}, {"{missing}", missing}}) {
      if (auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
    }
    return text;
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    std::string trace;
    for (const std::string& a : c.arguments) {
      arguments.push_back(expand(a));
      trace += a + " ";
    }
    SCOPED_TRACE(trace);
    Result r = run(arguments);
    EXPECT_EQ(r.status, c.status);
    switch (c.outcome) {
      case Usage:
        EXPECT_EQ(r.out, usageText());
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(fs::exists(svg));  // the usage text converts nothing
        break;
      case Success:
        EXPECT_EQ(r.out, kSuccess);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(svgSize(readFile(svg)), kDefaultSize);
        break;
      case Failure:
        EXPECT_EQ(r.out, kFailure);
        EXPECT_EQ(lineCount(r.err), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("quillmap: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(svg));
        break;
    }
    fs::remove(svg);
  }
}

TEST_F(DriverTest, InputArgumentAndOutputPathAreUsedAsTyped) {
  std::string target = dir.file("plain");  // no extension is added to the output
  Result r = run({"shp=" + shp, "svg=" + target});
  EXPECT_EQ(r.status, kExitSuccess);
  EXPECT_EQ(files(), (std::vector<std::string>{"map.shp", "plain"}));
  EXPECT_EQ(readFile(target).rfind("<?xml", 0), 0u);
}

// The svg tag gives the pixel size of the 200 x 50 box under the view.
TEST_F(DriverTest, ScaleAndSizeOptions) {
  struct Case {
    std::vector<std::string> options;
    int width;
    int height;
    std::string err = "";
  };
  const Case cases[] = {
      {{}, 800, 203},  // 800 pixels wide
      {{"-margin=0"}, 800, 200},
      {{"-uom=2"}, 404, 104},  // the scale's map and a margin of 2 all round
      {{"-uom=2", "-margin=0"}, 400, 100},
      {{"-uom=0.5"}, 104, 29},
      {{"-uom=0"}, 204, 54},
      {{"-uom=2", "-width=800", "-height=600"}, 404, 104},  // the scale wins
      {{"-uom", "-width=800", "-height=600"}, 800, 600,     // no value: not given
       "quillmap: warning: -uom has no value (write -uom=...); it is ignored\n"},
      {{"-width=800", "-height=600"}, 800, 600},
      {{"-width=800", "-height=600", "-stretch=1"}, 800, 600},
      {{"-width=800"}, 800, 203},   // the height follows at the same scale
      {{"-height=100"}, 388, 100},  // and the width
      {{"-width=800", "-height"}, 800, 203,
       "quillmap: warning: -height has no value (write -height=...); it is ignored\n"},
      {{"/WIDTH=800", "-Height=600"}, 800, 600},
      {{"--width=300", "--margin=20"}, 300, 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.options));
    Result r;
    std::string document = convertWith(c.options, &r);
    EXPECT_EQ(svgSize(document), std::make_pair(c.width, c.height));
    EXPECT_EQ(r.err, c.err);
  }
}

// A value that is not wholly a number is used as strtod reads it, and one
// warning line says so.
// Records the walk steps over from the index are read and passed over as
// damaged, so the summary adds up, on one thread or several; and a file
// none of whose records is drawn says so with the same counts.
TEST_F(DriverTest, VerboseSummaryCountsTheRecordsTheWalkStepsOver) {
  using testing::RecordBreak;
  struct Case {
    const char* name;
    ShapefileBuilder records;
    std::vector<std::pair<std::uint32_t, RecordBreak>> breaks;
    std::vector<std::string> lines;  // among those on standard error
  };
  // Four times over, so that several threads get batches of their own: a
  // null record, a point cut short and three records broken in ten.
  ShapefileBuilder mixed;
  std::vector<std::pair<std::uint32_t, RecordBreak>> mixedBreaks;
  for (std::uint32_t i = 0; i < 40; ++i) {
    if (i % 10 == 3) {
      mixed.nullRecord();
    } else if (i % 10 == 4) {
      mixed.raw({1, 0, 0, 0, 1, 2});
    } else {
      mixed.point(i, i);
    }
  }
  for (std::uint32_t tens = 0; tens < 40; tens += 10) {
    mixedBreaks.insert(mixedBreaks.end(), {{tens + 3, RecordBreak::ForeignType},
                                           {tens + 7, RecordBreak::NegativeLength},
                                           {tens + 8, RecordBreak::LengthPastTheEnd}});
  }
  const Case cases[] = {
      {"mixed",
       mixed,
       mixedBreaks,
       {"quillmap: 40 records read: 20 drawn, 0 too small to draw, 4 null, 0 not drawable (multipatch), "
        "16 passed over as damaged"}},
      {"none drawn",
       ShapefileBuilder().nullRecord().point(1, 1).nullRecord(),
       {{2, RecordBreak::ForeignType}},
       {"quillmap: warning: none of the 3 records is drawn: 2 null, 1 passed over as damaged",
        "quillmap: 3 records read: 0 drawn, 0 too small to draw, 2 null, 0 not drawable (multipatch), "
        "1 passed over as damaged"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> main = c.records.bytes();
    const std::vector<std::uint8_t> index = c.records.index();
    for (const auto& [number, how] : c.breaks) testing::breakRecord(main, index, number, how);
    writeFile(dir.file("damaged.shp"), std::string(main.begin(), main.end()));
    writeFile(dir.file("damaged.shx"), std::string(index.begin(), index.end()));
    const std::vector<std::string> common{"-shp=" + dir.file("damaged"), "-svg=" + svg, "-verbose=1"};
    std::vector<std::string> several = common;
    several.push_back("-threads=3");
    const Result one = run(common);
    const Result many = run(several);
    EXPECT_EQ(one.status, kExitSuccess) << one.err;
    for (const std::string& line : c.lines) EXPECT_NE(one.err.find(line + "\n"), std::string::npos) << one.err;
    EXPECT_EQ(many.err, one.err);
  }
}

TEST_F(DriverTest, NumbersThatAreNotWhollyNumbersWarn) {
  struct Case {
    std::vector<std::string> options;
    std::pair<int, int> size;
    std::string style;
    std::string err;
  };
  const std::string plain = "stroke:#000000;stroke-width:1;fill:none";
  const Case cases[] = {
      {{"-uom=abc"}, {204, 54}, plain, "quillmap: warning: -uom=abc is not a number; 1 is used\n"},
      {{"-uom=2x"}, {404, 104}, plain, "quillmap: warning: -uom=2x is not a number; 2 is used\n"},
      {{"-strokewidth=2.5mm"},
       {800, 207},
       "stroke:#000000;stroke-width:2.5;fill:none",
       "quillmap: warning: -strokewidth=2.5mm is not a number; 2.5 is used\n"},
      {{"-strokewidth=abc"},
       {800, 200},
       "stroke:#000000;stroke-width:0;fill:none",
       "quillmap: warning: -strokewidth=abc is not a number; 0 is used\n"},
      {{"-strokewidth="},
       {800, 200},
       "stroke:#000000;stroke-width:0;fill:none",
       "quillmap: warning: -strokewidth= is not a number; 0 is used\n"},
      {{"-width=800px", "-height=600"},
       {800, 600},
       plain,
       "quillmap: warning: -width=800px is not a number; 800 is used\n"},
      // Whole numbers in any form pass without a word.
      {{"-strokewidth=-2"}, {800, 206}, "stroke:#000000;stroke-width:-2;fill:none", ""},
      {{"-uom=2e0"}, {404, 104}, plain, ""},
      // The size options are not read at all when a scale is given.
      {{"-uom=2", "-width=abc", "-height=abc"}, {404, 104}, plain, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(joined(c.options));
    Result r;
    std::string document = convertWith(c.options, &r);
    EXPECT_EQ(svgSize(document), c.size);
    EXPECT_EQ(styleOf(document), c.style);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(DriverTest, ColoursReachTheStyleText) {
  EXPECT_EQ(styleOf(convertWith({"-strokecolor=red", "-fillcolor=#ff0"})),
            "stroke:red;stroke-width:1;fill:#ff0");
  EXPECT_EQ(styleOf(convertWith({"-strokecolor=", "-fillcolor=", "-strokewidth=0.5"})),
            "stroke:;stroke-width:0.5;fill:");
  EXPECT_EQ(styleOf(convertWith({"-fillcolor=a'b"})), "stroke:#000000;stroke-width:1;fill:a&#39;b");
#ifndef _WIN32
  // A letter beyond ASCII is its UTF-8 in the document, once. (Windows reads
  // a made-up command line in the ANSI code page; the text options test runs
  // the program itself.)
  EXPECT_EQ(styleOf(convertWith({"-fillcolor=caf\xC3\xA9"})),
            "stroke:#000000;stroke-width:1;fill:caf\xC3\xA9");
#endif
  // No fixed buffer cuts a long style text short.
  const std::string longColour(5000, 'x');
  EXPECT_EQ(styleOf(convertWith({"-strokecolor=" + longColour})),
            "stroke:" + longColour + ";stroke-width:1;fill:none");
}

// Each failure prints the failure line and one line that names the reason.
TEST_F(DriverTest, FailureReasons) {
  writeFile(dir.file("code.shp"), std::string(ShapefileBuilder().string()).replace(0, 4, "\0\0\x04\xD2", 4));
  writeFile(dir.file("short.shp"), ShapefileBuilder().string().substr(0, 50));
  writeFile(dir.file("empty.shp"), "");
  fs::create_directory(dir.file("folder.shp"));

  struct Case {
    std::string shp;
    std::string svg;
    std::vector<std::string> reasonHolds;
  };
  const Case cases[] = {
      {missing, svg, {"'" + missing + ".shp'", systemMessage(platform::kFileNotFoundError)}},
      {dir.file("code"), svg, {"'" + dir.file("code.shp") + "'", "1234"}},
      {dir.file("short"), svg, {"'" + dir.file("short.shp") + "'", "50 bytes"}},
      {dir.file("empty"), svg, {"'" + dir.file("empty.shp") + "'", "empty"}},
      {dir.file("folder"), svg, {"'" + dir.file("folder.shp") + "'", systemMessage(kIsFolder)}},
      {shp, dir.file("no/out.svg"), {"'" + dir.file("no/out.svg") + "'", systemMessage(kMissingFolder)}},
      {shp, dir.path().string(), {"'" + dir.path().string() + "'", systemMessage(kIsFolder)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shp + " -> " + c.svg);
    Result r = run({"-shp=" + c.shp, "-svg=" + c.svg});
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.out, kFailure);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("quillmap: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    for (const std::string& part : c.reasonHolds) {
      EXPECT_NE(r.err.find(part), std::string::npos) << r.err << " lacks " << part;
    }
    EXPECT_FALSE(fs::exists(svg));
  }
}

// The target is replaced only by a complete document, and no temporary
// file is left behind either way.
TEST_F(DriverTest, TargetIsReplacedOnlyOnSuccess) {
  writeFile(svg, "old");
  writeFile(dir.file("code.shp"), std::string(100, '\0'));
  const std::vector<std::string> before = files();

  for (const std::string& input : {missing, dir.file("code")}) {
    Result r = run({"-shp=" + input, "-svg=" + svg});
    EXPECT_EQ(r.status, kExitFailure) << input;
    EXPECT_EQ(readFile(svg), "old") << input;
    EXPECT_EQ(files(), before) << input;
  }

  Result r = run({"-shp=" + shp, "-svg=" + svg});
  EXPECT_EQ(r.status, kExitSuccess) << r.err;
  EXPECT_EQ(files(), before);
  std::string document = readFile(svg);
  EXPECT_EQ(document.rfind("<?xml", 0), 0u);
  EXPECT_EQ(document.substr(document.size() - 10), "</g></svg>");
}

// A device is written in place; a full disk fails the conversion.
TEST_F(DriverTest, WriteErrorFailsTheConversion) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Result r = run({"-shp=" + shp, "-svg=/dev/full"});
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(r.out, kFailure);
  EXPECT_EQ(r.err, "quillmap: cannot write '/dev/full': " + systemMessage(kDiskFull) + "\n");
}

#ifndef _WIN32
// Through a link the file it leads to is replaced, and only by a whole
// document; the link stays a link.
TEST_F(DriverTest, LinkTargetIsReplacedOnlyOnSuccess) {
  fs::create_directory(dir.file("real"));
  const std::string file = dir.file("real/map.svg");
  const std::string link = dir.file("map.svg");
  writeFile(file, "old");
  fs::create_symlink(file, link);

  Result failed = run({"-shp=" + missing, "-svg=" + link});
  EXPECT_EQ(failed.status, kExitFailure);
  EXPECT_EQ(readFile(file), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), fs::directory_iterator()), 1);

  Result r = run({"-shp=" + shp, "-svg=" + link});
  EXPECT_EQ(r.status, kExitSuccess) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  std::string document = readFile(file);
  EXPECT_EQ(document.substr(document.size() - 10), "</g></svg>");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("real")), fs::directory_iterator()), 1);
}

// A pipe is written in place, not replaced by a file.
TEST_F(DriverTest, PipeTargetIsWrittenInPlace) {
  std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Result r = run({"-shp=" + shp, "-svg=" + fifo});
  std::string received(65536, '\0');
  ssize_t n = ::read(reader, received.data(), received.size());
  ::close(reader);
  EXPECT_EQ(r.status, kExitSuccess) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_fifo(fifo));
  ASSERT_GT(n, 0);
  received.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(svgSize(received), kDefaultSize);
  EXPECT_EQ(received.substr(received.size() - 10), "</g></svg>");
}
#endif

}  // namespace
}  // namespace quillmap
