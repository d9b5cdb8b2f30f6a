/*
 * Escapes UTF-8 text for XML by two routes that keep the same rules, one giving UTF-8 and the
 * other UTF-16. Both let utf8SequenceLength judge bytes from 0x80 up and switch on the ASCII ones.
 * The UTF-8 route copies plain runs and well-formed sequences as bytes, while the UTF-16 route
 * decodes each sequence and splits it into units. A change to one switch needs the same change in
 * the other.
 */
#include "text/XmlText.h"

#include <cstdint>

#include "text/Decoding.h"

namespace quillmap::text {

void appendXmlEscaped(std::string& out, std::string_view utf8) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
  const std::uint8_t* end = p + utf8.size();
  while (p != end) {
    // Most text needs nothing: runs of it go in whole.
    const std::uint8_t* run = p;
    while (p != end && *p >= 0x20 && *p < 0x80 && *p != '\'' && *p != '"' && *p != '&' &&
           *p != '<' && *p != '>') {
      ++p;
    }
    if (p != run) out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    std::uint8_t b = *p;
    if (b >= 0x80) {
      std::size_t n = utf8SequenceLength(p, end);
      // EF BF BE and EF BF BF are U+FFFE and U+FFFF.
      if (n == 0 || (n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)) {
        appendCodePoint(out, kReplacement);
        // An ill-formed start moves on by one byte, so E2 82 before a letter gives two U+FFFD,
        // unlike appendRepairedUtf8, which gives one.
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
      // A parser turns a literal tab or line break in an attribute value into a space; a character
      // reference survives.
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

void appendAscii(std::u16string& out, const char* begin, const char* end) {
  // Without the cast, a byte from 0x80 up would sign-extend where char is signed.
  for (const char* p = begin; p != end; ++p) out.push_back(static_cast<unsigned char>(*p));
}

void appendAscii(std::u16string& out, const char* text) {
  while (*text) out.push_back(static_cast<unsigned char>(*text++));
}

namespace {

// The code point of the well-formed sequence of `length` bytes at `p`.
char32_t decodeSequence(const std::uint8_t* p, std::size_t length) {
  if (length == 1) return p[0];
  // The mask drops the lead byte's length bits: for E2 82 AC it is 0x0F, leaving 2, then 0x82,
  // then 0x20AC.
  char32_t c = p[0] & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = c << 6 | (p[i] & 0x3F);
  return c;
}

void appendUnits(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    // The 20 bits left fill two units: 0x1F600 leaves 0xF600, giving D83D and DE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

}  // namespace

void appendAttributeText(std::u16string& out, const std::string& text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::uint8_t* end = p + text.size();
  while (p != end) {
    const std::uint8_t byte = *p;
    if (byte >= 0x80) {
      const std::size_t n = utf8SequenceLength(p, end);
      const char32_t c = n == 0 ? kReplacement : decodeSequence(p, n);
      appendUnits(out, c == 0xFFFE || c == 0xFFFF ? kReplacement : c);
      p += n == 0 ? 1 : n;
      continue;
    }
    ++p;
    switch (byte) {
      case '\'': appendAscii(out, "&#39;"); break;
      case '"': appendAscii(out, "&#34;"); break;
      case '&': appendAscii(out, "&#38;"); break;
      case '<': appendAscii(out, "&#60;"); break;
      case '>': appendAscii(out, "&#62;"); break;
      case '\t': appendAscii(out, "&#9;"); break;
      case '\n': appendAscii(out, "&#10;"); break;
      case '\r': appendAscii(out, "&#13;"); break;
      default:
        out.push_back(byte < 0x20 ? char16_t{0xFFFD} : char16_t{byte});
        break;
    }
  }
}

}  // namespace quillmap::text
