/*
 * Runs the whole program once in-process, from its argument vector to the SVG file on disk, and
 * compares the exit status, both output streams and the document byte for byte.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/ProgramDriver.h"
#include "support/ShapefileBuilder.h"
#include "support/TempDir.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;
using testing::TempDir;

// 800 pixels wide by default, with a margin of 2 for the stroke.
TEST(Smoke, ConvertsAPolygonFile) {
  TempDir dir;
  ShapefileBuilder().poly(5, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}}).write(dir.file("a.shp"));
  std::string shp = "-shp=" + dir.file("a");
  std::string svg = "-svg=" + dir.file("a.svg");
  const char* argv[] = {"quillmap", shp.c_str(), svg.c_str()};
  std::ostringstream out, err;
  EXPECT_EQ(runProgram(3, argv, out, err), 0);
  EXPECT_EQ(out.str(), "Conver shp to svg successful.\n");
  EXPECT_EQ(err.str(), "");
  // The square of 10 units fills 800 - 2 * 2 = 796 pixels, 79.6 to a unit. The margin of 2 is then
  // 0.025126 units, which is how far the origin lies outside the square. Corner (0, 0) lands at 2,
  // 798 because y grows downwards.
  EXPECT_EQ(testing::readFile(dir.file("a.svg")),
            "<?xml version='1.0' encoding='UTF-8'?>\r\n"
            "<svg width=\"800\" height=\"800\" viewBox=\"0 0 800 800\" "
            "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
            "<CoordinSpec>\r\n<origin x='-0.025126' y='10.025126'/>\r\n</CoordinSpec>\r\n"
            "<g style='stroke:#000000;stroke-width:1;fill:none'>\r\n"
            "<path d='M2 798l0 -796 796 0 0 796 -796 0 z'/>\r\n"
            "</g></svg>");
}

}  // namespace
}  // namespace quillmap
