// Thematic options through the whole conversion: the markup each record
// gets, the stylesheet's place, the legend, circles sized and ordered.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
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

using Result = testing::Converted;

// Runs a conversion in memory. A null table becomes empty table bytes, and the request names a
// stylesheet only when there is CSS text to go with it.
Result convert(const ShapefileBuilder& shapes, const TableBuilder* table, const ThemeOptions& theme,
               std::string_view css = {}) {
  const std::vector<std::uint8_t> file = shapes.bytes();
  const std::vector<std::uint8_t> dbf = table ? table->bytes() : std::vector<std::uint8_t>{};
  // One world unit a pixel and no margin: the cases' pixels are world units.
  ConversionRequest request = testing::requestFor(testing::unitView());
  request.layer().theme = theme;
  ConversionInputs inputs = testing::inputsOf(file, dbf);
  inputs.stylesheet = css;
  if (!css.empty()) request.document.cssFile = "style.css";
  return testing::convertInputs(inputs, request);
}

// The element lines of the document, in order.
std::vector<std::string> elements(const std::string& document, std::string_view start) {
  // Lines are split at the line feed alone, so each keeps the carriage return of the document's
  // CRLF endings; comparisons of a whole line must include it.
  std::vector<std::string> lines;
  std::istringstream in(document);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(start, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A closed ring, its first point repeated at the end, running up, right and down: clockwise with y
// upwards, as a shapefile's outer rings are.
Part square(double x, double y) { return {{x, y}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y}, {x, y}}; }

TEST(ThematicConversion, AChoroplethPutsEachRecordInItsClass) {
  ShapefileBuilder shapes;
  TableBuilder table;
  table.field("RATE", 'N', 8, 2);
  // The wide gap between 2 and 10 is where two natural classes split, so 1 and 2 fall in class 0
  // and 10, 11 and 12 in class 1. The empty value has no class.
  const char* rates[] = {"1", "2", "", "10", "11", "12"};
  for (int i = 0; i < 6; ++i) {
    shapes.poly(5, {square(i * 20.0, 0)});
    table.row({rates[i]});
  }
  shapes.poly(5, {square(200, 0)});  // a record without a row
  ThemeOptions theme;
  // Lower case on purpose: the field in the table is RATE, and the name must match without regard
  // to case.
  theme.fillBy = "rate";
  theme.breaks = BreakMethod::Natural;
  theme.classes = 2;
  Result r = convert(shapes, &table, theme);
  ASSERT_TRUE(r.ok) << r.err;
  const std::string style =
      "<style type='text/css'><![CDATA[\r\n.fill-0{fill:#ffeda0}\r\n.fill-1{fill:#f03b20}\r\n"
      ".fill-nodata{fill:#cccccc}\r\n]]></style>\r\n<g style='stroke:#000000;stroke-width:1;fill:none'>\r\n";
  // Searching for the end of CoordinSpec joined to the style block proves that the two are
  // adjacent and that the map's group follows at once.
  EXPECT_NE(r.document.find("</CoordinSpec>\r\n" + style), std::string::npos) << r.document;
  std::vector<std::string> paths = elements(r.document, "<path");
  ASSERT_EQ(paths.size(), 7u);
  const char* tokens[] = {"fill-0", "fill-0", "fill-nodata", "fill-1", "fill-1", "fill-1", "fill-nodata"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // With a start position of 0, rfind tests for a prefix: the class must be the first attribute,
    // ahead of the path data.
    EXPECT_EQ(paths[i].rfind(std::string("<path class='") + tokens[i] + "' d='M", 0), 0u) << paths[i];
  }
  EXPECT_EQ(r.document.find("class='legend'"), std::string::npos);
}

TEST(ThematicConversion, CategoriesLegendAndAGrownDocument) {
  ShapefileBuilder shapes;
  TableBuilder table;
  table.field("USE", 'C', 10);
  // Water occurs twice and so comes first, as class 0, ahead of forest and urban with one record
  // each.
  for (const char* use : {"water", "forest", "water", "urban"}) table.row({use});
  for (int i = 0; i < 4; ++i) shapes.poly(5, {square(i * 20.0, 0)});
  ThemeOptions theme;
  theme.fillBy = "USE";
  theme.legend = true;
  theme.palette = findPalette("Dark2");
  // The reversal runs over the three colours in use: class 0 takes the third, #7570b3, and class 2
  // the first, #1b9e77.
  theme.reverse = true;
  // The same shapes without a theme give the width that the legend's growth is measured against.
  Result plain = convert(shapes, nullptr, {});
  Result r = convert(shapes, &table, theme);
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_NE(r.document.find(".fill-0{fill:#7570b3}\r\n.fill-1{fill:#d95f02}\r\n.fill-2{fill:#1b9e77}\r\n"),
            std::string::npos);
  std::vector<std::string> paths = elements(r.document, "<path");
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[2].substr(0, 20), "<path class='fill-0'");
  EXPECT_EQ(paths[3].substr(0, 20), "<path class='fill-2'");
  // The legend follows the map's group, in the document's grown width.
  const std::size_t legend = r.document.find("</g>\r\n<g class='legend'");
  ASSERT_NE(legend, std::string::npos);
  EXPECT_NE(r.document.find(">water</text>", legend), std::string::npos);
  // Both searches find the first occurrence, so this compares the order of the legend's entries,
  // which is that of the classes.
  EXPECT_LT(r.document.find(">water</text>"), r.document.find(">forest</text>"));
  EXPECT_EQ(r.document.substr(r.document.size() - 12), "</g>\r\n</svg>");
  // Adding 7 steps over the name, the equals sign and the opening quote; stoul then stops at the
  // closing quote.
  const std::size_t plainWidth = std::stoul(plain.document.substr(plain.document.find("width=\"") + 7));
  const std::size_t width = std::stoul(r.document.substr(r.document.find("width=\"") + 7));
  EXPECT_GT(width, plainWidth + 50);
}

