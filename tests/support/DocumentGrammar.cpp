/*
 * Checks a written SVG document from front to back and gives the first problem found as text, or
 * an empty string when there is none. One cursor, `pos`, passes by reference through the helpers:
 * expect moves it over a literal, until moves it past a delimiter, and both leave it in place on
 * failure, so another form can be tried at the same spot. documentProblem takes the head, settles
 * from the end of the text where the map's elements stop, walks them with elementProblem, and then
 * reads the labels if there are any.
 */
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
  // The search runs to the end of the document, not of the current element, so a piece can span
  // several elements unless the caller tests its characters.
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


// Attribute text: no quote, markup or line end, and "&" only as a numeric
// character reference.
bool isAttributeText(const std::string& value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '\r' || c == '\n') return false;
    if (c == '&') {
      std::size_t j = i + 1;
      if (j >= value.size() || value[j] != '#') return false;
      // For "&#39;" at i = 0 the digits run from 2 until j = 4, where the ";" stands; "&#;" stops
      // at j = i + 2 and is refused for having no digit.
      for (++j; j < value.size() && value[j] >= '0' && value[j] <= '9'; ++j) {
      }
      if (j >= value.size() || value[j] != ';' || j == i + 2) return false;
      i = j;
    }
  }
  return true;
}

// Tests the first letter and the alphabet, not the order of the numbers: "M10 20l5 -3z" passes,
// "L1 2" does not.
bool isPathData(const std::string& d) {
  return (d.empty() || d == "z" || d.starts_with('M')) &&
         d.find_first_not_of("0123456789- Mlz\r\n") == std::string::npos;
}

// The start tag's attributes up to ">" or "/>": each ` name='text'`, with
// the shape's own among them checked for what they hold.
std::string attributesProblem(const std::string& doc, std::size_t& pos, const std::string& name,
                              bool& empty) {
  bool cx = false;
  bool cy = false;
  bool d = false;
  while (expect(doc, pos, " ")) {
    std::size_t start = pos;
    while (pos < doc.size() && ((doc[pos] >= 'a' && doc[pos] <= 'z') ||
                                (doc[pos] >= '0' && doc[pos] <= '9') || doc[pos] == '-' ||
                                doc[pos] == '_')) {
      ++pos;
    }
    const std::string attribute = doc.substr(start, pos - start);
    if (attribute.empty() || !expect(doc, pos, "='")) return "a broken attribute in <" + name + ">";
    std::optional<std::string> value = until(doc, pos, "'");
    // Path data alone breaks its lines.
    if (!value || (attribute != "d" && !isAttributeText(*value))) {
      return "a broken attribute value in <" + name + ">";
    }
    if (attribute == "cx") cx = isInteger(*value);
    if (attribute == "cy") cy = isInteger(*value);
    if (attribute == "d") {
      if (!isPathData(*value)) return "broken path data";
      d = true;
    }
  }
  if (name == "circle" && !(cx && cy)) return "a broken circle";
  if (name == "path" && !d) return "broken path data";
  // A failed try for "/>" leaves `pos` where the plain ">" can still match. `empty` tells
  // elementProblem that no children or end tag follow.
  empty = expect(doc, pos, "/>");
  if (!empty && !expect(doc, pos, ">")) return "a broken <" + name + "> start tag";
  return "";
}

