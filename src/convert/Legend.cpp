/*
 * Sizes a legend to the right of the map and writes it as SVG. placeLegend measures the content
 * and gives the document size and the legend's box; legendMarkup then draws from that box's
 * corner. Both go through title, swatches and circles in the same order and with the same row
 * heights, so a change of spacing in one must be made in the other, or the drawing leaves its box.
 */
#include "convert/Legend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/Pixel.h"
#include "text/DecimalText.h"
#include "text/XmlText.h"

namespace quillmap {
namespace {

// Helvetica's advance widths in thousandths of an em, U+0020 to U+007E.
constexpr std::uint16_t kAsciiWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  //  !"#$%&'()*+,-./
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0-9:;<=>?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @A-O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P-Z[\]^_
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // `a-o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p-z{|}~

constexpr int kSwatchWidth = 18;
constexpr int kSwatchHeight = 12;
constexpr int kRowPitch = 18;
constexpr int kLabelOffset = kSwatchWidth + 6;

// A title takes 20 pixels, a row and 2 more, and an absent one takes none.
int titleHeight(const LegendContent& content) { return content.title.empty() ? 0 : kRowPitch + 2; }

double largestRadius(const LegendContent& content) {
  double largest = 0;
  for (const LegendCircle& circle : content.circles) largest = std::max(largest, circle.radius);
  return largest;
}

// For example, 7.256 is rounded to 726 hundredths and written as 7.26.
void appendNumber(std::string& out, double value) {
  // Hundredths of a pixel, rounded exactly, as the map's circles.
  char buffer[kMaxDecimalChars];
  out.append(buffer, writeDecimal(buffer, std::llround(value * 100), 2));
}

// `text` is escaped, but `extra` goes into the tag as it is: it must be finished attribute markup
// with a leading space.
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

// Estimates the width from Helvetica's advances, with 15 percent added because the viewer's
// sans-serif font may be wider. "AB" at size 10 is 1334 thousandths of an em, so 13.34 and then
// about 15.34.
double textWidth(std::string_view text, double fontSize) {
  double units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::uint32_t code = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      // The exact character does not matter here: 0x10000 only selects the wide advance below, as
      // 0x100 selects the middle one for two bytes.
      length = 4;
      code = 0x10000;
    } else if (lead >= 0xE0 && i + 2 < text.size()) {
      length = 3;
      // The bytes E2 80 93 give 0x2013, the en dash. A sequence cut off by the end of the text
      // takes the two-byte branch instead, so nothing is read past the end.
      code = (lead & 0x0Fu) << 12 | (static_cast<std::uint8_t>(text[i + 1]) & 0x3Fu) << 6 |
             (static_cast<std::uint8_t>(text[i + 2]) & 0x3Fu);
    } else if (lead >= 0xC0) {
      length = 2;
      code = 0x100;
    }
    if (code >= 0x20 && code < 0x7F) {
      units += kAsciiWidths[code - 0x20];
    } else if (code == 0x2013 || code == 0x2265) {
      units += 556;
    } else {
      units += code >= 0x2E80 ? 1000 : 600;
    }
    i += length;
  }
  return units / 1000 * fontSize * 1.15;
}

