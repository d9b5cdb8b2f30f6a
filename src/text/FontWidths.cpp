#include "text/FontWidths.h"

#include <algorithm>

namespace quillmap::text {

double FontWidths::advance(char32_t c) const {
  // Line breaks and tabs are white space to a renderer; other controls are
  // written as U+FFFD.
  if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  if (c < 0x20) c = 0xFFFD;
  auto after = std::upper_bound(runs.begin(), runs.end(), c, [](char32_t v, const Run& r) { return v < r.first; });
  if (after != runs.begin()) {
    const Run& run = *(after - 1);
    if (c - run.first < run.count) return widths[run.at + (c - run.first)] / double(unitsPerEm);
  }
  return 1.0;
}

double FontWidths::measure(std::string_view utf8) const {
  double total = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char b = *p;
    // Printable ASCII, most of most names, straight from the first run.
    if (b >= 0x20 && b < 0x7F && !runs.empty() && b >= runs[0].first && b - runs[0].first < runs[0].count) {
      total += widths[runs[0].at + (b - runs[0].first)] / double(unitsPerEm);
      ++p;
      continue;
    }
    int extra = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : -1;
    char32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    bool ok = extra >= 0 && end - p > extra;
    for (int i = 1; ok && i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (ok && ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))) {
      ok = false;
    }
    if (!ok) {
      total += advance(0xFFFD);
      ++p;
      continue;
    }
    total += advance(c);
    p += extra + 1;
  }
  return total;
}

}  // namespace quillmap::text
