// The platform calls of the browser build, over the files that
// MemoryFiles.h holds: a page has no file system, and a file mapped here is
// the held buffer itself, with no copy. One thread runs the program, so the
// table needs no lock.
#include "platform/MemoryFiles.h"
#include "platform/IconvNames.h"
#include "platform/Platform.h"

#include "text/Ascii.h"
#include "text/Decoding.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string_view>

namespace quillmap::platform {

// createMapping sets this same code for a file without bytes, so a caller comparing lastError()
// with it can tell an empty file from other failures.
const ErrorCode kEmptyFileError = ENODATA;
const ErrorCode kFileNotFoundError = ENOENT;
const ErrorCode kFileTooLargeError = EFBIG;
// This code does not go through strerror: errorText picks it out first and supplies the words
// itself.
const ErrorCode kNotRegularFileError = 0x51000001;

namespace {

// Bytes below size are the content, and bytes from size up to capacity are allocated but hold
// nothing meaningful. A newly created file has null data and both counts at 0 until its first
// growth.
struct HeldFile {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

// An open file or a mapping of one: both keep the file itself alive, as a
// descriptor keeps an unlinked file.
struct OpenObject {
  std::shared_ptr<HeldFile> file;
  bool writes = false;
};

// Built on first use, so a call made while other statics are still being constructed finds a ready
// table.
std::map<std::string, std::shared_ptr<HeldFile>>& files() {
  static std::map<std::string, std::shared_ptr<HeldFile>> held;
  return held;
}

std::map<Handle, OpenObject>& objects() {
  static std::map<Handle, OpenObject> open;
  return open;
}

// Handles count up and are not reused, so a closed handle stays unknown instead of naming a later
// object.
Handle nextHandle = 1;

Handle addObject(OpenObject object) {
  const Handle handle = nextHandle++;
  objects().emplace(handle, std::move(object));
  return handle;
}

// The pointer stays good while other handles are opened or closed, because map entries do not
// move; closing this handle ends it.
OpenObject* object(Handle handle) {
  auto found = objects().find(handle);
  if (found == objects().end()) {
    errno = EBADF;
    return nullptr;
  }
  return &found->second;
}

// Sets no errno on a miss: callers that report a reason set it themselves.
std::shared_ptr<HeldFile> find(const char* path) {
  auto found = files().find(path);
  return found == files().end() ? nullptr : found->second;
}

// Makes room without changing size. Doubling keeps many small appends cheap: at capacity 8, a need
// of 9 allocates 16, while a need of 40 allocates exactly 40. Growth moves the bytes, so pointers
// taken earlier no longer hold. When memory runs out the file is left as it was.
bool grow(HeldFile& file, std::size_t size) {
  if (size <= file.capacity) return true;
  const std::size_t capacity = std::max(size, file.capacity * 2);
  std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[capacity]);
  if (!data) {
    errno = ENOMEM;
    return false;
  }
  if (file.size > 0) std::memcpy(data.get(), file.data.get(), file.size);
  file.data = std::move(data);
  file.capacity = capacity;
  return true;
}

// Puts a new HeldFile under the name instead of emptying the old one, so handles and mappings
// opened earlier go on seeing the old bytes.
Handle createFile(const char* path, bool exclusive) {
  if (exclusive && find(path)) {
    errno = EEXIST;
    return kNoHandle;
  }
  auto file = std::make_shared<HeldFile>();
  files()[path] = file;
  return addObject({file, true});
}

}  // namespace

// The caller fills the returned buffer, whose bytes start out uninitialized. A file already held
// under the name is replaced, but only once the allocation has succeeded; on null it is still
// there.
std::uint8_t* holdFile(const std::string& name, std::size_t size) {
  auto file = std::make_shared<HeldFile>();
  // At least one byte, so that an empty file has storage to point at.
  file->data.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(size, 1)]);
  if (!file->data) return nullptr;
  file->size = size;
  file->capacity = size;
  files()[name] = file;
  return file->data.get();
}

