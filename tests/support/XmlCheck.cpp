/*
 * Checks a document in two passes. The first makes sure that it consists of UTF-8 characters XML
 * allows. The second walks over the markup with a stack of open element names, and can go byte by
 * byte because longer characters have been checked by then. The first problem found ends the check
 * and is returned as text.
 */
#include "support/XmlCheck.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillmap::testing {

namespace {

// The length of the UTF-8 character at `i`, or 0 when it is not one XML
// allows (a bad sequence, an overlong form, a surrogate, a control).
std::size_t characterLength(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
  // Lead bytes 0x80 to 0xC1 give 0: up to 0xBF they are continuation bytes, and 0xC0 and 0xC1
  // could only begin overlong forms.
  std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
  // The mask keeps the payload bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 |
  // 0x29 gives 0xE9.
  std::uint32_t code = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    code = code << 6 | (t & 0x3F);
  }
  // The smallest code that needs n bytes. E0 80 80 has a valid lead byte but decodes to 0, below
  // 0x800, and is refused as overlong.
  const std::uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code == 0xFFFE || code == 0xFFFF) return 0;
  return n;
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

// An entity at `i` (which holds '&'): its length, or 0.
std::size_t entityLength(const std::string& s, std::size_t i) {
  const std::size_t end = s.find(';', i);
  // The limit keeps a stray & from pairing with a distant semicolon. The longest plain reference,
  // &#x10FFFF;, has a distance of 9.
  if (end == std::string::npos || end - i > 12) return 0;
  const std::string_view name(s.data() + i + 1, end - i - 1);
  for (std::string_view known : {"amp", "lt", "gt", "quot", "apos"}) {
    if (name == known) return end - i + 1;
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x';
  std::uint32_t code = 0;
  for (std::size_t k = hex ? 2 : 1; k < name.size(); ++k) {
    const char c = name[k];
    const int digit = c >= '0' && c <= '9' ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // Testing code before the multiplication keeps it within 32 bits: it reaches 0x10FFFF * 16 +
    // 15 at the most, which the range check below refuses.
    if (digit < 0 || code > 0x10FFFF) return 0;
    // For &#38; the code goes from 3 to 3 * 10 + 8 = 38, and the caller skips 5 bytes.
    code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(digit);
  }
  const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                       (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                       (code >= 0x10000 && code <= 0x10FFFF);
  return allowed && name.size() > (hex ? 2u : 1u) ? end - i + 1 : 0;
}

}  // namespace

std::string xmlProblem(const std::string& doc) {
  for (std::size_t i = 0; i < doc.size();) {
    const std::size_t n = characterLength(doc, i);
    if (n == 0) return "not a UTF-8 character XML allows at byte " + std::to_string(i);
    i += n;
  }
  auto at = [](std::size_t i) { return " at byte " + std::to_string(i); };
  std::size_t pos = 0;
  if (doc.starts_with("<?xml")) {
    pos = doc.find("?>");
    if (pos == std::string::npos) return "an unclosed declaration";
    pos += 2;
  }
  // The names of the elements around pos, innermost last. It is empty before and after the root,
  // so rootSeen is needed to tell a second root from the first.
  std::vector<std::string> open;
  bool rootSeen = false;
  while (pos < doc.size()) {
    const char c = doc[pos];
    if (c == '&') {
      const std::size_t n = entityLength(doc, pos);
      if (n == 0) return "a bare &" + at(pos);
      pos += n;
      continue;
    }
    // Stricter than XML, which lets a lone > stand in text.
    if (c == '>') return "a bare >" + at(pos);
    if (c != '<') {
      if (open.empty() && c != '\r' && c != '\n' && c != ' ' && c != '\t') {
        return "text outside the root" + at(pos);
      }
      ++pos;
      continue;
    }
    // The section is skipped whole, so < and & inside it are not taken for markup.
    if (doc.compare(pos, 9, "<![CDATA[") == 0) {
      const std::size_t end = doc.find("]]>", pos);
      if (end == std::string::npos || open.empty()) return "a broken CDATA section" + at(pos);
      pos = end + 3;
      continue;
    }
    if (doc.compare(pos, 4, "<!--") == 0) {
      const std::size_t end = doc.find("-->", pos + 4);
      // Searching from pos + 4 keeps <!--> from ending on its own dashes. A comment that ends in
      // ---> is refused too, as its first -- lies one byte before the -->.
      if (end == std::string::npos || doc.find("--", pos + 4) < end) return "a broken comment" + at(pos);
      pos = end + 3;
      continue;
    }
    const bool closing = doc.compare(pos, 2, "</") == 0;
    std::size_t p = pos + (closing ? 2 : 1);
    const std::size_t nameStart = p;
    while (p < doc.size() && isNameChar(doc[p])) ++p;
    const std::string name = doc.substr(nameStart, p - nameStart);
    // A DOCTYPE or a processing instruction also ends here, since ! and ? are not name characters.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.') {
      return "a tag without a name" + at(pos);
    }
    if (closing) {
      while (p < doc.size() && (doc[p] == ' ' || doc[p] == '\r' || doc[p] == '\n' || doc[p] == '\t')) ++p;
      if (p >= doc.size() || doc[p] != '>') return "a broken end tag" + at(pos);
      // Only the innermost element may be closed, so <a><b></a> fails at </a>.
      if (open.empty() || open.back() != name) return "</" + name + "> does not close its element" + at(pos);
      open.pop_back();
      pos = p + 1;
      continue;
    }
    if (open.empty() && rootSeen) return "a second root" + at(pos);
    std::vector<std::string> attributes;
    while (true) {
      // If p has not moved past a blank, the next attribute touches what came before it, as in
      // a='1'b='2'.
      const std::size_t before = p;
      while (p < doc.size() && (doc[p] == ' ' || doc[p] == '\r' || doc[p] == '\n' || doc[p] == '\t')) ++p;
      if (p >= doc.size()) return "an unclosed tag" + at(pos);
      if (doc[p] == '>' || doc.compare(p, 2, "/>") == 0) break;
      if (p == before) return "attributes without space between" + at(p);
      const std::size_t attrStart = p;
      while (p < doc.size() && isNameChar(doc[p])) ++p;
      const std::string attribute = doc.substr(attrStart, p - attrStart);
      if (attribute.empty() || p + 1 >= doc.size() || doc[p] != '=' ||
          (doc[p + 1] != '\'' && doc[p + 1] != '"')) {
        return "a broken attribute" + at(attrStart);
      }
      for (const std::string& seen : attributes) {
        if (seen == attribute) return "a repeated attribute " + attribute + at(attrStart);
      }
      attributes.push_back(attribute);
      const char quote = doc[p + 1];
      p += 2;
      while (p < doc.size() && doc[p] != quote) {
        if (doc[p] == '<') return "a < in an attribute value" + at(p);
        if (doc[p] == '&') {
          const std::size_t n = entityLength(doc, p);
          if (n == 0) return "a bare & in an attribute value" + at(p);
          p += n;
        } else {
          ++p;
        }
      }
      if (p >= doc.size()) return "an unclosed attribute value" + at(attrStart);
      ++p;
    }
    rootSeen = true;
    // The loop above is left only at > or />, so the other branch is an empty element, which never
    // goes on the stack.
    if (doc[p] == '>') {
      open.push_back(name);
      pos = p + 1;
    } else {
      pos = p + 2;
    }
  }
  if (!open.empty()) return "<" + open.back() + "> is not closed";
  return rootSeen ? "" : "no root element";
}

}  // namespace quillmap::testing
