// Fixed-point numbers in text: an integer count of 10^-decimals units,
// written with at most `decimals` decimals, trailing zeros dropped.
#pragma once

#include <cstdint>

#include "text/NumberText.h"

namespace quillmap {

inline constexpr int kMaxDecimals = 3;
// Room for any 64-bit count with its sign and decimal point.
inline constexpr int kMaxDecimalChars = 22;

// 1, 10, 100 or 1000.
inline constexpr std::int64_t decimalUnit(int decimals) {
  std::int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  return unit;
}

// Writes value / 10^decimals: 150 at 2 decimals is "1.5", -5 is "-0.05".
inline char* writeDecimal(char* out, std::int64_t value, int decimals) {
  if (decimals <= 0) return writeInt(out, value);
  const std::int64_t unit = decimalUnit(decimals);
  std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::uint64_t fraction = magnitude % static_cast<std::uint64_t>(unit);
  if (value < 0) *out++ = '-';
  out = std::to_chars(out, out + kMaxInt64Chars, magnitude / static_cast<std::uint64_t>(unit)).ptr;
  if (fraction == 0) return out;
  *out++ = '.';
  int digits = decimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + digits;
}

}  // namespace quillmap
