/*
 * Turns a written encoding name or a one-byte driver id into a code page number, and such a number
 * into a name. A name is compared with the spellings of one family after another, and the first
 * family that matches decides. Only a name that comes down to a plain number is checked against
 * known(); the ISO parts and the driver ids give their number without that check.
 */
#include "text/CodePages.h"

#include <charconv>

#include "text/Ascii.h"

namespace quillmap::text {

namespace {

using namespace std::string_view_literals;

// A whole decimal number, or none.
std::optional<std::uint32_t> number(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be digits: "1252x" stops before the end, "-1" fails at the sign, and a
  // number above 32 bits is reported as an error.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

// Part 2 gives 28592. Part 12 is refused because ISO-8859 has no such part, and a missing part is
// refused by number().
std::optional<std::uint32_t> isoPart(std::string_view digits) {
  auto part = number(digits);
  if (!part || *part < 1 || *part > 16 || *part == 12) return {};
  return 28590 + *part;
}

bool known(std::uint32_t codePage) {
  return codePage == kUtf8CodePage || isDoubleByte(codePage) || singleBytePage(codePage) != nullptr;
}

// A .cpg file may end in a line break or NUL padding.
std::string_view trimmed(std::string_view text) { return trimBlanks(text, " \t\r\n\0"sv); }

}  // namespace

std::optional<std::uint32_t> codePageFromName(std::string_view name) {
  name = trimmed(name);
  if (equalsIgnoringCase(name, "UTF-8") || equalsIgnoringCase(name, "UTF8") ||
      equalsIgnoringCase(name, "65001")) {
    return kUtf8CodePage;
  }
  // Longer spellings stand before the bare ones: were "8859" tried first, "8859-1" would leave
  // "-1", which is no number. A match returns at once, so a bad part is not read again as a plain
  // code page.
  for (std::string_view prefix : {"ISO-8859-", "ISO_8859-", "ISO8859-", "ISO8859_", "8859-",
                                  "8859_", "ISO8859", "8859"}) {
    if (startsWithIgnoringCase(name, prefix)) return isoPart(name.substr(prefix.size()));
  }
  if (equalsIgnoringCase(name, "LATIN1") || equalsIgnoringCase(name, "L1")) return kLatin1CodePage;
  if (equalsIgnoringCase(name, "SHIFT_JIS") || equalsIgnoringCase(name, "SHIFT-JIS") ||
      equalsIgnoringCase(name, "SJIS")) {
    return 932;
  }
  if (equalsIgnoringCase(name, "GBK") || equalsIgnoringCase(name, "GB2312")) return 936;
  if (equalsIgnoringCase(name, "EUC-KR") || equalsIgnoringCase(name, "UHC")) return 949;
  if (equalsIgnoringCase(name, "BIG5") || equalsIgnoringCase(name, "BIG-5")) return 950;
  if (equalsIgnoringCase(name, "MACINTOSH") || equalsIgnoringCase(name, "MAC")) return 10000;
  // Without a prefix the whole name is the number, so "1252" and "CP1252" end alike. The digits
  // are trimmed again, which lets "CP 1252" through.
  std::string_view digits = name;
  for (std::string_view prefix : {"WINDOWS-", "ANSI ", "CP", "IBM", "OEM "}) {
    if (startsWithIgnoringCase(name, prefix)) {
      digits = name.substr(prefix.size());
      break;
    }
  }
  auto codePage = number(trimmed(digits));
  if (codePage && known(*codePage)) return codePage;
  return {};
}

std::optional<std::uint32_t> codePageFromLanguageDriver(std::uint8_t id) {
  // GDAL's table (ogr/ogrsf_frmts/shape/ogrshapelayer.cpp, ConvertCodePage).
  std::uint32_t codePage = 0;
  switch (id) {
    case 1: case 11: case 13: case 15: case 17: case 21: case 24: case 25: case 27:
      codePage = 437; break;
    case 2: case 10: case 14: case 16: case 18: case 20: case 22: case 26: case 29: case 37:
    case 55:
      codePage = 850; break;
    case 3: case 88: case 89: codePage = 1252; break;
    case 4: codePage = 10000; break;
    case 8: case 23: case 102: codePage = 865; break;
    case 19: case 123: codePage = 932; break;
    case 28: case 108: codePage = 863; break;
    case 31: case 34: case 35: case 64: case 100: case 135: codePage = 852; break;
    case 36: codePage = 860; break;
    case 38: case 101: codePage = 866; break;
    case 77: case 122: codePage = 936; break;
    case 78: case 121: codePage = 949; break;
    case 79: case 120: codePage = 950; break;
    case 80: case 124: codePage = 874; break;
    case 87: codePage = kLatin1CodePage; break;
    case 103: codePage = 861; break;
    case 104: codePage = 895; break;
    case 105: codePage = 620; break;
    case 106: case 134: codePage = 737; break;
    case 107: case 136: codePage = 857; break;
    case 150: codePage = 10007; break;
    case 151: codePage = 10029; break;
    case 200: codePage = 1250; break;
    case 201: codePage = 1251; break;
    case 202: codePage = 1254; break;
    case 203: codePage = 1253; break;
    case 204: codePage = 1257; break;
    default: return {};
  }
  return codePage;
}

std::string codePageName(std::uint32_t codePage) {
  if (codePage == kUtf8CodePage) return "UTF-8";
  // The range is that of isoPart(): 28605 gives "ISO-8859-15". Any other number, known or not,
  // gets the CP form.
  if (codePage > 28590 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
  return "CP" + std::to_string(codePage);
}

}  // namespace quillmap::text