// The span owns nothing: it ends when the file grows or its last owner lets go. A missing file and
// an empty one both give a span of length 0.
std::span<const std::uint8_t> heldFile(const std::string& name) {
  const std::shared_ptr<HeldFile> file = find(name.c_str());
  if (!file) return {};
  return {file->data.get(), file->size};
}

bool holdsFile(const std::string& name) { return find(name.c_str()) != nullptr; }

void dropFile(const std::string& name) { files().erase(name); }

ErrorCode lastError() { return static_cast<ErrorCode>(errno); }

std::string errorText(ErrorCode code) {
  if (code == kNotRegularFileError) return "not a regular file";
  return std::strerror(static_cast<int>(code));
}

Handle openFile(const char* path, OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadExisting: {
      std::shared_ptr<HeldFile> file = find(path);
      if (!file) {
        errno = ENOENT;
        return kNoHandle;
      }
      return addObject({file, false});
    }
    case OpenMode::ReadWriteAlways: {
      if (std::shared_ptr<HeldFile> file = find(path)) return addObject({file, true});
      return createFile(path, false);
    }
    case OpenMode::WriteExclusive: return createFile(path, true);
    case OpenMode::WriteTruncate: return createFile(path, false);
  }
  // Each case above returns, so only a mode outside them gets here.
  errno = EINVAL;
  return kNoHandle;
}

// Files and mappings share one table, so this closes either. The content stays under its name in
// files(); a second close of the same handle returns false.
bool closeHandle(Handle handle) { return objects().erase(handle) == 1; }

bool fileSize(Handle file, std::uint64_t& size) {
  const OpenObject* open = object(file);
  if (open == nullptr) return false;
  size = open->file->size;
  return true;
}

bool setFileLength(Handle file, std::uint64_t length) {
  OpenObject* open = object(file);
  if (open == nullptr) return false;
  if (length > SIZE_MAX || !grow(*open->file, static_cast<std::size_t>(length))) return false;
  HeldFile& held = *open->file;
  const auto size = static_cast<std::size_t>(length);
  // Shortening keeps the buffer, so old bytes remain past the end. Cutting 10 bytes to 4 and then
  // extending to 8 must clear bytes 4 to 7, or the old content would reappear.
  if (size > held.size) std::memset(held.data.get() + held.size, 0, size - held.size);
  held.size = size;
  return true;
}

// There is no file position: bytes go at the current end, so a write after setFileLength(file, 10)
// starts at offset 10. Room is made before size changes, so a failed write leaves the content
// alone.
bool writeFile(Handle file, const void* bytes, std::uint32_t count) {
  OpenObject* open = object(file);
  if (open == nullptr) return false;
  if (!open->writes) {
    errno = EBADF;
    return false;
  }
  HeldFile& held = *open->file;
  if (!grow(held, held.size + count)) return false;
  std::memcpy(held.data.get() + held.size, bytes, count);
  held.size += count;
  return true;
}

// Beyond the check for an empty file the size is not used here; mapView checks the length it is
// given. The mapping is an object of its own, so the file's handle may be closed before mapView is
// called.
Handle createMapping(Handle file, std::uint64_t size, bool writable) {
  const OpenObject* open = object(file);
  if (open == nullptr) return kNoHandle;
  if (size == 0 && open->file->size == 0) {
    errno = ENODATA;
    return kNoHandle;
  }
  // Only read-only views: a view is the buffer itself, which cannot grow in place.
  if (writable) {
    errno = ENOTSUP;
    return kNoHandle;
  }
  return addObject({open->file, false});
}

