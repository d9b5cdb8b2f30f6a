// The document's <style> element: one rule per colour class, then the
// user's own stylesheet, which therefore wins where both set a property.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmap {

struct ClassRule {
  std::string token;  // the class token on the elements, e.g. "fill-0"
  std::string color;  // a checked CSS colour
};

// "fill-0" … and "fill-nodata".
std::string fillClassToken(int classIndex);
inline constexpr std::string_view kNoDataToken = "fill-nodata";
inline constexpr std::string_view kNoDataColor = "#cccccc";

// The whole element with its line end, or nothing when there are neither
// rules nor a user stylesheet. `userCss` is the file's bytes as read.
std::string styleElement(std::span<const ClassRule> rules, std::string_view userCss);

}  // namespace quillmap