// The legend widens the document: a map that fits with it up to the
// largest side is drawn, one a pixel wider fails with the whole size.
TEST(ThematicConversion, ALegendWidensTheDocumentUpToTheLargestSide) {
  TableBuilder table;
  table.field("USE", 'C', 10);
  for (const char* use : {"water", "forest"}) table.row({use});
  ThemeOptions theme;
  theme.fillBy = "USE";
  theme.legend = true;
  auto withWidth = [&](double mapWidth) {
    ShapefileBuilder shapes;
    // The box is set apart from the shapes, so the map can be made almost 2^31 pixels wide while
    // it holds just two small squares.
    shapes.box(0, 0, mapWidth, 10);
    shapes.poly(5, {square(0, 0)}).poly(5, {square(20, 0)});
    return convert(shapes, &table, theme);
  };
  auto attribute = [](const std::string& document, const char* name) {
    // Takes the first attribute of that name in the document. The 2 covers the equals sign and the
    // quote, and long long holds sizes past the 32-bit limit.
    return std::stoll(document.substr(document.find(std::string(name) + "=\"") + std::strlen(name) + 2));
  };
  const Result small = withWidth(100);
  ASSERT_TRUE(small.ok) << small.err;
  // At one pixel a world unit the map takes 100, and the rest is the legend's share. It is
  // measured, not written down, so the limits below follow the legend's layout.
  const long long legend = attribute(small.document, "width") - 100;
  const long long height = attribute(small.document, "height");
  ASSERT_GT(legend, 50);

  // Map and legend add up to exactly 2147483647. Were the legend 120 wide, a map of 2147483527
  // would fit and one of 2147483528 would not.
  const Result largest = withWidth(static_cast<double>(2147483647 - legend));
  ASSERT_TRUE(largest.ok) << largest.err;
  EXPECT_EQ(attribute(largest.document, "width"), 2147483647);
  EXPECT_NE(largest.document.find("<g class='legend'"), std::string::npos);

  const Result beyond = withWidth(static_cast<double>(2147483648 - legend));
  EXPECT_FALSE(beyond.ok);
  EXPECT_EQ(beyond.document, "");
  // The whole error text is compared, so nothing else may be reported. The height comes from the
  // small document, because the three maps differ only in width.
  EXPECT_EQ(beyond.err, "quillmap: the document would be 2147483648 x " + std::to_string(height) +
                            " pixels, more than a document can hold (a side is 2147483647 at most)\n");
}

// The area of a circle follows the value, so the radius follows its square root: with 400 as the
// largest at 10, 100 gets 10 * sqrt(100 / 400) = 5 and 25 gets 2.5. Later SVG elements paint over
// earlier ones, so writing the largest first keeps the small circles visible.
TEST(ThematicConversion, ProportionalCirclesLargestFirst) {
  ShapefileBuilder shapes;
  TableBuilder table;
  table.field("POP", 'N', 10);
  const char* pops[] = {"100", "400", "0", "", "25", "-5"};
  for (int i = 0; i < 6; ++i) {
    shapes.point(i * 10.0, i * 5.0);
    table.row({pops[i]});
  }
  ThemeOptions theme;
  theme.radiusField = "POP";
  theme.radiusMax = 10;
  Result r = convert(shapes, &table, theme);
  ASSERT_TRUE(r.ok) << r.err;
  std::vector<std::string> circles = elements(r.document, "<circle");
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_NE(circles[0].find("r='10'"), std::string::npos);   // 400
  EXPECT_NE(circles[1].find("r='5'"), std::string::npos);    // 100
  EXPECT_NE(circles[2].find("r='2.5'"), std::string::npos);  // 25
  // Only the second record lies at x = 10, which ties the first circle drawn to the value 400 and
  // shows that the order is not that of the file.
  EXPECT_NE(circles[0].find("cx='10'"), std::string::npos);
  // Record numbers in messages count from 1. The zero, the empty value and -5 draw no circle but
  // are reported together.
  EXPECT_NE(r.err.find("3 records have a zero, negative or missing value (records 3, 4, 6)"), std::string::npos)
      << r.err;
}

