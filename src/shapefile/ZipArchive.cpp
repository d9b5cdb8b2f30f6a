/*
 * Reads a zip archive from its end backwards and hands out its members' contents. The constructor
 * finds the end record, follows it to the central directory and fills the member list from it, so
 * an archive that got constructed has had its directory walked. read() goes from a member through
 * checkReadable and the local header to the data, then either returns a span of the archive or
 * inflates into the caller's buffer and compares length and CRC with the directory's. Numbers that
 * come from the archive lead to bytes only after a bounds check, and what does not fit is thrown
 * as a Failure.
 */
#include "shapefile/ZipArchive.h"

#include <algorithm>
#include <limits>
#include <new>

#include <zlib.h>

#include "diag/Failure.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

using text::quoted;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// Sizes of the records' fixed parts in bytes. Names, extra fields and comments come behind them,
// so a directory entry's name starts at its byte 46.
constexpr std::uint64_t kEndSize = 22;
constexpr std::uint64_t kLocatorSize = 20;
constexpr std::uint64_t kZip64EndSize = 56;
constexpr std::uint64_t kEntrySize = 46;
constexpr std::uint64_t kLocalSize = 30;
// The end record sits within its comment's largest length of the end.
constexpr std::uint64_t kLargestComment = 0xffff;
constexpr std::uint16_t kZip64Extra = 0x0001;
constexpr std::uint16_t kEncrypted = 0x0001;
constexpr std::uint16_t kStrongEncryption = 0x0040;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Stands where the real method would be, so checkReadable looks for it before it judges the
// method.
constexpr std::uint16_t kAesEncrypted = 99;
// Deflate cannot do better than about 1032 to 1: a member that says it
// inflates to more than that of its compressed size lies.
constexpr std::uint64_t kLargestRatio = 1032;
// zlib counts in 32-bit units.
constexpr std::uint64_t kZlibChunk = 1u << 30;

// Little-endian, as zip stores its numbers: the bytes 50 4b give 0x4b50. None of the three loaders
// checks bounds; the caller must have done so.
std::uint16_t load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Unsigned, so that 0xffffffff widens to 4294967295 in 64 bits and not to a huge wrapped value.
std::uint32_t load32(const std::uint8_t* p) { return static_cast<std::uint32_t>(loadLittleInt32(p)); }
// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
std::uint64_t load64(const std::uint8_t* p) { return load32(p) | std::uint64_t{load32(p + 4)} << 32; }

// Serves the message of checkReadable alone; for null that prints the method's number instead.
const char* methodName(std::uint16_t method) {
  switch (method) {
    case 1: return "shrunk";
    case 6: return "imploded";
    case 9: return "Deflate64";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 93: return "Zstandard";
    case 95: return "xz";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    default: return nullptr;
  }
}

}  // namespace

// The length is compared first, as the subtraction would wrap around for a text shorter than the
// suffix.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text::equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// The span and the name must be set before the directory is read, which uses both, the name for
// its messages.
ZipArchive::ZipArchive(Bytes bytes, std::string name) : bytes_(bytes), name_(std::move(name)) {
  readDirectory();
}

void ZipArchive::fail(const std::string& reason) const { throw Failure(quoted(name_) + " " + reason); }

void ZipArchive::failMember(const ZipMember& member, const std::string& reason) const {
  throw Failure(quoted(name_) + ": the member " + quoted(member.name) + " " + reason);
}

