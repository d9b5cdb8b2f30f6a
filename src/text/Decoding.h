// Text from a file's bytes to UTF-8: checking UTF-8, repairing it, and
// single-byte code pages by table. Every output is valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/CodePages.h"

namespace quillmap::text {

inline constexpr char32_t kReplacement = 0xFFFD;

void appendCodePoint(std::string& out, char32_t c);

// The length of the well-formed UTF-8 sequence at `p` (1-4), or 0 when the
// bytes there are not one: a stray continuation, an overlong form, a
// surrogate, a value above U+10FFFF, or a sequence cut off by `end`.
std::size_t utf8SequenceLength(const std::uint8_t* p, const std::uint8_t* end);

bool isValidUtf8(const std::uint8_t* bytes, std::size_t count);

// Appends UTF-8 text, each maximal ill-formed part replaced by U+FFFD.
void appendRepairedUtf8(std::string& out, const std::uint8_t* bytes, std::size_t count);

void appendSingleByte(std::string& out, const SingleBytePage& page, const std::uint8_t* bytes,
                      std::size_t count);

// ISO-8859-1: each byte is its own code point.
void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t count);

}  // namespace quillmap::text
