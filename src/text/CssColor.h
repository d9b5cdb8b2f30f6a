// CSS colour values as a user gives them (from a field, an option or a
// palette list), checked before they reach an attribute or a stylesheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmap::text {

// The value without its surrounding blanks when it is one CSS colour:
// #rgb, #rgba, #rrggbb, #rrggbbaa, rgb()/rgba() and hsl()/hsla() in the
// comma and the space forms, a named colour, `transparent` or
// `currentColor` (letter case ignored). Otherwise none. A value this
// accepts holds only letters, digits, blanks and `#(),./%+-`, so it is
// safe in a quoted attribute and in a style rule.
std::optional<std::string_view> cssColorValue(std::string_view text);

// The sRGB value of a named colour (lower or mixed case), as 0xRRGGBB.
std::optional<std::uint32_t> namedCssColor(std::string_view name);

}  // namespace quillmap::text
