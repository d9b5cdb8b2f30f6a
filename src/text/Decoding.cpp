#include "text/Decoding.h"

namespace quillmap::text {

void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// The bytes at `p` that start a well-formed sequence, at least 1, and its
// full length, 0 for a byte that starts none. The second byte's range
// (Unicode's table of well-formed byte sequences) rules out overlong forms,
// surrogates and values above U+10FFFF.
std::size_t wellFormedPrefix(const std::uint8_t* p, const std::uint8_t* end, std::size_t& length) {
  std::uint8_t b = p[0];
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (b < 0x80) {
    length = 1;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    length = 0;
    return 1;
  }
  std::size_t n = 1;
  for (; n < length && p + n != end; ++n) {
    if (p[n] < low || p[n] > high) break;
    low = 0x80;
    high = 0xBF;
  }
  return n;
}

}  // namespace

std::size_t utf8SequenceLength(const std::uint8_t* p, const std::uint8_t* end) {
  std::size_t length = 0;
  std::size_t n = wellFormedPrefix(p, end, length);
  return n == length ? length : 0;
}

bool isValidUtf8(const std::uint8_t* bytes, std::size_t count) {
  const std::uint8_t* end = bytes + count;
  for (const std::uint8_t* p = bytes; p != end;) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t n = utf8SequenceLength(p, end);
    if (n == 0) return false;
    p += n;
  }
  return true;
}

namespace {

// Appends the ASCII run at `p` whole and returns its end.
const std::uint8_t* appendAscii(std::string& out, const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t* run = p;
  while (p != end && *p < 0x80) ++p;
  out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
  return p;
}

}  // namespace

void appendRepairedUtf8(std::string& out, const std::uint8_t* bytes, std::size_t count) {
  const std::uint8_t* end = bytes + count;
  for (const std::uint8_t* p = bytes; p != end;) {
    p = appendAscii(out, p, end);
    if (p == end) break;
    std::size_t length = 0;
    std::size_t n = wellFormedPrefix(p, end, length);
    if (n == length) {
      out.append(reinterpret_cast<const char*>(p), n);
    } else {
      // One replacement for each maximal start of a sequence that could
      // still have been well formed, as the Unicode standard recommends.
      appendCodePoint(out, kReplacement);
    }
    p += n;
  }
}

void appendSingleByte(std::string& out, const SingleBytePage& page, const std::uint8_t* bytes,
                      std::size_t count) {
  const std::uint8_t* end = bytes + count;
  for (const std::uint8_t* p = bytes; p != end; ++p) {
    p = appendAscii(out, p, end);
    if (p == end) break;
    appendCodePoint(out, page.upperHalf[*p - 0x80]);
  }
}

void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t count) {
  const std::uint8_t* end = bytes + count;
  for (const std::uint8_t* p = bytes; p != end; ++p) {
    p = appendAscii(out, p, end);
    if (p == end) break;
    appendCodePoint(out, *p);
  }
}

}  // namespace quillmap::text