// Fills members_ in the directory's order or throws. It goes from the end record, by way of the
// Zip64 record if there is one, to the directory, and then from entry to entry.
void ZipArchive::readDirectory() {
  const std::uint64_t size = bytes_.size();
  // Also keeps size - kEndSize below from wrapping around.
  if (size < kEndSize) fail("is not a zip archive: it is too short to hold a directory");
  // The last end record: a comment may hold the signature's bytes, so the
  // search goes from the end backwards and takes the first whose comment
  // reaches the end exactly, else the first found.
  const std::uint64_t lowest = size - kEndSize > kLargestComment ? size - kEndSize - kLargestComment : 0;
  // The largest value means "none found"; 0 could not, as an archive without members may have its
  // end record at offset 0.
  std::uint64_t end = std::numeric_limits<std::uint64_t>::max();
  // The test comes before the decrement, so that an unsigned counter can reach 0: with 100 bytes
  // `at` starts as 79 and the body sees 78 down to 0.
  for (std::uint64_t at = size - kEndSize + 1; at-- > lowest;) {
    if (load32(bytes_.data() + at) != kEndSignature) continue;
    if (end == std::numeric_limits<std::uint64_t>::max()) end = at;
    if (at + kEndSize + load16(bytes_.data() + at + 20) == size) {
      end = at;
      break;
    }
  }
  if (end == std::numeric_limits<std::uint64_t>::max()) {
    fail("is not a zip archive, or it is cut short: it has no end of directory record");
  }
  const std::uint8_t* e = bytes_.data() + end;
  // Held wider than the 16 and 32 bits they are stored in, so that the Zip64 record's values can
  // replace them.
  std::uint64_t disk = load16(e + 4);
  std::uint64_t directoryDisk = load16(e + 6);
  std::uint64_t count = load16(e + 10);
  std::uint64_t directorySize = load32(e + 12);
  std::uint64_t directoryOffset = load32(e + 16);
  // All ones in a narrow field says that the real value stands in the Zip64 record.
  const bool zip64 = count == 0xffff || directorySize == 0xffffffff || directoryOffset == 0xffffffff;
  // The locator sits directly before the end record. When it is there its record is used, whether
  // or not a narrow field is all ones.
  if (end >= kLocatorSize && load32(e - kLocatorSize) == kZip64LocatorSignature) {
    const std::uint64_t recordOffset = load64(e - kLocatorSize + 8);
    if (!fits(bytes_, recordOffset, kZip64EndSize) ||
        load32(bytes_.data() + recordOffset) != kZip64EndSignature) {
      fail("has a Zip64 end of directory locator that points at no Zip64 record");
    }
    const std::uint8_t* z = bytes_.data() + recordOffset;
    disk = load32(z + 16);
    directoryDisk = load32(z + 20);
    count = load64(z + 32);
    directorySize = load64(z + 40);
    directoryOffset = load64(z + 48);
  } else if (zip64) {
    fail("is cut short or damaged: it needs a Zip64 end of directory record and has none");
  }
  // Disks are numbered from 0, so an archive in one piece has 0 in both.
  if (disk != 0 || directoryDisk != 0) fail("spans several disks, which is not supported");
  if (!fits(bytes_, directoryOffset, directorySize)) {
    fail("has a directory of " + std::to_string(directorySize) + " bytes at offset " +
         std::to_string(directoryOffset) + ", past its end of " + std::to_string(size) +
         " bytes: it is cut short or damaged");
  }
  // Believed only as far as the directory's bytes can hold entries.
  if (count > directorySize / kEntrySize) {
    fail("says its directory holds " + std::to_string(count) + " members, more than its " +
         std::to_string(directorySize) + " bytes can hold");
  }
  // The check above bounds this: a directory of 100 bytes passes with at most 100 / 46 = 2
  // members, so a false count cannot reserve more than the directory's size warrants.
  members_.reserve(static_cast<std::size_t>(count));
  const Bytes directory = bytes_.subspan(static_cast<std::size_t>(directoryOffset),
                                         static_cast<std::size_t>(directorySize));
  // Counted from the directory's start, not the archive's. Entries differ in length, so each is
  // found by adding up those before it.
  std::uint64_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string where = "directory entry " + std::to_string(i + 1);
    if (!fits(directory, at, kEntrySize) || load32(directory.data() + at) != kEntrySignature) {
      fail("has a damaged directory: " + where + " is not where the one before it ends");
    }
    const std::uint8_t* d = directory.data() + at;
    ZipMember member;
    member.flags = load16(d + 8);
    member.method = load16(d + 10);
    member.crc = load32(d + 16);
    member.compressedSize = load32(d + 20);
    member.size = load32(d + 24);
    const std::uint64_t nameLength = load16(d + 28);
    const std::uint64_t extraLength = load16(d + 30);
    const std::uint64_t commentLength = load16(d + 32);
    std::uint64_t memberDisk = load16(d + 34);
    member.headerOffset = load32(d + 42);
    // Must precede the reads of the name and the extra field below. Three 16-bit lengths cannot
    // overflow the 64-bit sum.
    if (!fits(directory, at + kEntrySize, nameLength + extraLength + commentLength)) {
      fail("has a damaged directory: " + where + " runs past its end");
    }
    const char* name = reinterpret_cast<const char*>(d + kEntrySize);
    member.name.assign(name, static_cast<std::size_t>(nameLength));
    if (member.name.find('\0') != std::string::npos) {
      fail("has a damaged directory: the name of " + where + " holds a NUL byte");
    }
    // The Zip64 extra field holds, in this order, the fields that are all ones.
    Bytes extra = directory.subspan(static_cast<std::size_t>(at + kEntrySize + nameLength),
                                    static_cast<std::size_t>(extraLength));
    // A run of blocks, each a 2-byte id, a 2-byte length and that many bytes. A block that
    // overruns the field ends the walk without a Failure.
    for (std::uint64_t x = 0; fits(extra, x, 4);) {
      const std::uint16_t id = load16(extra.data() + x);
      const std::uint64_t length = load16(extra.data() + x + 2);
      if (!fits(extra, x + 4, length)) break;
      if (id == kZip64Extra) {
        Bytes field = extra.subspan(static_cast<std::size_t>(x + 4), static_cast<std::size_t>(length));
        std::uint64_t f = 0;
        // A field that is not all ones has no place in the block, so `f` moves on just for those
        // that are. With the size and the header offset all ones and the compressed size 500, the
        // size is read from byte 0 and the offset from byte 8.
        for (std::uint64_t* value : {&member.size, &member.compressedSize, &member.headerOffset}) {
          if (*value != 0xffffffff) continue;
          if (!fits(field, f, 8)) fail("has a damaged directory: the Zip64 field of " + where + " is short");
          *value = load64(field.data() + f);
          f += 8;
        }
        // The disk number comes last, and its mark is 0xffff because the entry holds it in 16
        // bits.
        if (memberDisk == 0xffff && fits(field, f, 4)) memberDisk = load32(field.data() + f);
      }
      x += 4 + length;
    }
    if (memberDisk != 0) fail("spans several disks, which is not supported");
    // Has to wait for the Zip64 block, which may have replaced the offset. Local headers lie ahead
    // of the directory.
    if (member.headerOffset >= directoryOffset) {
      failMember(member, "starts at offset " + std::to_string(member.headerOffset) +
                             ", not before the directory: the directory is damaged");
    }
    members_.push_back(std::move(member));
    at += kEntrySize + nameLength + extraLength + commentLength;
  }
}

