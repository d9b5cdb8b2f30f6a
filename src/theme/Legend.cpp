/*
 * Estimates text widths, sizes each legend from them and lays the legends out as a column or a row
 * of boxes beside, below or over a map, with the size of the document that holds both. Sizes flow
 * one way: label widths and circle radii give a size per legend, these are summed with gaps
 * between them, and the sums fix the first box's corner. Everything stays in doubles until the
 * document is known to fit 32-bit sides; only then are boxes written as integers.
 */
#include "theme/Legend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

// The document's sides and coordinates are 32-bit numbers.
constexpr double kLargestSide = std::numeric_limits<std::int32_t>::max();

}  // namespace

// Steps through the UTF-8 by lead byte and adds one width per character. Three-byte sequences are
// decoded, since their value decides between widths; two- and four-byte ones get a fixed code that
// lands in the right width class. For example `10` at size 12 is 1112 units, so 1.112 · 12 · 1.15,
// about 15.3 pixels.
double textWidth(std::string_view text, double fontSize) {
  double units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::uint32_t code = lead;
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
      code = 0x10000;
    } else if (lead >= 0xE0 && i + 2 < text.size()) {
      length = 3;
      code = (lead & 0x0Fu) << 12 | (static_cast<std::uint8_t>(text[i + 1]) & 0x3Fu) << 6 |
             (static_cast<std::uint8_t>(text[i + 2]) & 0x3Fu);
    } else if (lead >= 0xC0) {
      // A three-byte lead cut short by the end of the text comes here too and counts as one
      // character; stepping past the end just stops the loop.
      length = 2;
      code = 0x100;
    }
    if (code >= 0x20 && code < 0x7F) {
      units += kAsciiWidths[code - 0x20];
    } else if (code == 0x2013 || code == 0x2265) {
      units += 556;
    } else {
      // A full em from U+2E80 on, where the CJK blocks start; control characters and stray
      // continuation bytes also take the 600.
      units += code >= 0x2E80 ? 1000 : 600;
    }
    i += length;
  }
  return units / 1000 * fontSize * 1.15;
}

// Radii 10, 5 and 2 give a room of max(20, 3 · 18) = 54. The labels then sit at 38, at 52 (pushed
// down from 48) and at 66 (pushed down from 54), so the drop is 66 - 54 = 12. The result depends
// on the order of the circles, because each label is pushed by the one before it.
double circleLabelDrop(const LegendContent& content) {
  const double largest = largestLegendRadius(content);
  const double room = std::max(2 * largest, static_cast<double>(kLegendRowPitch) * static_cast<double>(content.circles.size()));
  // Offsets from the baseline, as LegendMarkup places the labels.
  double last = -1e9;
  for (const LegendCircle& circle : content.circles) {
    last = std::max(room - 2 * circle.radius + 4, last + kLegendRowPitch - 4);
  }
  return content.circles.empty() ? 0 : std::max(0.0, last - room);
}

namespace {

// The room a legend takes, in whole pixels.
struct LegendSize {
  double width = 0;
  double height = 0;
};

// Width is the widest single line, height the sum of the rows. The height stays whole without a
// final rounding, since each part is an integer constant or already rounded up.
LegendSize measureLegend(const LegendContent& content) {
  // Whole pixels in doubles: a radius or a map near the largest side must
  // not wrap the sum.
  double width = textWidth(content.title, kLegendFontSize);
  double height = legendTitleHeight(content);
  for (const LegendSwatch& swatch : content.swatches) {
    width = std::max(width, kLegendLabelOffset + textWidth(swatch.label, kLegendFontSize));
    height += kLegendRowPitch;
  }
  if (!content.circles.empty()) {
    const double diameter = 2 * largestLegendRadius(content);
    double labels = 0;
    for (const LegendCircle& circle : content.circles) {
      labels = std::max(labels, textWidth(circle.label, kLegendFontSize));
    }
    width = std::max({width, diameter + 8 + labels, textWidth(content.circleTitle, kLegendFontSize)});
    if (!content.circleTitle.empty()) height += kLegendRowPitch + 2;
    // The circles' block is as high as the largest circle or one row per label, whichever is more,
    // plus what the labels reach below the baseline. This has to use the same room as
    // circleLabelDrop, or the drop would be measured from another baseline.
    height += std::ceil(std::max(diameter, static_cast<double>(kLegendRowPitch) * static_cast<double>(content.circles.size())) +
                        circleLabelDrop(content)) +
              4;
  }
  return {std::ceil(width), height};
}

}  // namespace

