#include "text/XmlCharacters.h"

#include <cstdint>

#include "text/Decoding.h"

namespace quillmap::text {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `at` holding a character
// XML allows, or 0.
std::size_t validSequence(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data()) + at;
  const std::size_t length = utf8SequenceLength(p, p + (text.size() - at));
  if (length == 1) return *p >= 0x20 || *p == '\t' || *p == '\n' || *p == '\r' ? 1 : 0;
  // U+FFFE and U+FFFF, the two non-characters XML excludes: EF BF BE/BF.
  if (length == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;
  return length;
}

}  // namespace

std::string cdataSafeText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    if (c == ']' && text.substr(i, 3) == "]]>") {
      out += "]]]]><![CDATA[>";
      i += 3;
      continue;
    }
    const std::size_t length = validSequence(text, i);
    if (length == 0) {
      out += kReplacementUtf8;
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace quillmap::text
