// Number formatting for the document text, locale-free, into a caller's
// buffer. Each returns the end of what it wrote.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

namespace quillmap {

// Room for any 32-bit integer in decimal, and for any 64-bit one.
inline constexpr int kMaxIntChars = 11;
inline constexpr int kMaxInt64Chars = 20;
// Room for any double in fixed notation with six decimals.
inline constexpr int kMaxFixedChars = 320;
// Room for any double as printf's %g would write it.
inline constexpr int kMaxGeneralChars = 16;

// Each needs the room its type can take, and no more.
inline char* writeInt(char* out, std::int32_t value) {
  return std::to_chars(out, out + kMaxIntChars, value).ptr;
}
inline char* writeInt(char* out, std::int64_t value) {
  return std::to_chars(out, out + kMaxInt64Chars, value).ptr;
}

// The literal text around the numbers.
inline char* copyText(char* out, std::string_view text) {
  // One copy of known size: a literal's comes down to a few stores.
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// As printf's "%f": fixed notation, six decimals.
inline char* writeFixed6(char* out, double value) {
  return std::to_chars(out, out + kMaxFixedChars, value, std::chars_format::fixed, 6).ptr;
}

// As printf's "%g": six significant digits, trailing zeros removed,
// exponent notation below 1e-4 and from 1e6.
inline char* writeGeneral6(char* out, double value) {
  return std::to_chars(out, out + kMaxGeneralChars, value, std::chars_format::general, 6).ptr;
}

}  // namespace quillmap
