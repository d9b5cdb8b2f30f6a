// -merge=1 on small files written for it: what the group holds, byte for
// byte, for the ways records meet their style's path.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/ConvertBytes.h"
#include "support/ShapefileBuilder.h"

namespace quillmap {
namespace {

using testing::Part;
using testing::ShapefileBuilder;

Part square(double x, double y) { return {{x, y}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y}, {x, y}}; }

// What the document's group holds, from the line after its start to its end.
std::string groupOf(const std::string& document) {
  const std::size_t open = document.find("<g style=");
  const std::size_t start = document.find('\n', open) + 1;
  return document.substr(start, document.rfind("</g>") - start);
}

std::string converted(const ShapefileBuilder& file, bool merge) {
  const std::vector<std::uint8_t> shp = file.bytes();
  ConversionRequest request = testing::requestFor();
  request.layer().merge = merge;
  MemoryBlockWriter sink;
  std::ostringstream err;
  Diagnostics diagnostics(&err);
  convertShapefile(testing::inputsOf(shp), request, sink, diagnostics);
  return groupOf(sink.bytes);
}

TEST(MergedConversion, RecordsJoinTheirSquaresPathInRecordOrder) {
  struct Case {
    const char* name;
    ShapefileBuilder file;
    const char* merged;
  };
  // Pixels are world units less the box's corner; y goes down.
  const Case cases[] = {
      {"two squares, one path, each ring closed",
       ShapefileBuilder().poly(5, {square(0, 0)}).poly(5, {square(20, 0)}),
       "<path d='M0 10l0 -10 10 0 0 10 -10 0 z\r\nM20 10l0 -10 10 0 0 10 -10 0 z'/>\r\n"},
      // A square 300 pixels along is in a square of the map of its own; the
      // third record goes back to the first path, after the first record.
      {"a path for each square of the map a record starts in",
       ShapefileBuilder().poly(5, {square(0, 0)}).poly(5, {square(300, 0)}).poly(5, {square(20, 0)}),
       "<path d='M0 10l0 -10 10 0 0 10 -10 0 z\r\nM20 10l0 -10 10 0 0 10 -10 0 z'/>\r\n"
       "<path d='M300 10l0 -10 10 0 0 10 -10 0 z'/>\r\n"},
      // Parts of one point draw nothing: alone, a "z" would end the path.
      {"a record of one-point parts adds nothing",
       ShapefileBuilder().poly(5, {{{50, 50}}, {{0, 0}}}).poly(5, {square(0, 0)}),
       "<path d='M0 50l0 -10 10 0 0 10 -10 0 z'/>\r\n"},
      // A file that mixes them: lines do not close and go apart.
      {"lines and polygons in paths of their own",
       ShapefileBuilder().poly(3, {{{0, 0}, {10, 10}}}).poly(5, {square(0, 0)}).poly(3, {{{0, 10}, {10, 0}}}),
       "<path d='M0 10l10 -10 \r\nM0 0l10 10 '/>\r\n<path d='M0 10l0 -10 10 0 0 10 -10 0 z'/>\r\n"},
      {"points stay circles, before the paths",
       ShapefileBuilder().poly(5, {square(0, 0)}).point(5, 5).poly(5, {square(20, 0)}),
       "<circle cx='5' cy='5' r='1'/>\r\n"
       "<path d='M0 10l0 -10 10 0 0 10 -10 0 z\r\nM20 10l0 -10 10 0 0 10 -10 0 z'/>\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(converted(c.file, true), c.merged) << c.name;
    EXPECT_NE(converted(c.file, false), c.merged) << c.name;
  }
}

}  // namespace
}  // namespace quillmap
