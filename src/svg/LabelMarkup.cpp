/*
 * Builds the text of the label groups in one string, with one pass over the placed labels for each
 * group that has a layer. A label finds its group by index and its text through the candidate it
 * was placed from, so groups and candidates must keep the numbering the placement used.
 */
#include "svg/LabelMarkup.h"

#include <charconv>
#include <cmath>

#include "text/XmlText.h"

namespace quillmap {

namespace {

// Hundredths, without trailing zeros: the same text on every build.
void appendNumber(std::string& out, double value) {
  // Infinities and NaN have no form in an SVG number, so they are written as 0.
  if (!std::isfinite(value)) value = 0;
  value = std::round(value * 100) / 100;
  if (value == 0) value = 0;  // no "-0"
  char text[64];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  // Two decimals are there at first, so the trimming stops at the point at the latest: 12.50 gives
  // 12.5, and 100.00 gives 100.
  char* end = result.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  out.append(text, end);
}

void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "='";
  text::appendXmlEscaped(out, value);
  out += '\'';
}

}  // namespace

std::string labelMarkup(std::span<const LabelGroup> groups, std::span<const PlacedLabel> placed) {
  std::string out;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const LabelGroup& group = groups[k];
    // Tested before options is followed, which has to be set wherever a layer is.
    if (group.layer == nullptr) continue;
    const LabelOptions& options = *group.options;
    out += "<g class='labels'";
    appendAttribute(out, "id", group.name.empty() ? std::string("labels") : std::string(group.name) + "-labels");
    appendAttribute(out, "font-family", options.font.empty() ? kDefaultLabelFonts : std::string_view(options.font));
    out += " font-size='";
    appendNumber(out, options.size);
    out += '\'';
    appendAttribute(out, "fill", options.color);
    // The stroke is painted under the fill, so only its outer half shows: size 12 gives a width of
    // 3, and 1.5 around the letters.
    if (!options.halo.empty() && options.halo != "none") {
      appendAttribute(out, "stroke", options.halo);
      out += " stroke-width='";
      appendNumber(out, options.size / 4);
      out += "' stroke-linejoin='round' paint-order='stroke'";
    }
    out += ">\r\n";
    for (const PlacedLabel& label : placed) {
      if (label.layer != k) continue;
      const LabelSpot& spot = label.spot;
      out += "<text x='";
      appendNumber(out, spot.x);
      out += "' y='";
      appendNumber(out, spot.y);
      if (spot.angle != 0) {
        out += "' transform='rotate(";
        appendNumber(out, spot.angle);
        out += ' ';
        appendNumber(out, spot.cx);
        out += ' ';
        appendNumber(out, spot.cy);
        out += ")";
      }
      out += "'>";
      text::appendXmlEscaped(out, group.layer->candidates[label.candidate].text);
      out += "</text>\r\n";
    }
    out += "</g>\r\n";
  }
  return out;
}

}  // namespace quillmap