TEST(ThematicConversion, ColoursFromFieldsAndWhatLinesTake) {
  TableBuilder table;
  table.field("COLOR", 'C', 40);
  // The second value would close the attribute and add another if it were copied as it stands. It
  // is dropped and reported, while the empty value is dropped without a report.
  for (const char* c : {"#ff0000", "red' onload='x", "rgb(0, 128, 0)", ""}) table.row({c});
  ShapefileBuilder polygons, lines;
  for (int i = 0; i < 4; ++i) {
    polygons.poly(5, {square(i * 20.0, 0)});
    lines.poly(3, {{{i * 20.0, 0}, {i * 20.0 + 10, 10}}});
  }
  ThemeOptions theme;
  theme.fillField = "color";
  theme.strokeField = "color";
  Result r = convert(polygons, &table, theme);
  ASSERT_TRUE(r.ok) << r.err;
  std::vector<std::string> paths = elements(r.document, "<path");
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0].substr(0, 45), "<path fill='#ff0000' stroke='#ff0000' d='M0 1");
  // A record whose colour is dropped is still drawn: its path has neither attribute and falls back
  // on the style of the group around it.
  EXPECT_EQ(paths[1].substr(0, 9), "<path d='");
  EXPECT_EQ(paths[2].substr(0, 57), "<path fill='rgb(0, 128, 0)' stroke='rgb(0, 128, 0)' d='M4");
  EXPECT_EQ(paths[3].substr(0, 9), "<path d='");
  EXPECT_NE(r.err.find("-fillfield=color: 1 value is not a colour (record 2)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("-strokefield=color: 1 value is not a colour (record 2)"), std::string::npos);

  // The same options on lines give a stroke only. The fill option is answered with a message and
  // does not fail the conversion.
  Result l = convert(lines, &table, theme);
  ASSERT_TRUE(l.ok) << l.err;
  paths = elements(l.document, "<path");
  EXPECT_EQ(paths[0].substr(0, 28), "<path stroke='#ff0000' d='M0");
  EXPECT_NE(l.err.find("-fillfield: lines are not filled"), std::string::npos);
}

TEST(ThematicConversion, TheUsersStylesheetComesAfterTheRules) {
  ShapefileBuilder shapes;
  shapes.point(0, 0).point(10, 10);
  ThemeOptions theme;
  theme.radius = 3.5;
  // The "]]>" in the stylesheet would end the CDATA section early. It is split over two sections,
  // the first ending after "]]" and the next starting with ">", so a parser joins them to the text
  // typed. The lone line feed comes out as CRLF.
  Result r = convert(shapes, nullptr, theme, "circle{fill:red}\n]]>");
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_NE(r.document.find("</CoordinSpec>\r\n<style type='text/css'><![CDATA[\r\ncircle{fill:red}\r\n"
                            "]]]]><![CDATA[>\r\n]]></style>\r\n<g "),
            std::string::npos)
      << r.document;
  // The radius is written on the circle itself and adds no rule to the style above. World y runs
  // upwards and pixels downwards, so the point at y = 0 of a map 10 high lands at cy = 10.
  EXPECT_EQ(elements(r.document, "<circle")[0], "<circle cx='0' cy='10' r='3.5'/>\r");
}

TEST(ThematicConversion, OptionsThatCannotBeMetFail) {
  ShapefileBuilder shapes;
  shapes.poly(5, {square(0, 0)});
  TableBuilder table;
  table.field("RATE", 'N', 8).field("NAME", 'C', 8).row({"1", "a"});
  struct Case {
    ThemeOptions theme;
    const char* error;
  };
  auto by = [](const char* field) {
    ThemeOptions t;
    t.fillBy = field;
    return t;
  };
  // Both start from a field that exists, so the one option changed afterwards is all that can be
  // wrong.
  ThemeOptions badClasses = by("RATE"), badRadius = by("RATE");
  badClasses.classes = 13;
  badRadius.radius = -1;
  ThemeOptions radiusText;
  radiusText.radiusField = "NAME";
  // A name unlike any field gets the list of fields; one a letter away from a field gets that
  // field as a suggestion.
  const Case cases[] = {
      {by("NOPE"), "-fillby: the table has no field \"NOPE\"; its fields are RATE, NAME"},
      {by("RATES"), "-fillby: the table has no field \"RATES\"; did you mean \"RATE\"?"},
      {badClasses, "-classes must be a whole number from 2 to 12"},
      {badRadius, "-radius must be a number of pixels, 0 or more"},
  };
  for (const Case& c : cases) {
    Result r = convert(shapes, &table, c.theme);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // Kept out of the cases above because it needs a point, not the square, as its shape. NAME is a
  // character field and so cannot give a radius.
  Result points = convert(ShapefileBuilder().point(1, 1), &table, radiusText);
  EXPECT_FALSE(points.ok);
  EXPECT_NE(points.err.find("-radiusfield=NAME: not a number field"), std::string::npos) << points.err;
  // A valid field name does not help when there is no table to look it up in: the conversion fails
  // and does not draw the map unthemed.
  Result noTable = convert(shapes, nullptr, by("RATE"));
  EXPECT_FALSE(noTable.ok);
  EXPECT_NE(noTable.err.find("need the attribute table"), std::string::npos);
}

}  // namespace
}  // namespace quillmap
