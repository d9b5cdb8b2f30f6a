#include "geometry/CoordinateSystem.h"

#include <cctype>

namespace quillmap {

namespace {

constexpr std::size_t kMaxShown = 80;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string printable(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, kMaxShown)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return out;
}

std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

CoordinateSystemHead readCoordinateSystemHead(std::string_view wkt) {
  if (wkt.substr(0, 3) == "\xEF\xBB\xBF") wkt.remove_prefix(3);
  CoordinateSystemHead head;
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
    head.name.clear();
    if (!rest.empty() && rest.front() == '"') {
      std::size_t close = rest.find('"', 1);
      head.name = printable(rest.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    const std::string key = upper(head.keyword);
    if (key == "BOUNDCRS") {  // BOUNDCRS[SOURCECRS[<the CRS>], ...]
      std::size_t source = upper(rest.substr(0, 16)).find("SOURCECRS");
      if (source == std::string::npos) break;
      rest = skipBlanks(rest.substr(source + 9));
      if (rest.empty() || (rest.front() != '[' && rest.front() != '(')) break;
      wkt = rest.substr(1);
      continue;
    }
    if (key == "GEOGCS" || key == "GEOGCRS") {
      head.kind = CoordinateSystemKind::Geographic;
    } else if (key == "PROJCS" || key == "PROJCRS") {
      head.kind = CoordinateSystemKind::Projected;
    }
    return head;
  }
  head.kind = CoordinateSystemKind::Other;
  return head;
}

}  // namespace quillmap
