// The browser build's floating-point text (platform/WebCharconv.h) against
// the native library's on the fuzz input: the first bytes read as number
// text, and the first eight as a double written in the forms the program
// writes. A difference would be a document whose bytes differ in the page.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/WebCharconv.h"

namespace quillmap {

inline void checkWebNumbers(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const char* end = text + std::min<std::size_t>(size, 40);
  double mine = 0;
  double native = 0;
  const auto a = webcharconv::fromChars(text, end, mine);
  const auto b = std::from_chars(text, end, native);
  if (a.ec != b.ec || a.ptr != b.ptr ||
      (b.ec == std::errc() && !(std::isnan(native) ? std::isnan(mine) : mine == native))) {
    std::abort();
  }
  if (size < 8) return;
  double value;
  std::memcpy(&value, data, sizeof value);
  if (std::isnan(value)) return;
  char x[400];
  char y[400];
  const auto same = [&](std::to_chars_result p, std::to_chars_result q) {
    if (std::string_view(x, static_cast<std::size_t>(p.ptr - x)) != std::string_view(y, static_cast<std::size_t>(q.ptr - y))) {
      std::abort();
    }
  };
  same(webcharconv::shortest(x, x + sizeof x, value), std::to_chars(y, y + sizeof y, value));
  const int decimals = data[size - 1] % 10;
  same(webcharconv::withPrecision(x, x + sizeof x, value, std::chars_format::fixed, decimals),
       std::to_chars(y, y + sizeof y, value, std::chars_format::fixed, decimals));
  same(webcharconv::withPrecision(x, x + sizeof x, value, std::chars_format::general, 6),
       std::to_chars(y, y + sizeof y, value, std::chars_format::general, 6));
}

}  // namespace quillmap
