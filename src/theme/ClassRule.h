// The colour classes as the elements and the stylesheet name them.
#pragma once

#include <string>
#include <string_view>

namespace quillmap {

struct ClassRule {
  std::string token;  // the class token on the elements, e.g. "fill-0"
  std::string color;  // a checked CSS colour
};

// "fill-0" … and "fill-nodata".
inline constexpr std::string_view kFillClassPrefix = "fill-";
inline std::string fillClassToken(int classIndex) { return std::string(kFillClassPrefix) + std::to_string(classIndex); }
inline constexpr std::string_view kNoDataToken = "fill-nodata";
inline constexpr std::string_view kNoDataColor = "#cccccc";

}  // namespace quillmap