// One element of the map's group: a circle, a path or, with the attribute
// options, a group of circles; with a <title> child or none.
std::string elementProblem(const std::string& doc, std::size_t& pos, bool inGroup) {
  std::string name;
  for (const char* candidate : {"circle", "path", "g"}) {
    // Only a prefix is matched here: "<gx" is taken as "g", and attributesProblem then refuses the
    // "x", which is neither a space nor a tag end.
    if (expect(doc, pos, std::string("<") + candidate)) {
      name = candidate;
      break;
    }
  }
  // Inside a group only circles are let through, so the recursion goes one level deep at most.
  if (name.empty() || (inGroup && name != "circle")) {
    return "an unknown element at byte " + std::to_string(pos);
  }
  bool empty = false;
  if (std::string problem = attributesProblem(doc, pos, name, empty); !problem.empty()) {
    return problem;
  }
  if (empty) return expect(doc, pos, "\r\n") ? "" : "no line end after <" + name + ">";
  if (expect(doc, pos, "<title>")) {
    std::optional<std::string> title = until(doc, pos, "</title>");
    if (!title || title->find('<') != std::string::npos) return "a broken title";
  }
  if (name == "g") {
    if (!expect(doc, pos, "\r\n")) return "no line end after <g>";
    // Malformed input ends the loop too: a pass either moves over a circle or returns a problem,
    // as it does at the end of the text.
    while (!expect(doc, pos, "</g>\r\n")) {
      if (std::string problem = elementProblem(doc, pos, true); !problem.empty()) return problem;
    }
    return "";
  }
  return expect(doc, pos, "</" + name + ">\r\n") ? "" : "an unclosed <" + name + ">";
}

}  // namespace

std::string documentProblem(const std::string& doc) {
  std::size_t pos = 0;
  if (!expect(doc, pos, "<?xml version='1.0' encoding='UTF-8'?>\r\n<svg width=\"")) return "no head";
  std::optional<std::string> w = until(doc, pos, "\" height=\"");
  std::optional<std::string> h = until(doc, pos, "\" viewBox=\"0 0 ");
  if (!w || !h || !isInteger(*w) || !isInteger(*h)) return "no width and height";
  if (std::stoll(*w) < 1 || std::stoll(*h) < 1) return "a side below one pixel";
  // The viewBox must repeat the width and height digit for digit: 200 and 100 call for "0 0 200
  // 100".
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
  // With labels, their group follows the map's: "</g>\r\n<g class='labels' ...".
  std::size_t bodyEnd = 0;
  std::size_t labelsAt = std::string::npos;
  const std::string close = "</g></svg>";
  const std::string labelled = "</g>\r\n</svg>";
  // The size test keeps the subtraction from wrapping and the closing tags from overlapping the
  // head already read.
  if (doc.size() >= pos + close.size() && doc.compare(doc.size() - close.size(), close.size(), close) == 0) {
    bodyEnd = doc.size() - close.size();
  } else if (doc.size() >= pos + labelled.size() &&
             doc.compare(doc.size() - labelled.size(), labelled.size(), labelled) == 0 &&
             (labelsAt = doc.rfind("</g>\r\n<g class='labels' id='labels' ")) != std::string::npos && labelsAt >= pos) {
    bodyEnd = labelsAt;
  } else {
    return "not closed";
  }
  while (pos < bodyEnd) {
    if (std::string problem = elementProblem(doc, pos, false); !problem.empty()) return problem;
  }
  // elementProblem does not know `bodyEnd`, so a title left open can carry `pos` beyond it; only
  // an exact stop is accepted.
  if (pos != bodyEnd) return "an element runs into the closing tags";
  if (labelsAt == std::string::npos) return "";
  pos += 6;  // "</g>\r\n"
  if (!until(doc, pos, "'>\r\n")) return "a broken labels group";
  while (!expect(doc, pos, "</g>\r\n")) {
    if (!expect(doc, pos, "<text x='")) return "an unknown element among the labels at byte " + std::to_string(pos);
    std::optional<std::string> x = until(doc, pos, "' y='");
    std::optional<std::string> rest = until(doc, pos, "'>");
    if (!x || !rest || x->find_first_not_of("-0123456789.") != std::string::npos) return "a broken label";
    // For "20' transform='rotate(45 10 20)" the find gives 2 and only "20" is tested; without a
    // transform it gives npos and substr takes the whole of `rest`.
    const std::size_t transform = rest->find("' transform='rotate(");
    if (rest->substr(0, transform).find_first_not_of("-0123456789.") != std::string::npos) return "a broken label";
    std::optional<std::string> text = until(doc, pos, "</text>\r\n");
    if (!text || text->find('<') != std::string::npos) return "a broken label text";
  }
  // Six is the length of "</svg>", already known to end the text, so counting what is left is
  // enough.
  return pos + 6 == doc.size() ? "" : "the labels run into the closing tags";
}

}  // namespace quillmap::testing
