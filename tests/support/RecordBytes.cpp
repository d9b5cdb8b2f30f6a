/*
 * Each append first grows `out` by the field's width, then lets the raw setter fill those last
 * bytes.
 */
#include "support/RecordBytes.h"

namespace quillmap::testing {

void putInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  out.resize(out.size() + 4);
  setLittleInt32(out.data() + out.size() - 4, value);
}

void putDouble(std::vector<std::uint8_t>& out, double value) {
  out.resize(out.size() + 8);
  setDouble(out.data() + out.size() - 8, value);
}

}  // namespace quillmap::testing
