#include "text/XmlText.h"

#include <cstdint>

#include "text/Decoding.h"

namespace quillmap::text {

void appendXmlEscaped(std::string& out, std::string_view utf8) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::uint8_t* end = p + utf8.size();
  while (p != end) {
    std::uint8_t b = *p;
    if (b >= 0x80) {
      std::size_t n = utf8SequenceLength(p, end);
      // EF BF BE and EF BF BF are U+FFFE and U+FFFF.
      if (n == 0 || (n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)) {
        appendCodePoint(out, kReplacement);
        p += n == 0 ? 1 : n;
      } else {
        out.append(reinterpret_cast<const char*>(p), n);
        p += n;
      }
      continue;
    }
    switch (b) {
      case '\'': out += "&#39;"; break;
      case '"': out += "&#34;"; break;
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (b < 0x20) {
          appendCodePoint(out, kReplacement);
        } else {
          out.push_back(static_cast<char>(b));
        }
        break;
    }
    ++p;
  }
}

}  // namespace quillmap::text
