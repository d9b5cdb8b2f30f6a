/*
 * Converts in one pass: each step joins a surrogate pair or swaps a lone half for U+FFFD, then
 * checks the room left before writing that code point's one to four bytes.
 */
#include "text/Utf8.h"

namespace quillmap {

std::size_t utf16ToUtf8(const char16_t* text, std::size_t count, std::uint8_t* out,
                        std::size_t capacity) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits above the 0x10000 base: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t{text[i + 1]} - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      // `n` never passes `capacity`, so the unsigned subtraction cannot wrap; the check precedes
      // the first byte, so no sequence is written in part.
      if (capacity - n < 1) return 0;
      out[n++] = static_cast<std::uint8_t>(c);
    } else if (c < 0x800) {
      if (capacity - n < 2) return 0;
      out[n++] = static_cast<std::uint8_t>(0xC0 | c >> 6);
      out[n++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (capacity - n < 3) return 0;
      out[n++] = static_cast<std::uint8_t>(0xE0 | c >> 12);
      out[n++] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
      out[n++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    } else {
      if (capacity - n < 4) return 0;
      out[n++] = static_cast<std::uint8_t>(0xF0 | c >> 18);
      out[n++] = static_cast<std::uint8_t>(0x80 | (c >> 12 & 0x3F));
      out[n++] = static_cast<std::uint8_t>(0x80 | (c >> 6 & 0x3F));
      out[n++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    }
  }
  return n;
}

}  // namespace quillmap
