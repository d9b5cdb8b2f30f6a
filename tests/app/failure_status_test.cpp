// A failure anywhere below the driver (the input, the table, the options,
// the theme, the .prj, the output) reaches the user the same way: its reason as one
// line on standard error, after the warnings found before it, and the exit
// status of a failed run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "geometry/Reprojection.h"
#include "app/ProgramDriver.h"
#include "platform/Platform.h"
#include "support/RecordBytes.h"
#include "support/RunProgram.h"
#include "support/ShapefileBuilder.h"
#include "support/TableBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;
using testing::TableBuilder;

const char kFailed[] = "Conver shp to svg failed.\n";

using Outcome = testing::ProgramRun;
constexpr auto run = testing::runProgramWith;

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  testing::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

TEST(FailureStatus, EachLayersFailureIsOneReasonAndTheFailedStatus) {
  testing::TempDir dir;
  auto at = [&dir](const char* name) { return dir.file(name); };
  // Four points in degrees, and a table for them.
  const ShapefileBuilder points = ShapefileBuilder().point(10, 20).point(12, 21).point(14, 22).point(16, 23);
  const TableBuilder names = TableBuilder().field("NAME", 'C', 8).row({"a"}).row({"b"}).row({"c"}).row({"d"});
  for (const char* name : {"short", "rows", "projected", "map", "gap"}) {
    points.write(dir.file(std::string(name) + ".shp"));
  }
  writeBytes(at("map.dbf"), names.bytes());
  testing::writeFile(at("short.dbf"), std::string(10, '\x03'));
  writeBytes(at("rows.dbf"), TableBuilder().field("NAME", 'C', 8).row({"a"}).statedRows(5).bytes());
  testing::writeFile(at("projected.prj"), "PROJCS[\"x\",GEOGCS[\"g\"]]");
  // A record header that runs past the end sends the walk to the index,
  // which is empty: that is told once the walks are over.
  std::vector<std::uint8_t> gap = points.bytes();
  const std::vector<std::uint8_t> badHeader = {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF};
  gap.insert(gap.begin() + 156, badHeader.begin(), badHeader.end());
  testing::setBigInt32(gap, 24, static_cast<std::int32_t>(gap.size() / 2));
  writeBytes(at("gap.shp"), gap);
  testing::writeFile(at("gap.shx"), "");
  writeBytes(at("gap.dbf"), names.bytes());

  const std::string svg = at("out.svg");
  const std::string missing = platform::errorText(platform::kFileNotFoundError);
#ifdef _WIN32
  // A file in a folder that is not there is a missing path to Windows.
  const std::string missingFolder = platform::errorText(3);  // ERROR_PATH_NOT_FOUND
#else
  const std::string missingFolder = missing;
#endif
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
    std::string out = kFailed;
  };
  const Case cases[] = {
      {"a main file that is not there",
       {"-shp=" + at("none"), "-svg=" + svg},
       "quillmap: cannot open '" + at("none.shp") + "': " + missing + "\n"},
      {"a table shorter than its header",
       {"-shp=" + at("short"), "-svg=" + svg, "-datafields=*"},
       "quillmap: '" + at("short.dbf") + "': the table has 10 bytes, fewer than its 32-byte header\n"},
      {"the table's warning comes before the option's reason",
       {"-shp=" + at("rows"), "-svg=" + svg, "-idfield=NOPE"},
       "quillmap: warning: '" + at("rows.dbf") + "': the table states 5 rows but holds 1 whole rows\n"
       "quillmap: '" + at("rows.dbf") + "': -idfield: the table has no field \"NOPE\"; its fields are NAME\n"},
      {"the theme's warning comes before its reason",
       {"-shp=" + at("map"), "-svg=" + svg, "-fillfield=NAME", "-radiusfield=NAME"},
       "quillmap: warning: -fillfield=NAME: 4 values are not a colour (records 1, 2, 3, 4); those "
       "elements keep the group's colour\n"
       "quillmap: -radiusfield=NAME: not a number field\n"},
      // A .prj PROJ cannot read: its warning, then the one reason.
      {"coordinates in a system that cannot be read",
       {"-shp=" + at("projected"), "-svg=" + svg, "-proj=mercator"},
       projAvailable()
           ? "quillmap: warning: '" + at("projected.prj") +
                 "': PROJ cannot read it: proj_create: missing CONVERSION node; the coordinate system is taken as "
                 "unknown\nquillmap: its coordinate system is unknown: '" + at("projected.prj") +
                 "' is no system PROJ reads; give it with -srs=\n"
           : "quillmap: this build has no PROJ: '" + at("projected.prj") +
                 "' says the data is projected (PROJCS \"x\"), and taking it to longitude and latitude needs PROJ\n"},
      {"a stylesheet that is not there",
       {"-shp=" + at("map"), "-svg=" + svg, "-css=" + at("none.css")},
       "quillmap: cannot open the stylesheet '" + at("none.css") + "': " + missing + "\n"},
      {"an output folder that is not there",
       {"-shp=" + at("map"), "-svg=" + at("none/out.svg")},
       "quillmap: cannot create '" + at("none/out.svg") + "': " + missingFolder + "\n"},
      {"the index's warning follows the reason",
       {"-shp=" + at("gap"), "-svg=" + svg, "-proj=mercator", "-idfield=NOPE"},
       "quillmap: '" + at("gap.dbf") + "': -idfield: the table has no field \"NOPE\"; its fields are NAME\n"
       "quillmap: warning: cannot open '" + at("gap.shx") + "': " +
           platform::errorText(platform::kEmptyFileError) + "; the index is not used\n"},
      {"quiet keeps the reason and drops the result line",
       {"-shp=" + at("none"), "-svg=" + svg, "-quiet=1"},
       "quillmap: cannot open '" + at("none.shp") + "': " + missing + "\n", ""},
      {"a document on standard output moves the result line",
       {"-shp=" + at("none"), "-svg=-"},
       "quillmap: cannot open '" + at("none.shp") + "': " + missing + "\n" + kFailed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = run(c.arguments);
    EXPECT_EQ(r.status, kExitFailure);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace quillmap
