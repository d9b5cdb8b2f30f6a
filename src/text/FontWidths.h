// The advance widths of the one font whose metrics the program carries, so
// that text can be measured without a font engine. The table is generated
// by tools/make_font_widths.py from the font's file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillmap::text {

struct FontWidths {
  struct Run {
    char32_t first;
    std::uint32_t count;
    std::uint32_t at;  // index of its first width
  };
  std::string_view family;
  std::int32_t unitsPerEm;
  std::int32_t ascent;   // above the baseline, in font units
  std::int32_t descent;  // below it, positive
  std::span<const Run> runs;
  std::span<const std::uint16_t> widths;

  // The advance of one code point in ems; a full em for one the font lacks.
  double advance(char32_t c) const;
  // The advance of UTF-8 text in ems; each byte of a sequence that is not
  // UTF-8 counts as U+FFFD, as the document writes it.
  double measure(std::string_view utf8) const;
};

extern const FontWidths kDejaVuSans;

}  // namespace quillmap::text