LegendPlacement placeLegend(const LegendContent& content, int mapWidth, int mapHeight) {
  LegendPlacement placement;
  if (content.empty()) {
    placement.documentWidth = mapWidth;
    placement.documentHeight = mapHeight;
    return placement;
  }
  // Whole pixels in doubles: a radius or a map near the largest side must
  // not wrap the sum.
  double width = textWidth(content.title, kLegendFontSize);
  double height = titleHeight(content);
  for (const LegendSwatch& swatch : content.swatches) {
    width = std::max(width, kLabelOffset + textWidth(swatch.label, kLegendFontSize));
    height += kRowPitch;
  }
  if (!content.circles.empty()) {
    const double diameter = 2 * largestRadius(content);
    double labels = 0;
    for (const LegendCircle& circle : content.circles) {
      labels = std::max(labels, textWidth(circle.label, kLegendFontSize));
    }
    // Circle labels start 6 pixels right of the largest circle, so 8 leaves 2 to spare.
    width = std::max({width, diameter + 8 + labels, textWidth(content.circleTitle, kLegendFontSize)});
    if (!content.circleTitle.empty()) height += kRowPitch + 2;
    // Labels can need more height than the circles: three circles with a largest radius of 20 take
    // max(40, 54) + 4 = 58.
    height += std::ceil(std::max(diameter, static_cast<double>(kRowPitch) * static_cast<double>(content.circles.size()))) + 4;
  }
  const double x = static_cast<double>(mapWidth) + kLegendGap;
  width = std::ceil(width);
  placement.documentWidth = x + width + kLegendGap;
  placement.documentHeight = std::max(static_cast<double>(mapHeight), kLegendGap + height + kLegendGap);
  // The box is set only when the document fits, which also keeps the casts to int in range.
  // Otherwise it stays at its default while the document size still shows the excess.
  if (placement.documentWidth <= kLargestSide && placement.documentHeight <= kLargestSide) {
    placement.box = {static_cast<int>(x), kLegendGap, static_cast<int>(width), static_cast<int>(height)};
  }
  return placement;
}

std::string legendMarkup(const LegendContent& content, const LegendBox& box) {
  constexpr std::string_view stroke = "#333333";
  std::string out;
  if (content.empty()) return out;
  out += "<g class='legend' font-family='sans-serif' font-size='";
  out += std::to_string(kLegendFontSize);
  out += "' fill='#000000'>\r\n";
  // y is the top of the current row; text is placed by its baseline, hence the font size added to
  // it.
  double y = box.y;
  if (!content.title.empty()) {
    appendText(out, box.x, y + kLegendFontSize, content.title, " font-weight='bold'");
    y += titleHeight(content);
  }
  for (const LegendSwatch& swatch : content.swatches) {
    out += "<rect x='";
    appendNumber(out, box.x);
    out += "' y='";
    appendNumber(out, y + 1);
    out += "' width='" + std::to_string(kSwatchWidth) + "' height='" + std::to_string(kSwatchHeight) +
           "' class='" + swatch.token + "' stroke='";
    out += stroke;
    out += "' stroke-width='0.5'/>\r\n";
    appendText(out, box.x + kLabelOffset, y + kLegendFontSize, swatch.label);
    y += kRowPitch;
  }
  if (!content.circles.empty()) {
    if (!content.circleTitle.empty()) {
      appendText(out, box.x, y + 2 + kLegendFontSize, content.circleTitle, " font-weight='bold'");
      y += kRowPitch + 2;
    }
    // Nested circles on one baseline, each labelled level with its top.
    const double largest = largestRadius(content);
    // The left edge of the largest circle touches the box's left side.
    const double centerX = box.x + largest;
    // The same height as placeLegend reserves, so the shared baseline stays inside the box.
    const double base = y + std::max(2 * largest, static_cast<double>(kRowPitch) * static_cast<double>(content.circles.size()));
    // Far above any label, so the first one sits at its own circle's top. Later ones are only
    // pushed down: tops at 60 and 62 give labels at 64 and max(66, 78) = 78, which suits circles
    // listed from largest to smallest.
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
      // Leader lines end at one x whatever the circle's radius, so the labels form a column.
      appendNumber(out, centerX + largest + 4);
      out += "' fill='none' stroke='";
      out += stroke;
      out += "' stroke-width='0.5'/>\r\n";
      // Labels of small circles sit close together: keep a row apart.
      const double labelY = std::max(top + 4, lastLabel + kRowPitch - 4);
      appendText(out, centerX + largest + 6, labelY, circle.label);
      lastLabel = labelY;
    }
  }
  out += "</g>\r\n";
  return out;
}

}  // namespace quillmap
