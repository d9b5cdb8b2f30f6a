// Bounds-checked reads of little- and big-endian fields from a byte span.
// Checks are in remaining-bytes form with 64-bit arithmetic, so no length a
// file states can form an address outside the span.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace quillmap {

using Bytes = std::span<const std::uint8_t>;

// True when `need` bytes start at `offset` inside `bytes`.
inline bool fits(Bytes bytes, std::uint64_t offset, std::uint64_t need) {
  return offset <= bytes.size() && bytes.size() - offset >= need;
}

// Unchecked loads; callers have checked with `fits`.
inline std::int32_t loadLittleInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

inline std::int32_t loadBigInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                   std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
}

inline double loadDouble(const std::uint8_t* p) {
  std::uint64_t bits;
  std::memcpy(&bits, p, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
  return std::bit_cast<double>(bits);
}

}  // namespace quillmap