// For a file of 10 bytes, sizes 1 to 10 succeed, while 0 and 11 fail with EINVAL. A base is
// refused because the buffer already has its address. The view is not an owner: its bytes last
// while a name or a handle holds the file.
void* mapView(Handle mapping, std::uint64_t size, bool writable, void* base) {
  const OpenObject* open = object(mapping);
  if (open == nullptr) return nullptr;
  if (size == 0 || size > open->file->size || writable || base != nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  return open->file->data.get();
}

bool unmapView(void*, std::uint64_t) { return true; }

void* reserveAddressSpace(void*, std::uint64_t) {
  errno = ENOTSUP;
  return nullptr;
}

bool releaseAddressSpace(void*, std::uint64_t) { return true; }

void adviseSequential(const void*, std::uint64_t) {}

void adviseWillNeed(const void*, std::uint64_t) {}

void releaseReadPages(const void*, std::uint64_t) {}

// Built without threads: a page cannot share memory between workers
// without headers that a file opened from disk does not have.
unsigned processorCount() { return 1; }

PathKind pathKind(const char* path) { return find(path) ? PathKind::RegularFile : PathKind::Missing; }

std::string replacedFile(const char* path) { return path; }

// The file moves as a whole and keeps its identity. Handles still open on the file formerly at the
// target keep that one.
bool replaceFile(const char* from, const char* to) {
  auto found = files().find(from);
  if (found == files().end()) {
    errno = ENOENT;
    return false;
  }
  std::shared_ptr<HeldFile> file = found->second;
  // Erasing before inserting matters when both paths are equal: the other order would remove the
  // entry just written.
  files().erase(found);
  files()[to] = std::move(file);
  return true;
}

bool removeFile(const char* path) {
  if (files().erase(path) == 1) return true;
  errno = ENOENT;
  return false;
}

// The address of the HeldFile serves as its number, which is distinct among living files only: a
// freed address can return for another file.
bool fileIdentity(const char* path, FileIdentity& identity) {
  const std::shared_ptr<HeldFile> file = find(path);
  if (!file) return false;
  identity = {1, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(file.get()))};
  return true;
}

const char* nonRegularKind(const char*) { return nullptr; }

Handle createTemporaryFile(const char* path) { return createFile(path, true); }

void keepOnSignal() {}

// The folder is matched as a plain prefix. With "out/", the file "out/a" gives "a", while
// "out/b/c" is passed over because its rest still holds a slash.
std::vector<std::string> folderNames(const char* folder) {
  std::vector<std::string> names;
  const std::string_view prefix = folder;
  for (const auto& [name, file] : files()) {
    if (!std::string_view(name).starts_with(prefix)) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string_view::npos) names.emplace_back(rest);
  }
  return names;
}

// Held files live in this program's memory, so none can be left over from an earlier run.
bool removeIfAbandoned(const char*) { return false; }

void copyPermissions(Handle, const char*) {}

bool mayWrite(const char*) { return true; }

void prepareProcess(const char*) {}

void setFailedLine(const char*, bool) {}

// A held buffer cannot be cut short under a view.
void guardView(const void*, std::uint64_t, const char*) {}

void unguardView(const void*) {}

std::vector<std::string> argumentText(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string pathFromText(const std::string& text) { return text; }

std::string textOfPath(const std::string& path) { return path; }

// A plain byte search is enough for UTF-8, where no byte of a longer character equals an ASCII
// one.
const char* findEquals(const char* text) { return std::strchr(text, '='); }

bool namesEqual(const char* a, const char* b) { return text::equalsIgnoringCase(a, b); }

bool isAbsolutePath(const char* path) { return path[0] == '/'; }

// The length includes the slash: "a/b.txt" gives 2, "/x" gives 1 and "b.txt" gives 0.
std::size_t folderLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// musl's iconv knows 949 and 950 by their numbers, and 932 and 936 only by
// the names of the encodings they extend.
std::string iconvName(std::uint32_t codePage) {
  switch (codePage) {
    case 932: return "SHIFT_JIS";
    case 936: return "GBK";
    case 949: return "CP949";
    case 950: return "CP950";
    default: return {};
  }
}

// "-" is a held file of that name too: the page takes the document from it.
bool isStandardOutput(const char* path) { return std::strcmp(path, "-") == 0; }

// Each call starts an empty file under "-", and the earlier output loses its name.
Handle openStandardOutput() { return createFile("-", false); }

bool isTerminal(StandardStream) { return false; }

}  // namespace quillmap::platform
