#include "support/DocumentGrammar.h"

#include <optional>

namespace quillmap::testing {

namespace {

bool isInteger(const std::string& s) {
  std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// Cuts `text` at `pos` up to `end`, returns the piece and moves past `end`.
std::optional<std::string> until(const std::string& text, std::size_t& pos, const std::string& end) {
  std::size_t at = text.find(end, pos);
  if (at == std::string::npos) return std::nullopt;
  std::string piece = text.substr(pos, at - pos);
  pos = at + end.size();
  return piece;
}

bool expect(const std::string& text, std::size_t& pos, const std::string& literal) {
  if (text.compare(pos, literal.size(), literal) != 0) return false;
  pos += literal.size();
  return true;
}

}  // namespace

std::string documentProblem(const std::string& doc) {
  std::size_t pos = 0;
  if (!expect(doc, pos, "<?xml version='1.0' encoding='UTF-8'?>\r\n<svg width=\"")) return "no head";
  std::optional<std::string> w = until(doc, pos, "\" height=\"");
  std::optional<std::string> h = until(doc, pos, "\" viewBox=\"0 0 ");
  if (!w || !h || !isInteger(*w) || !isInteger(*h)) return "no width and height";
  if (std::stoll(*w) < 1 || std::stoll(*h) < 1) return "a side below one pixel";
  if (!expect(doc, pos, *w + " " + *h + "\" xmlns=\"http://www.w3.org/2000/svg\" "
                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n<CoordinSpec>\r\n"
                        "<origin x='")) {
    return "a broken svg start tag";
  }
  for (const char* end : {"' y='", "'/>\r\n"}) {
    std::optional<std::string> number = until(doc, pos, end);
    if (!number || number->find_first_of("'\"<>&\r\n") != std::string::npos) return "a broken origin";
  }
  if (!expect(doc, pos, "</CoordinSpec>\r\n<g style='")) return "no group";
  if (!until(doc, pos, "'>\r\n")) return "a broken group start tag";
  const std::string close = "</g></svg>";
  if (doc.size() < pos + close.size() || doc.compare(doc.size() - close.size(), close.size(), close)) {
    return "not closed";
  }
  const std::size_t bodyEnd = doc.size() - close.size();
  while (pos < bodyEnd) {
    if (expect(doc, pos, "<circle cx='")) {
      std::optional<std::string> cx = until(doc, pos, "' cy='");
      std::optional<std::string> cy = until(doc, pos, "' r='1'/>\r\n");
      if (!cx || !cy || !isInteger(*cx) || !isInteger(*cy)) return "a broken circle";
    } else if (expect(doc, pos, "<path d='")) {
      std::optional<std::string> d = until(doc, pos, "'/>\r\n");
      // A record whose parts draw nothing still gets its (empty) element.
      if (!d || !(d->empty() || *d == "z" || d->starts_with('M')) ||
          d->find_first_not_of("0123456789- Mlz\r\n") != std::string::npos) {
        return "broken path data";
      }
    } else {
      return "an unknown element at byte " + std::to_string(pos);
    }
  }
  return pos == bodyEnd ? "" : "an element runs into the closing tags";
}

}  // namespace quillmap::testing
