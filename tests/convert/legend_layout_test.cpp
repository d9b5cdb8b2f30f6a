// A legend inside the map goes to its emptiest corner, whatever the shapes
// drawn there: polygons by their area, points where they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ConvertBytes.h"
#include "support/ShapefileBuilder.h"
#include "support/TableBuilder.h"

namespace quillmap {
namespace {

using testing::Part;
using testing::ShapefileBuilder;
using testing::TableBuilder;

Part rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

// The legend's first swatch, x and y.
std::pair<int, int> swatchAt(const std::string& document) {
  const std::size_t legend = document.find("<g class='legend'");
  const std::size_t rect = document.find("<rect x='", document.find("fill-opacity", legend));
  if (legend == std::string::npos || rect == std::string::npos) return {-1, -1};
  const int x = std::stoi(document.substr(rect + 9));
  const int y = std::stoi(document.substr(document.find("y='", rect) + 3));
  return {x, y};
}

// A 400 x 400 map, y up: `fill` draws in three quadrants and leaves the
// one of corner `empty` (0 top left, 1 top right, 2 bottom left, 3 bottom
// right, as the document's y grows down).
struct Case {
  const char* name;
  std::int32_t type;
};

TEST(LegendLayout, InsideGoesToTheEmptiestCorner) {
  const Case cases[] = {{"polygons", 5}, {"points", 8}};
  for (const Case& c : cases) {
    for (int empty = 0; empty < 4; ++empty) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(empty));
      ShapefileBuilder shapes;
      shapes.box(0, 0, 400, 400);
      TableBuilder table;
      table.field("USE", 'C', 10);
      for (int q = 0; q < 4; ++q) {
        if (q == empty) continue;
        const double x = (q & 1) != 0 ? 200 : 0;
        const double y = (q & 2) != 0 ? 0 : 200;  // the bottom of the document is the world's south
        if (c.type == 5) {
          shapes.poly(5, {rectangle(x, y, x + 200, y + 200)});
        } else {
          // Points every 10 units over the quadrant.
          std::vector<Point> points;
          for (double dx = 5; dx < 200; dx += 10) {
            for (double dy = 5; dy < 200; dy += 10) points.push_back({x + dx, y + dy});
          }
          shapes.multiPoint(points);
        }
        table.row({q % 2 == 0 ? "water" : "forest"});
      }
      ConversionRequest request = testing::requestFor(testing::unitView());
      request.layer().theme.fillBy = "USE";
      request.layer().theme.legend = true;
      request.layer().theme.legendPlace = LegendPlace::Inside;
      const std::vector<std::uint8_t> file = shapes.bytes();
      const std::vector<std::uint8_t> dbf = table.bytes();
      const testing::Converted r = testing::convertInputs(testing::inputsOf(file, dbf), request);
      ASSERT_TRUE(r.ok) << r.err;
      EXPECT_NE(r.document.find("<svg width=\"400\" height=\"400\""), std::string::npos);
      const auto [x, y] = swatchAt(r.document);
      EXPECT_EQ(x < 200 ? 0 : 1, empty & 1) << x;
      EXPECT_EQ(y < 200 ? 0 : 2, empty & 2) << y;
    }
  }
}

}  // namespace
}  // namespace quillmap
