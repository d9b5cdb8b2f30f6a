/*
 * Classifies a coordinate system from its well-known text by scanning only as far as needed,
 * without building a tree. One loop takes the opening keyword and name, steps through BOUNDCRS
 * wrappers, and hands the inside of a geographic system to a bracket-counting scan for its unit
 * and prime meridian. A term that does not read leaves its number at the default. A separate test
 * tells a definition from a file name by its punctuation.
 */
#include "geometry/CoordinateSystem.h"

#include <cctype>
#include <cstdlib>

#include "text/Ascii.h"

namespace quillmap {

namespace {

constexpr std::size_t kMaxShown = 80;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = text::toUpperAscii(c);
  return out;
}

// The cut comes before the escaping, so the result can be longer than kMaxShown: 80 bytes that
// each become \xHH give 320 characters.
std::string printable(std::string_view text) { return text::escapedBytes(text.substr(0, kMaxShown)); }

std::string_view skipBlanks(std::string_view text) {
  // Without the cast, a byte above 0x7F could reach isspace as a negative value, which is
  // undefined.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  return text;
}

std::size_t identifierLength(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[length])) || text[length] == '_')) {
    ++length;
  }
  return length;
}

// KEYWORD["name", number ...: the name and the number after the bracket.
void readNameAndNumber(std::string_view body, std::string& name, double& number) {
  body = skipBlanks(body);
  if (body.empty() || body.front() != '"') return;
  const std::size_t close = body.find('"', 1);
  if (close == std::string_view::npos) return;
  name = printable(body.substr(1, close - 1));
  body = skipBlanks(body.substr(close + 1));
  if (body.empty() || body.front() != ',') return;
  // strtod needs a terminated string, which a view is not, so a short copy is made. It stops by
  // itself at the closing bracket; where no digits read, `number` keeps its value although the
  // name is already set.
  const std::string digits(skipBlanks(body.substr(1)).substr(0, 40));
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  if (end != digits.c_str()) number = value;
}

// The UNIT, ANGLEUNIT and PRIMEM directly inside the system's brackets;
// `body` starts after its opening bracket.
void readGeographicTerms(std::string_view body, CoordinateSystemHead& head) {
  // Depth 0 is the system's own level, so a UNIT nested in another term is passed over. The
  // system's closing bracket brings the depth to -1 and ends the scan.
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < body.size() && depth >= 0; ++i) {
    const char c = body[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '[' || c == '(') {
      ++depth;
    } else if (c == ']' || c == ')') {
      --depth;
    } else if (depth == 0 && std::isalpha(static_cast<unsigned char>(c)) &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(body[i - 1])))) {
      const std::size_t length = identifierLength(body.substr(i));
      const std::string key = upper(body.substr(i, length));
      std::string_view after = skipBlanks(body.substr(i + length));
      if (!after.empty() && (after.front() == '[' || after.front() == '(')) {
        if (key == "UNIT" || key == "ANGLEUNIT") {
          readNameAndNumber(after.substr(1), head.unitName, head.radiansPerUnit);
        } else if (key == "PRIMEM") {
          readNameAndNumber(after.substr(1), head.primeMeridianName, head.primeMeridian);
        }
      }
      // Leaves i on the word's last letter, so the next step meets the bracket and counts it.
      i += length - 1;
    }
  }
}

}  // namespace

CoordinateSystemHead readCoordinateSystemHead(std::string_view wkt) {
  // The mark goes first, since skipBlanks would stop at it and no keyword would be found.
  if (wkt.substr(0, 3) == "\xEF\xBB\xBF") wkt.remove_prefix(3);
  CoordinateSystemHead head;
  // Each BOUNDCRS uses up one pass, so nesting is bounded; a fourth one ends as Other.
  for (int depth = 0; depth < 4; ++depth) {
    wkt = skipBlanks(wkt);
    std::size_t length = 0;
    while (length < wkt.size() && (std::isalnum(static_cast<unsigned char>(wkt[length])) ||
                                   wkt[length] == '_')) {
      ++length;
    }
    head.keyword = printable(wkt.substr(0, length));
    std::string_view rest = skipBlanks(wkt.substr(length));
    if (length == 0 || rest.empty() || (rest.front() != '[' && rest.front() != '(')) {
      head.kind = CoordinateSystemKind::Other;
      if (head.keyword.empty()) head.keyword = printable(wkt.substr(0, 16));
      return head;
    }
    rest = skipBlanks(rest.substr(1));
    // A wrapper's name must not remain when the system inside has none.
    head.name.clear();
    if (!rest.empty() && rest.front() == '"') {
      std::size_t close = rest.find('"', 1);
      head.name = printable(rest.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    const std::string key = upper(head.keyword);
    if (key == "BOUNDCRS") {  // BOUNDCRS[SOURCECRS[<the CRS>], ...]
      std::size_t source = upper(rest.substr(0, 16)).find("SOURCECRS");
      if (source == std::string::npos) break;
      // 9 is the length of SOURCECRS. For BOUNDCRS[SOURCECRS[GEOGCRS[... the next pass starts at
      // GEOGCRS.
      rest = skipBlanks(rest.substr(source + 9));
      if (rest.empty() || (rest.front() != '[' && rest.front() != '(')) break;
      wkt = rest.substr(1);
      continue;
    }
    if (key == "GEOGCS" || key == "GEOGCRS") {
      head.kind = CoordinateSystemKind::Geographic;
      readGeographicTerms(rest, head);
    } else if (key == "PROJCS" || key == "PROJCRS") {
      head.kind = CoordinateSystemKind::Projected;
    }
    return head;
  }
  head.kind = CoordinateSystemKind::Other;
  return head;
}

bool isSystemDefinition(std::string_view text) {
  text = text::trimBlanks(text, " \t\r\n");
  if (text.empty()) return false;
  if (text.front() == '+' || text.front() == '{') return true;
  // AUTH:CODE, urn:ogc:def:crs:...
  const std::size_t colon = text.find(':');
  // A colon at index 1 is taken for a drive letter, as in C:roads.prj; EPSG:32617 has its colon at
  // 4. WKT with a slash in a name fails here and is caught by the keyword test below.
  if (colon != std::string_view::npos && colon > 1 && text.find_first_of("/\\") == std::string_view::npos) {
    return true;
  }
  // KEYWORD[ of WKT.
  std::size_t length = 0;
  while (length < text.size() && (std::isalnum(static_cast<unsigned char>(text[length])) || text[length] == '_')) {
    ++length;
  }
  const std::string_view rest = text::trimBlanks(text.substr(length), " \t\r\n");
  return length > 0 && !rest.empty() && (rest.front() == '[' || rest.front() == '(');
}

std::string noProjReason(const std::string& needs) { return "this build has no PROJ: " + needs; }

}  // namespace quillmap