LegendPlacement placeLegend(const LegendContent& content, int mapWidth, int mapHeight) {
  const LegendColumn column = placeLegends({&content}, mapWidth, mapHeight);
  return {column.boxes[0], column.documentWidth, column.documentHeight};
}

namespace {

// The legends' sizes, in order, and those of the column and of the row
// they make; nothing shown when `any` is false.
struct Measured {
  std::vector<LegendSize> sizes;
  double columnWidth = 0, columnHeight = 0;
  double rowWidth = 0, rowHeight = 0;
  bool any = false;
};

// Computes both the column's and the row's totals, so that one pass serves every place. An empty
// legend keeps a zero size at its own index, which keeps `sizes` parallel to `contents`.
Measured measureAll(const std::vector<const LegendContent*>& contents) {
  Measured m;
  m.sizes.resize(contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    if (contents[i]->empty()) continue;
    // The gap goes before a legend only when an earlier one is shown, so empty legends at the
    // start, middle or end leave no extra gap.
    if (m.any) {
      m.columnHeight += kLegendGap;
      m.rowWidth += kLegendGap;
    }
    m.sizes[i] = measureLegend(*contents[i]);
    m.columnWidth = std::max(m.columnWidth, m.sizes[i].width);
    m.columnHeight += m.sizes[i].height;
    m.rowWidth += m.sizes[i].width;
    m.rowHeight = std::max(m.rowHeight, m.sizes[i].height);
    m.any = true;
  }
  return m;
}

}  // namespace

double legendRoom(const std::vector<const LegendContent*>& contents, LegendPlace place) {
  const Measured m = measureAll(contents);
  if (!m.any || place == LegendPlace::Inside) return 0;
  // One gap lies between map and legends and one at the document's outer edge, as placeLegends
  // adds them: a column 100 wide takes 120.
  return (place == LegendPlace::Bottom ? m.rowHeight : m.columnWidth) + 2 * kLegendGap;
}

LegendColumn placeLegends(const std::vector<const LegendContent*>& contents, int mapWidth, int mapHeight,
                          LegendPlace place, int corner) {
  LegendColumn column;
  column.boxes.resize(contents.size());
  column.documentWidth = mapWidth;
  column.documentHeight = mapHeight;
  const Measured m = measureAll(contents);
  if (!m.any) return column;
  const double w = mapWidth, h = mapHeight;
  // The first box's corner, and the step from one box to the next.
  double x = w + kLegendGap, y = kLegendGap;
  bool row = false;
  switch (place) {
    case LegendPlace::Beside:
    case LegendPlace::Right:
      column.documentWidth = x + m.columnWidth + kLegendGap;
      column.documentHeight = std::max(h, y + m.columnHeight + kLegendGap);
      break;
    case LegendPlace::Bottom:
      row = true;
      x = kLegendGap;
      y = h + kLegendGap;
      column.documentWidth = std::max(w, x + m.rowWidth + kLegendGap);
      column.documentHeight = y + m.rowHeight + kLegendGap;
      break;
    case LegendPlace::Inside:
      // Bit 0 of the corner means right and bit 1 bottom. A column wider than the map would start
      // left of it, so it is held at the gap and the document grows instead: on a map 100 wide, a
      // column of 130 starts at 10 and the width becomes 150.
      x = (corner & 1) != 0 ? std::max(double{kLegendGap}, w - kLegendGap - m.columnWidth) : kLegendGap;
      y = (corner & 2) != 0 ? std::max(double{kLegendGap}, h - kLegendGap - m.columnHeight) : kLegendGap;
      column.documentWidth = std::max(w, x + m.columnWidth + kLegendGap);
      column.documentHeight = std::max(h, y + m.columnHeight + kLegendGap);
      break;
  }
  // The boxes stay zero but the oversized document size is returned, so a caller can tell. The
  // casts below depend on this check, since each box lies within the document's sides.
  if (column.documentWidth > kLargestSide || column.documentHeight > kLargestSide) return column;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    if (contents[i]->empty()) continue;
    column.boxes[i] = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(m.sizes[i].width),
                       static_cast<int>(m.sizes[i].height)};
    (row ? x : y) += (row ? m.sizes[i].width : m.sizes[i].height) + kLegendGap;
  }
  return column;
}

}  // namespace quillmap
