// What a thematic map adds to one record's element: a class token, a fill
// or stroke colour from the table, a circle radius. Checked and ready to
// write; empty parts add nothing.
#pragma once

#include <string_view>

namespace quillmap {

struct ElementTheme {
  std::string_view classToken;  // "fill-3", "fill-nodata"
  std::string_view fill;        // a checked CSS colour
  std::string_view stroke;
  // The circle radius; negative keeps the default r='1'.
  double radius = -1;
  // No circle: a proportional symbol without a positive value, when no
  // attribute option asks for an element per record (then it has r='0').
  bool skipCircle = false;
};

}  // namespace quillmap
