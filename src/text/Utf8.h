// UTF-16 to UTF-8, with the results of the Windows code page 65001
// converter: a surrogate pair gives four bytes, a lone surrogate EF BF BD.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillmap {

// Converts `count` UTF-16 units into `out`, which has room for `capacity`
// bytes. Returns the bytes written, or 0 when `count` is 0 or they do not
// fit (then nothing useful is in `out`).
std::size_t utf16ToUtf8(const char16_t* text, std::size_t count, std::uint8_t* out,
                        std::size_t capacity);

}  // namespace quillmap
