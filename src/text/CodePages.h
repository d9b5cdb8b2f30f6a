// Single-byte code pages by table, and the names and dBASE language-driver
// ids that select a code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmap::text {

// The characters of bytes 0x80-0xFF; the lower half is ASCII.
struct SingleBytePage {
  std::uint32_t codePage;
  const char16_t* upperHalf;
};

// Windows numbering (28591-28606 for ISO-8859-1 to -16); null for a code
// page without a table here.
const SingleBytePage* singleBytePage(std::uint32_t codePage);

inline constexpr std::uint32_t kUtf8CodePage = 65001;
// ISO-8859-1, whose bytes are their own code points: no table needed.
inline constexpr std::uint32_t kLatin1CodePage = 28591;

// Code pages of two bytes a character, converted by the system.
inline bool isDoubleByte(std::uint32_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// The code page an encoding name stands for, in the spellings GDAL reads
// from a .cpg file or an encoding option: "UTF-8", "8859-1", "88591",
// "ISO-8859-1", "1252", "CP1252", "WINDOWS-1252", "ANSI 1252", "437",
// "SHIFT_JIS", "BIG5", ... None for a name not known here.
std::optional<std::uint32_t> codePageFromName(std::string_view name);

// The code page of a dBASE language-driver id (header byte 29), as GDAL's
// shapefile driver maps them; none for 0 and ids it does not know.
std::optional<std::uint32_t> codePageFromLanguageDriver(std::uint8_t id);

// "UTF-8", "ISO-8859-1", "CP1252", ...
std::string codePageName(std::uint32_t codePage);

}  // namespace quillmap::text
