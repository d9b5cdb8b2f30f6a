// The legend of a thematic map: a swatch and a label per class, or sample
// circles for proportional symbols, beside the map so it covers nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmap {

struct LegendSwatch {
  std::string token;  // the class token, so a stylesheet colours the swatch as the map
  std::string label;  // UTF-8, escaped when written
};

struct LegendCircle {
  double radius;
  std::string label;
};

struct LegendContent {
  std::string title;
  std::vector<LegendSwatch> swatches;
  std::vector<LegendCircle> circles;
  std::string circleTitle;  // above the circles, when both kinds are shown
  bool empty() const { return swatches.empty() && circles.empty(); }
};

struct LegendBox {
  int x = 0, y = 0, width = 0, height = 0;
};

inline constexpr int kLegendFontSize = 12;
inline constexpr int kLegendGap = 10;

// The legend's box to the right of a map of the given size, top-aligned,
// and the document size that holds both: in whole pixels, and it may be
// more than a document holds (then the box is not placed).
struct LegendPlacement {
  LegendBox box;
  double documentWidth = 0;
  double documentHeight = 0;
};
LegendPlacement placeLegend(const LegendContent& content, int mapWidth, int mapHeight);

// The legend group with its line ends. Outlines are a dark grey of their
// own: the map's stroke may be white or not a colour at all.
std::string legendMarkup(const LegendContent& content, const LegendBox& box);

// The advance of UTF-8 text in a generic sans-serif face, from Helvetica's
// widths (which Arial and Liberation Sans share), with room for wider
// faces such as DejaVu Sans.
double textWidth(std::string_view text, double fontSize);

}  // namespace quillmap
