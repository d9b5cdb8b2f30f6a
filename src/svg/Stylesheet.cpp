#include "svg/Stylesheet.h"

#include "text/XmlCharacters.h"

namespace quillmap {

std::string styleElement(std::span<const ClassRule> rules, std::string_view userCss) {
  if (rules.empty() && userCss.empty()) return {};
  // Character data in a CDATA section: no rule needs escaping, and the
  // user's text, made safe for the section, reads as written.
  std::string out = "<style type='text/css'><![CDATA[\r\n";
  for (const ClassRule& rule : rules) {
    out += '.';
    out += rule.token;
    out += "{fill:";
    out += rule.color;
    out += "}\r\n";
  }
  if (!userCss.empty()) {
    out += text::cdataSafeText(userCss);
    if (out.back() != '\n') out += "\r\n";
  }
  out += "]]></style>\r\n";
  return out;
}

}  // namespace quillmap
