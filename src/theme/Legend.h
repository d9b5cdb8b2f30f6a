// The legend of a thematic map: a swatch and a label per class, or sample
// circles for proportional symbols, beside the map so it covers nothing.
// What it shows and where; svg/LegendMarkup.h writes it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap {

// The most rows of swatches a legend shows, the row for those left out included.
inline constexpr std::size_t kMaxLegendRows = 40;

struct LegendSwatch {
  std::string token;  // the class token, so a stylesheet colours the swatch as the map; empty: a row of text only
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
// A row per swatch or title, the swatch left of its label.
inline constexpr int kLegendSwatchWidth = 18;
inline constexpr int kLegendSwatchHeight = 12;
inline constexpr int kLegendRowPitch = 18;
inline constexpr int kLegendLabelOffset = kLegendSwatchWidth + 6;

inline int legendTitleHeight(const LegendContent& content) {
  return content.title.empty() ? 0 : kLegendRowPitch + 2;
}

inline double largestLegendRadius(const LegendContent& content) {
  double largest = 0;
  for (const LegendCircle& circle : content.circles) largest = std::max(largest, circle.radius);
  return largest;
}

// How far the labels of the sample circles reach below the circles' common
// baseline: each label sits level with its circle's top, but a row below
// the one before, so those of small circles can fall below it.
double circleLabelDrop(const LegendContent& content);

// The legend's box to the right of a map of the given size, top-aligned,
// and the document size that holds both: in whole pixels, and it may be
// more than a document holds (then the box is not placed).
struct LegendPlacement {
  LegendBox box;
  double documentWidth = 0;
  double documentHeight = 0;
};
LegendPlacement placeLegend(const LegendContent& content, int mapWidth, int mapHeight);

// Where the legends go. Beside (-legend=1): right of the map, the document
// grows to hold them. Right and Bottom: right of or below the map, which
// is fitted in what they leave of a size asked for. Inside: over the map,
// in one of its corners.
enum class LegendPlace { Beside, Right, Bottom, Inside };

// Legends of several layers, one block under the other in the order given,
// in a column to the right of the map (below it, side by side in a row,
// for Bottom); the empty ones take no room. Inside, the column is in the
// corner given: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
struct LegendColumn {
  std::vector<LegendBox> boxes;  // one per legend, in order; empty when not placed
  double documentWidth = 0;
  double documentHeight = 0;
};
LegendColumn placeLegends(const std::vector<const LegendContent*>& contents, int mapWidth, int mapHeight,
                          LegendPlace place = LegendPlace::Beside, int corner = 0);

// The pixels the legends take beside the map (Beside, Right) or below it
// (Bottom), gaps included: what a size asked for leaves the map. 0 for
// none to show and for Inside.
double legendRoom(const std::vector<const LegendContent*>& contents, LegendPlace place);

// The advance of UTF-8 text in a generic sans-serif face, from Helvetica's
// widths (which Arial and Liberation Sans share), with room for wider
// faces such as DejaVu Sans.
double textWidth(std::string_view text, double fontSize);

}  // namespace quillmap
