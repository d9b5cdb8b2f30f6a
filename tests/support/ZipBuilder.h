// Builds zip archives in memory for tests: stored or deflated members, in
// plain or Zip64 form, with the directory's fields open to be broken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

namespace quillmap::testing {

// One member to write. The optional fields change only what the headers say and leave the packed
// bytes alone, so that a test can make the two disagree.
struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = true;
  std::uint16_t flags = 0;
  std::optional<std::uint16_t> method = std::nullopt;  // overrides the one written
  // Replaces the uncompressed size wherever it is written; the packed size has no such override.
  std::optional<std::uint32_t> declaredSize = std::nullopt;
  std::optional<std::uint32_t> crc = std::nullopt;
};

// Members are only collected by add(), and build() writes them in that order. It changes nothing
// in the builder, so it can be called again after more members are added.
class ZipBuilder {
 public:
  ZipBuilder& add(ZipEntry entry) {
    entries_.push_back(std::move(entry));
    return *this;
  }
  ZipBuilder& add(std::string name, std::string data, bool deflate = true) {
    return add(ZipEntry{.name = std::move(name), .data = std::move(data), .deflate = deflate});
  }
  // Sizes and offsets in Zip64 fields and a Zip64 end record.
  ZipBuilder& zip64() {
    zip64_ = true;
    return *this;
  }

  std::vector<std::uint8_t> build() const {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> directory;
    // Each round writes the local header and data to out and the matching entry to directory,
    // which is appended after the last member.
    for (const ZipEntry& e : entries_) {
      const std::string packed = e.deflate ? deflated(e.data) : e.data;
      // The checksum is taken over the unpacked data, for deflated members as well.
      const std::uint32_t crc =
          e.crc.value_or(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                          static_cast<uInt>(e.data.size()))));
      const std::uint16_t method = e.method.value_or(e.deflate ? 8 : 0);
      const std::uint64_t size = e.declaredSize.value_or(static_cast<std::uint32_t>(e.data.size()));
      // Taken before the header is written, so that it points at the header's signature.
      const std::uint64_t offset = out.size();
      put32(out, 0x04034b50);
      put16(out, 20), put16(out, e.flags), put16(out, method), put32(out, 0);
      put32(out, crc), put32(out, static_cast<std::uint32_t>(packed.size()));
      put32(out, static_cast<std::uint32_t>(size));
      put16(out, static_cast<std::uint16_t>(e.name.size())), put16(out, 0);
      out.insert(out.end(), e.name.begin(), e.name.end());
      out.insert(out.end(), packed.begin(), packed.end());

      put32(directory, 0x02014b50);
      put16(directory, 45), put16(directory, 45), put16(directory, e.flags), put16(directory, method);
      put32(directory, 0), put32(directory, crc);
      // In Zip64 form, all ones send the reader to the extra field for the real value. The local
      // header above keeps its 32-bit sizes in both forms.
      put32(directory, zip64_ ? 0xffffffff : static_cast<std::uint32_t>(packed.size()));
      put32(directory, zip64_ ? 0xffffffff : static_cast<std::uint32_t>(size));
      put16(directory, static_cast<std::uint16_t>(e.name.size()));
      put16(directory, zip64_ ? 28 : 0);
      put16(directory, 0), put16(directory, 0), put16(directory, 0), put32(directory, 0);
      put32(directory, zip64_ ? 0xffffffff : static_cast<std::uint32_t>(offset));
      directory.insert(directory.end(), e.name.begin(), e.name.end());
      if (zip64_) {
        // The extra field is 2 + 2 + 3 * 8 = 28 bytes long, the length stated above. The format
        // fixes the order of the values: unpacked size, packed size, offset.
        put16(directory, 1), put16(directory, 24);
        put64(directory, size), put64(directory, packed.size()), put64(directory, offset);
      }
    }
    const std::uint64_t directoryOffset = out.size();
    out.insert(out.end(), directory.begin(), directory.end());
    if (zip64_) {
      // The locator written after this record must point back to its start. The 44 counts what
      // follows the size field: 2 + 2 + 4 + 4 + 4 * 8.
      const std::uint64_t record = out.size();
      put32(out, 0x06064b50), put64(out, 44), put16(out, 45), put16(out, 45), put32(out, 0);
      put32(out, 0), put64(out, entries_.size()), put64(out, entries_.size());
      put64(out, directory.size()), put64(out, directoryOffset);
      put32(out, 0x07064b50), put32(out, 0), put64(out, record), put32(out, 1);
    }
    put32(out, 0x06054b50), put16(out, 0), put16(out, 0);
    put16(out, zip64_ ? 0xffff : static_cast<std::uint16_t>(entries_.size()));
    put16(out, zip64_ ? 0xffff : static_cast<std::uint16_t>(entries_.size()));
    put32(out, zip64_ ? 0xffffffff : static_cast<std::uint32_t>(directory.size()));
    put32(out, zip64_ ? 0xffffffff : static_cast<std::uint32_t>(directoryOffset));
    put16(out, 0);
    return out;
  }

  static std::string deflated(const std::string& data) {
    z_stream s{};
    // Negative window bits give raw deflate data without zlib's own header and checksum, as zip
    // members need it.
    deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound allows for the worst case, so one call with Z_FINISH can complete. The string
    // is then cut to the bytes produced.
    std::string out(deflateBound(&s, static_cast<uLong>(data.size())), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
  }

 private:
  // Low byte first. put32 and put64 build on this with the low half first, so 0x04034b50 comes out
  // as 50 4b 03 04.
  static void put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x)), v.push_back(static_cast<std::uint8_t>(x >> 8));
  }
  static void put32(std::vector<std::uint8_t>& v, std::uint32_t x) { put16(v, x & 0xffff), put16(v, x >> 16); }
  static void put64(std::vector<std::uint8_t>& v, std::uint64_t x) {
    put32(v, static_cast<std::uint32_t>(x)), put32(v, static_cast<std::uint32_t>(x >> 32));
  }

  std::vector<ZipEntry> entries_;
  bool zip64_ = false;
};

}  // namespace quillmap::testing
