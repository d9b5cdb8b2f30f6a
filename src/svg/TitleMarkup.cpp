/*
 * Builds up to two SVG text elements in one string, skipping a line whose text is empty; the
 * caller's text goes through the XML escaper, the numbers do not need it.
 */
#include "svg/TitleMarkup.h"

#include "text/XmlText.h"

namespace quillmap {

std::string titleMarkup(std::string_view title, std::string_view credit, int height) {
  std::string out;
  if (!title.empty()) {
    // Baseline a little below the middle of the band, so that descenders
    // stay inside it.
    out += "<text class='title' x='" + std::to_string(kTitleInset) + "' y='" +
           std::to_string(kTitleBand - 9) + "' font-family='sans-serif' font-size='" +
           std::to_string(kTitleFontSize) + "' font-weight='bold' fill='#000000' stroke='none'>";
    text::appendXmlEscaped(out, title);
    out += "</text>\r\n";
  }
  if (!credit.empty()) {
    // The baseline lies 5 pixels above the bottom edge: a height of 400 gives y='395'.
    out += "<text class='credit' x='" + std::to_string(kTitleInset) + "' y='" + std::to_string(height - 5) +
           "' font-family='sans-serif' font-size='" + std::to_string(kCreditFontSize) +
           "' fill='#555555' stroke='none'>";
    text::appendXmlEscaped(out, credit);
    out += "</text>\r\n";
  }
  return out;
}

}  // namespace quillmap
