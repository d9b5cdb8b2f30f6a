// A map of several layers through a whole conversion in memory: one view
// for all, each layer's group in order, and the checks that name a layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/ViewSettings.h"
#include "support/ConvertBytes.h"
#include "support/ShapefileBuilder.h"

namespace quillmap {
namespace {

using testing::Part;
using testing::ShapefileBuilder;

Part square(double x, double y, double side) {
  return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
}

struct Layer {
  std::string name;
  std::vector<std::uint8_t> shp;
  ShapeStyle style;
  ThemeOptions theme;
};

testing::Converted convertLayers(const std::vector<Layer>& layers, ViewSettings view = ViewSettings(1, 0, 0),
                                 MapRequest map = {}) {
  ConversionRequest request = testing::requestFor(view);
  ConversionInputs inputs;
  request.layers.clear();
  inputs.layers.clear();
  for (const Layer& layer : layers) {
    LayerRequest& asked = request.layers.emplace_back();
    asked.name = layer.name;
    asked.input.derivePaths(layer.name.empty() ? "in.shp" : layer.name + ".shp");
    asked.style = layer.style;
    asked.theme = layer.theme;
    inputs.layers.push_back(testing::inputsOf(layer.shp).layer());
  }
  request.map = map;
  return testing::convertInputs(inputs, request);
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start + from.size(), end == std::string::npos ? std::string::npos : end - start - from.size());
}

// The view holds every layer, whichever comes first, with the largest margin
// any layer's strokes and circles need; each layer is one group.
TEST(Layers, OneViewHoldsEveryLayerWithTheLargestMargin) {
  const std::vector<std::uint8_t> squares = ShapefileBuilder().poly(5, {square(0, 0, 10)}).bytes();
  const std::vector<std::uint8_t> points = ShapefileBuilder().point(30, 20).point(25, 30).bytes();
  ThemeOptions circles;
  circles.radius = 6;
  const double margin = std::max(pathMargin(1), circleMargin(1, 6));
  for (bool pointsFirst : {false, true}) {
    SCOPED_TRACE(pointsFirst);
    std::vector<Layer> layers{{"squares", squares, {}, {}}, {"points", points, {}, circles}};
    if (pointsFirst) std::swap(layers[0], layers[1]);
    const testing::Converted map = convertLayers(layers);
    ASSERT_TRUE(map.ok) << map.err;
    const std::string side = std::to_string(static_cast<int>(30 + 2 * margin));
    EXPECT_NE(map.document.find("<svg width=\"" + side + "\" height=\"" + side + "\""), std::string::npos)
        << map.document;
    EXPECT_LT(map.document.find("<g id='" + layers[0].name + "'"), map.document.find("<g id='" + layers[1].name + "'"));
    // World (0, 30) is the top left corner of the view, inside the margin.
    const std::string corner = std::to_string(static_cast<int>(margin));
    EXPECT_NE(between(map.document, "<g id='squares'", "</g>").find("<path d='M" + corner + " "), std::string::npos)
        << map.document;
    EXPECT_NE(map.document.find("<circle cx='" + std::to_string(static_cast<int>(margin) + 25) + "' cy='" + corner +
                                "' r='6'/>"),
              std::string::npos)
        << map.document;
  }
}

// Converted alone in the same view, a layer's elements are the very bytes
// it has in the map.
TEST(Layers, EachLayerDrawsAsItWouldAlone) {
  const std::vector<std::uint8_t> a = ShapefileBuilder().poly(5, {square(0, 0, 40), square(50, 50, 20)}).bytes();
  const std::vector<std::uint8_t> b = ShapefileBuilder().poly(3, {{{-10, 5}, {35, 66}, {80, 12}}}).bytes();
  ViewSettings view(0, 300, 0);
  view.margin = 4;
  MapRequest zoom;
  zoom.bbox = Box{-10, 0, 80, 70};
  const testing::Converted map = convertLayers({{"a", a, {}, {}}, {"b", b, {}, {}}}, view, zoom);
  const testing::Converted aloneA = convertLayers({{"", a, {}, {}}}, view, zoom);
  const testing::Converted aloneB = convertLayers({{"", b, {}, {}}}, view, zoom);
  ASSERT_TRUE(map.ok && aloneA.ok && aloneB.ok) << map.err << aloneA.err << aloneB.err;
  const std::string style = "style='stroke:#000000;stroke-width:1;fill:none'>\r\n";
  const std::string drawnA = between(aloneA.document, "<g " + style, "</g>");
  const std::string drawnB = between(aloneB.document, "<g " + style, "</g>");
  ASSERT_NE(drawnA.find("<path"), std::string::npos) << aloneA.document;
  ASSERT_NE(drawnB.find("<path"), std::string::npos) << aloneB.document;
  EXPECT_EQ(between(map.document, "<g id='a' class='layer' inkscape:groupmode='layer' inkscape:label='a' " + style, "</g>"),
            drawnA);
  EXPECT_EQ(between(map.document, "<g id='b' class='layer' inkscape:groupmode='layer' inkscape:label='b' " + style, "</g>"),
            drawnB);
  EXPECT_EQ(between(map.document, "<metadata>", "</metadata>"), between(aloneA.document, "<metadata>", "</metadata>"));
}

// With a projection, a layer that is not in degrees is named; the first
// fault found is the reason.
TEST(Layers, AProjectionNamesTheLayerThatIsNotInDegrees) {
  const std::vector<std::uint8_t> degrees = ShapefileBuilder().point(10, 50).bytes();
  const std::vector<std::uint8_t> metres = ShapefileBuilder().point(500000, 5500000).bytes();
  MapRequest mercator;
  mercator.projection.kind = ProjectionKind::Mercator;
  const testing::Converted map =
      convertLayers({{"towns", degrees, {}, {}}, {"grid", metres, {}, {}}}, ViewSettings(0, 200, 0), mercator);
  EXPECT_FALSE(map.ok);
  EXPECT_EQ(map.error.rfind("layer 'grid': 'grid.shp' has no .prj and its box", 0), 0u) << map.error;
  EXPECT_TRUE(map.document.empty());
}

}  // namespace
}  // namespace quillmap
