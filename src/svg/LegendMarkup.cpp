/*
 * Writes the legend from top to bottom, with y as the upper edge of the next row: the title, the
 * swatch rows, then circles nested on a common baseline. The row heights and the box come from
 * theme/Legend.h, so a change to the spacing here has to be matched there.
 */
#include "svg/LegendMarkup.h"

#include <algorithm>
#include <cmath>

#include "text/DecimalText.h"
#include "text/XmlText.h"

namespace quillmap {
namespace {

void appendNumber(std::string& out, double value) {
  // Hundredths of a pixel, rounded exactly, as the map's circles.
  char buffer[kMaxDecimalChars];
  out.append(buffer, writeDecimal(buffer, std::llround(value * 100), 2));
}

// y is the baseline, so callers add the font size to a row's upper edge. extra is written
// unescaped and brings its own leading blank.
void appendText(std::string& out, double x, double y, std::string_view text, std::string_view extra = {}) {
  out += "<text x='";
  appendNumber(out, x);
  out += "' y='";
  appendNumber(out, y);
  out += '\'';
  out += extra;
  out += '>';
  text::appendXmlEscaped(out, text);
  out += "</text>\r\n";
}

}  // namespace

std::string legendMarkup(const LegendContent& content, const LegendBox& box, bool inLayer, bool backed) {
  constexpr std::string_view stroke = "#333333";
  std::string out;
  if (content.empty()) return out;
  out += "<g class='legend' font-family='sans-serif' font-size='";
  out += std::to_string(kLegendFontSize);
  out += inLayer ? "' fill='#000000' stroke='none'>\r\n" : "' fill='#000000'>\r\n";
  if (backed) {
    constexpr int pad = 4;
    // Grown by pad on each side: a box at x 10 and 100 wide gives a rectangle at 6, 108 wide.
    out += "<rect x='" + std::to_string(box.x - pad) + "' y='" + std::to_string(box.y - pad) + "' width='" +
           std::to_string(box.width + 2 * pad) + "' height='" + std::to_string(box.height + 2 * pad) +
           "' fill='#ffffff' fill-opacity='0.8' stroke='none'/>\r\n";
  }
  double y = box.y;
  if (!content.title.empty()) {
    appendText(out, box.x, y + kLegendFontSize, content.title, " font-weight='bold'");
    y += legendTitleHeight(content);
  }
  for (const LegendSwatch& swatch : content.swatches) {
    // A row without a class gets no rectangle, but its label still lines up with the others.
    if (swatch.token.empty()) {
      appendText(out, box.x + kLegendLabelOffset, y + kLegendFontSize, swatch.label);
      y += kLegendRowPitch;
      continue;
    }
    // No fill is given here: the colour has to come from the style of the class, or the group's
    // black shows.
    out += "<rect x='";
    appendNumber(out, box.x);
    out += "' y='";
    appendNumber(out, y + 1);
    out += "' width='" + std::to_string(kLegendSwatchWidth) + "' height='" + std::to_string(kLegendSwatchHeight) +
           "' class='" + swatch.token + "' stroke='";
    out += stroke;
    out += "' stroke-width='0.5'/>\r\n";
    appendText(out, box.x + kLegendLabelOffset, y + kLegendFontSize, swatch.label);
    y += kLegendRowPitch;
  }
  if (!content.circles.empty()) {
    if (!content.circleTitle.empty()) {
      appendText(out, box.x, y + 2 + kLegendFontSize, content.circleTitle, " font-weight='bold'");
      y += kLegendRowPitch + 2;
    }
    // Nested circles on one baseline, each labelled level with its top.
    const double largest = largestLegendRadius(content);
    const double centerX = box.x + largest;
    // As high as the largest circle or one row for each circle, whichever is more, so that many
    // small circles leave room for their labels.
    const double base = y + std::max(2 * largest, static_cast<double>(kLegendRowPitch) * static_cast<double>(content.circles.size()));
    // Far above the page, so that the first label takes its own place.
    double lastLabel = -1e9;
    for (const LegendCircle& circle : content.circles) {
      const double top = base - 2 * circle.radius;
      out += "<circle cx='";
      appendNumber(out, centerX);
      out += "' cy='";
      appendNumber(out, base - circle.radius);
      out += "' r='";
      appendNumber(out, circle.radius);
      out += "' fill='none' stroke='";
      out += stroke;
      out += "'/>\r\n";
      out += "<path d='M";
      appendNumber(out, centerX);
      out += ' ';
      appendNumber(out, top);
      out += "H";
      // With the centre at 30 and a largest radius of 20, each line ends at 54 and its label
      // starts at 56.
      appendNumber(out, centerX + largest + 4);
      out += "' fill='none' stroke='";
      out += stroke;
      out += "' stroke-width='0.5'/>\r\n";
      // Labels of small circles sit close together: keep a row apart.
      const double labelY = std::max(top + 4, lastLabel + kLegendRowPitch - 4);
      appendText(out, centerX + largest + 6, labelY, circle.label);
      lastLabel = labelY;
    }
  }
  out += "</g>\r\n";
  return out;
}

}  // namespace quillmap
