// Builds dBASE tables (.dbf) in memory for tests: fields and rows, well
// formed by default, with the header's counts and lengths open to be broken.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/RecordBytes.h"

namespace quillmap::testing {

// The setters only record what is asked for and return the builder for chaining; bytes() lays it
// all out. Call field() for each column before the first row(), because row() pads its values by
// the fields known at that moment.
class TableBuilder {
 public:
  TableBuilder& field(const std::string& name, char type, std::uint8_t length,
                      std::uint8_t decimals = 0) {
    fields_.push_back({name, type, length, decimals});
    return *this;
  }
  // One value a field, padded with blanks (numbers to the right).
  TableBuilder& row(const std::vector<std::string>& values, bool deleted = false) {
    std::string bytes(1, deleted ? '*' : ' ');
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      // Missing values become blanks and values beyond the last field are dropped. A long value is
      // cut to its width, "Alleghany" in a field of 4 giving "Alle", which also keeps the
      // subtraction for the padding from wrapping.
      std::string value = i < values.size() ? values[i] : "";
      value.resize(std::min<std::size_t>(value.size(), fields_[i].length));
      std::string pad(fields_[i].length - value.size(), ' ');
      bytes += fields_[i].type == 'N' || fields_[i].type == 'F' ? pad + value : value + pad;
    }
    rows_.push_back(bytes);
    return *this;
  }
  TableBuilder& languageDriver(std::uint8_t id) {
    languageDriver_ = id;
    return *this;
  }
  TableBuilder& statedRows(std::uint32_t count) {
    statedRows_ = count;
    return *this;
  }
  TableBuilder& headerLength(std::uint16_t length) {
    headerLength_ = length;
    return *this;
  }
  TableBuilder& rowLength(std::uint16_t length) {
    rowLength_ = length;
    return *this;
  }
  // Leaves out the 0x0D after the descriptors.
  TableBuilder& noTerminator() {
    terminator_ = false;
    return *this;
  }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(32, 0);
    out[0] = 0x03;
    auto put16 = [&](std::size_t at, std::uint32_t v) {
      out[at] = static_cast<std::uint8_t>(v);
      out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // Starts at 1 for the deletion flag, then adds the widths: fields of 6 and 20 give 27.
    std::uint32_t rowLength = 1;
    for (const Field& f : fields_) rowLength += f.length;
    std::uint32_t rows = statedRows_.value_or(static_cast<std::uint32_t>(rows_.size()));
    setLittleInt32(out.data() + 4, static_cast<std::int32_t>(rows));
    // Two fields give 32 + 64 + 1 = 97, or 96 without the terminator.
    std::uint32_t headerLength =
        static_cast<std::uint32_t>(32 + 32 * fields_.size() + (terminator_ ? 1 : 0));
    put16(8, headerLength_.value_or(static_cast<std::uint16_t>(headerLength)));
    put16(10, rowLength_.value_or(static_cast<std::uint16_t>(rowLength)));
    out[29] = languageDriver_;
    for (const Field& f : fields_) {
      std::vector<std::uint8_t> d(32, 0);
      // A name is cut at 11 bytes, since byte 11 holds the type. Shorter names are followed by the
      // zeros that d starts with.
      for (std::size_t i = 0; i < f.name.size() && i < 11; ++i) {
        d[i] = static_cast<std::uint8_t>(f.name[i]);
      }
      d[11] = static_cast<std::uint8_t>(f.type);
      d[16] = f.length;
      d[17] = f.decimals;
      out.insert(out.end(), d.begin(), d.end());
    }
    if (terminator_) out.push_back(0x0D);
    for (const std::string& r : rows_) out.insert(out.end(), r.begin(), r.end());
    out.push_back(0x1A);
    return out;
  }

 private:
  struct Field {
    std::string name;
    char type;
    std::uint8_t length;
    std::uint8_t decimals;
  };
  std::vector<Field> fields_;
  std::vector<std::string> rows_;
  std::uint8_t languageDriver_ = 0;
  // While unset, bytes() works out the true value. A set one goes into the header as it is and
  // leaves the fields and rows untouched, even where they disagree.
  std::optional<std::uint32_t> statedRows_;
  std::optional<std::uint16_t> headerLength_;
  std::optional<std::uint16_t> rowLength_;
  bool terminator_ = true;
};

}  // namespace quillmap::testing
