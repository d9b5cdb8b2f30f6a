// What a layer's labels are asked to be, as the command line gave them.
#pragma once

#include <string>

namespace quillmap {

struct LabelOptions {
  // The field whose normalised text labels each record; empty for none.
  std::string field;
  double size = 12;  // pixels
  std::string color = "#222";
  // A stroke behind the text; "none" for none.
  std::string halo = "#ffffff";
  // Empty for the default list, which names the measured font first.
  std::string font;
  // A number field: larger values are placed first.
  std::string priorityField;
  // A polygon's label may overflow its polygon.
  bool overflow = false;

  bool wanted() const { return !field.empty(); }
};

}  // namespace quillmap
