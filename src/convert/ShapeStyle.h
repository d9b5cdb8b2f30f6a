// The drawing style of every shape: the text of the style attribute of the
// group that holds them.
#pragma once

#include <string>

namespace quillmap {

struct ShapeStyle {
  double strokeWidth = 1.0;
  std::string strokeColor = "#000000";
  std::string fillColor = "none";

  // "stroke:C;stroke-width:W;fill:F", the colours (UTF-8) as wide text,
  // escaped for an XML attribute.
  std::u16string styleText() const;
};

}  // namespace quillmap
