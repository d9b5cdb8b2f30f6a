// Field writers for hand-made shapefile bytes, shared by the tests and the
// benchmarks: the file and record headers' integers are big-endian, every
// other field little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quillmap::testing {

inline void setBigInt32(std::uint8_t* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  at[0] = static_cast<std::uint8_t>(v >> 24);
  at[1] = static_cast<std::uint8_t>(v >> 16);
  at[2] = static_cast<std::uint8_t>(v >> 8);
  at[3] = static_cast<std::uint8_t>(v);
}

inline void setLittleInt32(std::uint8_t* at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
  at[2] = static_cast<std::uint8_t>(v >> 16);
  at[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void setDouble(std::uint8_t* at, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

inline void setBigInt32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
  setBigInt32(out.data() + at, value);
}

// Appended to `out`, little-endian (in the test support library).
void putInt32(std::vector<std::uint8_t>& out, std::int32_t value);
void putDouble(std::vector<std::uint8_t>& out, double value);

}  // namespace quillmap::testing