// Name and extra field lengths are taken from the local header, as they may differ from the
// directory's; the compressed size is the directory's. A header at 0 with a name of 5 bytes and an
// extra field of 28 puts the data at 30 + 5 + 28 = 63.
std::uint64_t ZipArchive::dataOffset(const ZipMember& member) const {
  if (!fits(bytes_, member.headerOffset, kLocalSize) ||
      load32(bytes_.data() + member.headerOffset) != kLocalSignature) {
    failMember(member, "has no local header where the directory says: the archive is damaged");
  }
  const std::uint8_t* l = bytes_.data() + member.headerOffset;
  const std::uint64_t start = member.headerOffset + kLocalSize + load16(l + 26) + load16(l + 28);
  if (!fits(bytes_, start, member.compressedSize)) {
    failMember(member, "has " + std::to_string(member.compressedSize) +
                           " bytes of data past the archive's end: it is cut short or damaged");
  }
  return start;
}

// Encryption is tested first, so that an AES member is reported as encrypted and not as using an
// unknown method.
void ZipArchive::checkReadable(const ZipMember& member) const {
  if (member.method == kAesEncrypted || (member.flags & (kEncrypted | kStrongEncryption)) != 0) {
    failMember(member, "is encrypted, which is not supported");
  }
  if (member.method != kStored && member.method != kDeflated) {
    const char* known = methodName(member.method);
    failMember(member, "is compressed with " +
                           (known != nullptr ? std::string(known)
                                             : "method " + std::to_string(member.method)) +
                           ", which is not supported (only stored and deflated members are)");
  }
  // dataOffset checks compressedSize against the archive while read() spans `size` bytes of a
  // stored member; being equal, the one check covers the other.
  if (member.method == kStored && member.compressedSize != member.size) {
    failMember(member, "is stored, but its directory entry gives two sizes: the archive is damaged");
  }
  // Dividing avoids the overflow a product could have. Rounding down allows a little more than the
  // ratio: 10 compressed bytes pass up to 11351, and 11352 / 1032 = 11 fails.
  if (member.method == kDeflated && member.size / kLargestRatio > member.compressedSize) {
    failMember(member, "says it inflates to " + std::to_string(member.size) + " bytes from " +
                           std::to_string(member.compressedSize) +
                           ", more than deflate can: the archive is damaged or a zip bomb");
  }
  // Called for its Failure; the offset is not needed here.
  dataOffset(member);
}

