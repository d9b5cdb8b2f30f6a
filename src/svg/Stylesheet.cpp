#include "svg/Stylesheet.h"

#include <algorithm>

#include "text/XmlCharacters.h"

namespace quillmap {

std::string styleElementForLayers(std::span<const LayerRules> layers, std::string_view userCss) {
  const bool anyRule = std::any_of(layers.begin(), layers.end(), [](const LayerRules& l) { return !l.rules.empty(); });
  if (!anyRule && userCss.empty()) return {};
  // Character data in a CDATA section: no rule needs escaping, and the
  // user's text, made safe for the section, reads as written.
  std::string out = "<style type='text/css'><![CDATA[\r\n";
  for (const LayerRules& layer : layers) {
    for (const ClassRule& rule : layer.rules) {
      if (!layer.scope.empty()) {
        out += '#';
        out += layer.scope;
        out += ' ';
      }
      out += '.';
      out += rule.token;
      out += "{fill:";
      out += rule.color;
      out += "}\r\n";
    }
  }
  if (!userCss.empty()) {
    out += text::cdataSafeText(userCss);
    if (out.back() != '\n') out += "\r\n";
  }
  out += "]]></style>\r\n";
  return out;
}

}  // namespace quillmap
