// The drawing style of every shape: the text of the style attribute of the
// group that holds them.
#pragma once

#include <string>

namespace quillmap {

struct ShapeStyle {
  double strokeWidth = 1.0;
  std::string strokeColor = "#000000";
  std::string fillColor = "none";

  // "stroke:C;stroke-width:W;fill:F", with the colours widened byte by byte
  // and escaped for an XML attribute.
  std::u16string styleText() const;
};

// Appends narrow text widened byte by byte, with the characters that could
// end the attribute or start markup written as character references, and
// the control characters XML cannot carry replaced by U+FFFD.
void appendAttributeText(std::u16string& out, const std::string& text);

}  // namespace quillmap