Bytes ZipArchive::read(const ZipMember& member, std::unique_ptr<std::uint8_t[]>& held) const {
  checkReadable(member);
  const std::uint64_t start = dataOffset(member);
  if (member.method == kStored) {
    return bytes_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(member.size));
  }
  const std::string inflated = "inflates to " + std::to_string(member.size) + " bytes, ";
  // Matters where size_t has 32 bits: the casts below would cut the size short.
  if (member.size > std::numeric_limits<std::size_t>::max()) {
    failMember(member, inflated + "more than this program can address");
  }
  // With nothrow a refused allocation comes back as null and can be reported with the member's
  // name. The bytes start uninitialised, but the span is returned only after outLeft has come down
  // to 0, when all of the declared ones are written.
  held.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(static_cast<std::size_t>(member.size), 1)]);
  if (!held) failMember(member, inflated + "more than memory can give");

  z_stream stream{};
  // Negative window bits select raw deflate: zip members carry no zlib header or checksum, which
  // is why the CRC is computed below.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) failMember(member, "cannot be inflated: zlib has no memory");
  // Frees zlib's state on every way out from here, the thrown Failures included.
  struct End {
    z_stream& s;
    ~End() { inflateEnd(&s); }
  } ending{stream};
  const std::uint8_t* in = bytes_.data() + start;
  std::uint64_t inLeft = member.compressedSize;
  std::uint8_t* out = held.get();
  std::uint64_t outLeft = member.size;
  std::uint8_t spare = 0;  // where output past the declared size would go
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    const uInt inChunk = static_cast<uInt>(std::min(inLeft, kZlibChunk));
    const uInt outChunk = static_cast<uInt>(std::min(outLeft, kZlibChunk));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = inChunk;
    // With the declared size filled, or 0 from the start, inflate may still have to read the end
    // mark. One spare byte gives it room, and a byte written there proves that the member is too
    // long.
    stream.next_out = outChunk > 0 ? out : &spare;
    stream.avail_out = outChunk > 0 ? outChunk : 1;
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::uint64_t used = inChunk - stream.avail_in;
    in += used;
    inLeft -= used;
    if (outChunk == 0 && stream.avail_out == 0) {
      failMember(member, "inflates to more than its declared " + std::to_string(member.size) +
                             " bytes: the archive is damaged or a zip bomb");
    }
    // Bytes are added to the CRC and taken off outLeft before the status is looked at, so the last
    // chunk counts too.
    const std::uint64_t made = outChunk > 0 ? outChunk - stream.avail_out : 0;
    crc = crc32_z(crc, out, static_cast<z_size_t>(made));
    out += made;
    outLeft -= made;
    if (status == Z_STREAM_END) break;
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
      failMember(member, "is damaged: " +
                             std::string(stream.msg != nullptr ? stream.msg : "invalid deflate data"));
    }
    if (status == Z_MEM_ERROR) failMember(member, "cannot be inflated: zlib has no memory");
    // Used-up input alone is no error, as zlib may still hold output to give. A pass that neither
    // reads nor writes anything with no input left would repeat forever.
    if (inLeft == 0 && stream.avail_in == 0 && used == 0 && made == 0) {
      failMember(member, "ends before its deflated data does: the archive is cut short or damaged");
    }
  }
  if (outLeft != 0) {
    failMember(member, "inflates to " + std::to_string(member.size - outLeft) +
                           " bytes, fewer than its declared " + std::to_string(member.size) +
                           ": the archive is damaged");
  }
  if (crc != member.crc) failMember(member, "fails its CRC check: the archive is damaged");
  // Points into `held`, so it is good for as long as the caller keeps that buffer.
  return Bytes(held.get(), static_cast<std::size_t>(member.size));
}

}  // namespace quillmap
