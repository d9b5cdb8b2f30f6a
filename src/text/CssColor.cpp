/*
 * Decides whether a text is a CSS colour, and gives the RGB value of a colour name.
 * cssColorValue() trims the text and tries the hex form, then the colour functions, then the
 * names; what it returns is a view into the caller's own characters, which have to outlive it. A
 * function goes through three steps: isColorFunction() checks the name and the parentheses,
 * splitArguments() cuts the inside into pieces, and readArgument() classifies each piece by its
 * unit. Numbers are matched as syntax and not converted, so rgb(300,0,0) is accepted.
 */
#include "text/CssColor.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "text/Ascii.h"

namespace quillmap::text {
namespace {

// The value is laid out as 0xRRGGBB: "red" is 0xff0000.
struct NamedColor {
  std::string_view name;
  std::uint32_t rgb;
};

// The named colours of CSS Color Module Level 4, sorted by name.
constexpr std::array<NamedColor, 148> kNamedColors{{
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4}, {"azure", 0xf0ffff}, {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4}, {"black", 0x000000}, {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e}, {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c}, {"cyan", 0x00ffff},
    {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b}, {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc}, {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3}, {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700}, {"goldenrod", 0xdaa520}, {"gray", 0x808080},
    {"green", 0x008000}, {"greenyellow", 0xadff2f}, {"grey", 0x808080},
    {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa}, {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6}, {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a}, {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899}, {"lightslategrey", 0x778899}, {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa}, {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371}, {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5}, {"navajowhite", 0xffdead}, {"navy", 0x000080},
    {"oldlace", 0xfdf5e6}, {"olive", 0x808000}, {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093}, {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f}, {"pink", 0xffc0cb}, {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513}, {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee}, {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f}, {"steelblue", 0x4682b4}, {"tan", 0xd2b48c},
    {"teal", 0x008080}, {"thistle", 0xd8bfd8}, {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
}};

// namedCssColor() searches by halves, so an entry out of order could become impossible to find;
// the build stops instead. This check compares the bytes as they are while the search ignores
// case. The two orders agree because the entries are in lower case, and a new one must be too.
static_assert(std::is_sorted(kNamedColors.begin(), kNamedColors.end(),
                             [](const NamedColor& a, const NamedColor& b) { return a.name < b.name; }));

// CSS white space.
constexpr std::string_view kCssBlanks = " \t\n\r\f";
bool isBlank(char c) { return kCssBlanks.find(c) != std::string_view::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (toLowerAscii(c) >= 'a' && toLowerAscii(c) <= 'f'); }

// One argument of a colour function: a CSS number with an optional unit
// (`%` or an angle). Returns what followed the number, or none.
enum class Unit { None, Percent, Angle, Bad };

// Bad is the default, so an empty `return {}` in readArgument() is a refusal.
struct Argument {
  Unit unit = Unit::Bad;
};

// Steps over sign, digits, fraction and exponent, then matches all that is left as the unit. In
// "-.5e2%" the index passes "-", ".5" and "e2", and "%" gives Percent.
Argument readArgument(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    std::size_t fraction = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++fraction;
    // A point needs a digit after it: ".5" is a number, "5." is not.
    if (fraction == 0) return {};
    digits += fraction;
  }
  if (digits == 0) return {};
  // The e opens an exponent only when a digit, or a sign and a digit, follows. Otherwise it stays
  // for the unit, so "1em" is refused there as an unknown unit.
  if (i + 1 < text.size() && toLowerAscii(text[i]) == 'e' &&
      (isDigit(text[i + 1]) ||
       (i + 2 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') && isDigit(text[i + 2])))) {
    i += 2;
    while (i < text.size() && isDigit(text[i])) ++i;
  }
  std::string_view unit = text.substr(i);
  if (unit.empty()) return {Unit::None};
  if (unit == "%") return {Unit::Percent};
  for (std::string_view angle : {"deg", "rad", "grad", "turn"}) {
    if (equalsIgnoringCase(unit, angle)) return {Unit::Angle};
  }
  return {};
}

// Splits the inside of a colour function into its arguments: three
// separated by commas with an optional fourth, or three separated by
// blanks with an optional `/ alpha`.
bool splitArguments(std::string_view inside, std::string_view (&args)[4], int& count,
                    bool& commas) {
  count = 0;
  // One comma anywhere sets the form for the whole list, so "1,2,3/4" fails at the slash and "1
  // 2,3" at the blank.
  commas = inside.find(',') != std::string_view::npos;
  bool slash = false;
  std::size_t i = 0;
  while (true) {
    while (i < inside.size() && isBlank(inside[i])) ++i;
    if (i == inside.size()) break;
    // Tested before the piece is stored, since a fifth would be written past the end of args.
    if (count == 4) return false;
    std::size_t start = i;
    while (i < inside.size() && !isBlank(inside[i]) && inside[i] != ',' && inside[i] != '/') ++i;
    // A separator stands where an argument should begin, as in "1,,2" or after a second slash.
    if (i == start) return false;
    args[count++] = inside.substr(start, i - start);
    while (i < inside.size() && isBlank(inside[i])) ++i;
    if (i == inside.size()) break;
    if (commas) {
      if (inside[i] != ',') return false;
      ++i;
      while (i < inside.size() && isBlank(inside[i])) ++i;
      // A comma at the end is caught here; the top of the loop would just stop and take "1,2,3,"
      // for three arguments.
      if (i == inside.size()) return false;
    } else if (inside[i] == '/') {
      if (slash || count != 3) return false;
      slash = true;
      ++i;
    }
  }
  // "1 2 3 4" has a fourth value without its slash, and "1 2 3 /" a slash without its value; both
  // get through the loop and are refused here.
  if (count == 4 && !commas && !slash) return false;
  if (count == 3 && slash) return false;
  return count == 3 || count == 4;
}

bool isColorFunction(std::string_view text) {
  std::size_t open = text.find('(');
  // back() is reached only once a parenthesis has been found, so the text is not empty.
  if (open == std::string_view::npos || text.back() != ')') return false;
  std::string_view name = text.substr(0, open);
  // The closing parenthesis lies after the opening one, so the length cannot wrap below zero. For
  // "rgb(1,2,3)", open is 3 and the size 10, which leaves the 5 characters "1,2,3".
  std::string_view inside = text.substr(open + 1, text.size() - open - 2);
  bool rgb = equalsIgnoringCase(name, "rgb") || equalsIgnoringCase(name, "rgba");
  bool hsl = equalsIgnoringCase(name, "hsl") || equalsIgnoringCase(name, "hsla");
  if (!rgb && !hsl) return false;
  std::string_view args[4];
  int count = 0;
  bool commas = false;
  if (!splitArguments(inside, args, count, commas)) return false;
  Unit units[4];
  for (int i = 0; i < count; ++i) {
    units[i] = readArgument(args[i]).unit;
    if (units[i] == Unit::Bad) return false;
  }
  // Alpha is a plain number or a percentage in every form.
  if (count == 4 && units[3] == Unit::Angle) return false;
  if (rgb) {
    for (int i = 0; i < 3; ++i) {
      if (units[i] == Unit::Angle) return false;
    }
    // The comma form takes three numbers or three percentages.
    if (commas && (units[0] != units[1] || units[1] != units[2])) return false;
    return true;
  }
  // The hue is a plain number or an angle.
  if (units[0] == Unit::Percent) return false;
  // Saturation and lightness must be percentages in the comma form, while the blank form also
  // takes plain numbers: hsl(120 50 50) passes, hsl(120,50,50) does not.
  for (int i = 1; i < 3; ++i) {
    if (units[i] == Unit::Angle) return false;
    if (commas && units[i] != Unit::Percent) return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint32_t> namedCssColor(std::string_view name) {
  auto it = std::lower_bound(kNamedColors.begin(), kNamedColors.end(), name,
                             [](const NamedColor& entry, std::string_view key) {
                               // Both sides are folded while comparing, so "Red" finds "red"
                               // without a lowered copy. Blanks are not trimmed here; the caller
                               // has to do it.
                               return std::lexicographical_compare(
                                   entry.name.begin(), entry.name.end(), key.begin(), key.end(),
                                   [](char a, char b) { return toLowerAscii(a) < toLowerAscii(b); });
                             });
  // The search stops at the first entry not below the name, which may be another colour or the
  // end: "re" stops at "rebeccapurple", and this comparison rejects it.
  if (it != kNamedColors.end() && equalsIgnoringCase(name, it->name)) return it->rgb;
  return std::nullopt;
}

std::optional<std::string_view> cssColorValue(std::string_view text) {
  std::string_view value = trimBlanks(text, kCssBlanks);
  if (value.empty()) return std::nullopt;
  if (value.front() == '#') {
    std::size_t digits = value.size() - 1;
    // Three or six digits give a colour, four or eight add alpha. A lone "#" has none and is
    // refused.
    if (digits != 3 && digits != 4 && digits != 6 && digits != 8) return std::nullopt;
    if (!std::all_of(value.begin() + 1, value.end(), isHex)) return std::nullopt;
    return value;
  }
  if (isColorFunction(value)) return value;
  // These two keywords have no fixed RGB entry in the table, so they are valid here although
  // namedCssColor() finds nothing for them.
  if (namedCssColor(value) || equalsIgnoringCase(value, "transparent") ||
      equalsIgnoringCase(value, "currentcolor")) {
    return value;
  }
  return std::nullopt;
}

}  // namespace quillmap::text
