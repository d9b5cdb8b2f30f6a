// A zip archive in memory: its central directory, read with every offset and
// size checked against the archive's bytes, and its members' contents.
// Stored members are spans of the archive; deflated ones are inflated into
// memory of their own. A directory that does not add up, a member that
// inflates past its declared size or a member the reader cannot decode is a
// Failure naming the archive and the member.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shapefile/ByteReader.h"

namespace quillmap {

struct ZipMember {
  std::string name;  // as the directory has it, "/" between folders
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;  // declared, inflated
  std::uint64_t headerOffset = 0;
};

class ZipArchive {
 public:
  // Reads the directory of `bytes`, which must outlive the archive; `name`
  // is the archive's in messages. Throws Failure.
  ZipArchive(Bytes bytes, std::string name);

  const std::vector<ZipMember>& members() const { return members_; }
  const std::string& name() const { return name_; }

  // Throws Failure when `member` is encrypted, compressed in a way the
  // reader has no decoder for, or its data does not lie inside the archive.
  void checkReadable(const ZipMember& member) const;

  // The contents of a member: a span of the archive when it is stored, else
  // `held` receives the inflated bytes and the span is of them. Throws
  // Failure for a member that is not readable, inflates to more or fewer
  // bytes than declared, more than memory can give, or fails its CRC. Members
  // may be read on several threads at once.
  Bytes read(const ZipMember& member, std::unique_ptr<std::uint8_t[]>& held) const;

 private:
  void readDirectory();
  // The first byte of a member's data, behind its local header.
  std::uint64_t dataOffset(const ZipMember& member) const;
  [[noreturn]] void fail(const std::string& reason) const;
  [[noreturn]] void failMember(const ZipMember& member, const std::string& reason) const;

  Bytes bytes_;
  std::string name_;
  std::vector<ZipMember> members_;
};

// Case-insensitive ends-with for member names.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix);

}  // namespace quillmap
