#include "platform/Platform.h"

#include <cstring>
#include <cwchar>

#include "text/Ascii.h"
#include "text/Decoding.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillmap::platform {

const ErrorCode kEmptyFileError = ERROR_FILE_INVALID;
const ErrorCode kFileNotFoundError = ERROR_FILE_NOT_FOUND;
const ErrorCode kFileTooLargeError = ERROR_FILE_TOO_LARGE;
// A customer code (bit 29): the reason names the kind of file instead.
const ErrorCode kNotRegularFileError = 0x20000001;

namespace {

HANDLE native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle fromNative(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

DWORD high(std::uint64_t n) { return static_cast<DWORD>(n >> 32); }
DWORD low(std::uint64_t n) { return static_cast<DWORD>(n); }

bool fitsSize(std::uint64_t size) {
  if (size <= SIZE_MAX) return true;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

// The length of the ANSI code page character at `p`: 2 for a lead byte
// followed by its trail byte, otherwise 1. A lead byte cut off by the
// terminator counts as a character of its own.
std::size_t charLength(const char* p) {
  return IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0' ? 2 : 1;
}

bool sameDoubleByte(const char* a, const char* b) {
  if (a[0] == b[0] && a[1] == b[1]) return true;
  char upperA[8];
  char upperB[8];
  int na = LCMapStringA(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, a, 2, upperA, sizeof upperA);
  int nb = LCMapStringA(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, b, 2, upperB, sizeof upperB);
  return na > 0 && na == nb && std::memcmp(upperA, upperB, static_cast<std::size_t>(na)) == 0;
}

// CON, NUL, COM1 and the other reserved names are devices in every folder
// and with any extension; \\.\ names the device namespace itself.
bool isDeviceName(const char* path) {
  if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
      path[2] == '.' && (path[3] == '\\' || path[3] == '/')) {
    return true;
  }
  const char* name = path;
  for (const char* p = path; *p != '\0'; p += charLength(p)) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  std::size_t length = 0;
  while (name[length] != '\0' && name[length] != '.' && name[length] != ':') ++length;
  while (length > 0 && name[length - 1] == ' ') --length;
  if (length < 3 || length > 7) return false;
  char stem[8] = {};
  for (std::size_t i = 0; i < length; ++i) stem[i] = text::toLowerAscii(name[i]);
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* device : kDevices) {
    if (std::strcmp(stem, device) == 0) return true;
  }
  return length == 4 && (std::memcmp(stem, "com", 3) == 0 || std::memcmp(stem, "lpt", 3) == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

ErrorCode lastError() { return GetLastError(); }

std::string errorText(ErrorCode code) {
  if (code == kNotRegularFileError) return "not a regular file";
  char buffer[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, n);
  // One line: inner line breaks become spaces, the trailing one goes.
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

Handle openFile(const char* path, OpenMode mode) {
  DWORD access = GENERIC_WRITE;
  DWORD share = 0;
  DWORD disposition = CREATE_ALWAYS;
  switch (mode) {
    case OpenMode::ReadExisting:
      access = GENERIC_READ;
      share = FILE_SHARE_READ;
      disposition = OPEN_EXISTING;
      break;
    case OpenMode::ReadWriteAlways:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case OpenMode::WriteExclusive: disposition = CREATE_NEW; break;
    case OpenMode::WriteTruncate: disposition = CREATE_ALWAYS; break;
  }
  HANDLE file =
      CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoHandle;
  // Only a file on a disk is read: a pipe or a device could block.
  if (mode == OpenMode::ReadExisting && GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastError(kNotRegularFileError);
    return kNoHandle;
  }
  return fromNative(file);
}

bool closeHandle(Handle handle) {
  if (!isValid(handle)) return false;
  return CloseHandle(native(handle)) != 0;
}

// GetFileSize and SetFilePointer return all ones both for a failure and for
// a valid low part; only a cleared last error tells them apart. A success
// puts back the code that was there, which a caller cleaning up after a
// failure has yet to read.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : saved_(GetLastError()) { SetLastError(NO_ERROR); }
  bool failed(DWORD result) const { return result == 0xFFFFFFFF && GetLastError() != NO_ERROR; }
  void restore() const { SetLastError(saved_); }

 private:
  DWORD saved_;
};

bool fileSize(Handle file, std::uint64_t& size) {
  DWORD sizeHigh = 0;
  LastErrorKeeper keeper;
  DWORD sizeLow = GetFileSize(native(file), &sizeHigh);
  if (keeper.failed(sizeLow)) return false;
  keeper.restore();
  size = std::uint64_t{sizeHigh} << 32 | sizeLow;
  return true;
}

bool setFileLength(Handle file, std::uint64_t length) {
  LONG distanceHigh = static_cast<LONG>(high(length));
  LastErrorKeeper keeper;
  DWORD result =
      SetFilePointer(native(file), static_cast<LONG>(low(length)), &distanceHigh, FILE_BEGIN);
  if (keeper.failed(result) || !SetEndOfFile(native(file))) return false;
  keeper.restore();
  return true;
}

bool writeFile(Handle file, const void* bytes, std::uint32_t count) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(native(file), p, count, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    p += written;
    count -= written;
  }
  return true;
}

Handle createMapping(Handle file, std::uint64_t size, bool writable) {
  HANDLE mapping = CreateFileMappingA(native(file), nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                                      high(size), low(size), nullptr);
  return mapping == nullptr ? kNoHandle : fromNative(mapping);
}

void* mapView(Handle mapping, std::uint64_t size, bool writable, void* base) {
  if (!fitsSize(size)) return nullptr;
  DWORD access = writable ? FILE_MAP_WRITE : FILE_MAP_READ;
  auto length = static_cast<SIZE_T>(size);
  if (base == nullptr) return MapViewOfFile(native(mapping), access, 0, 0, length);
  return MapViewOfFileEx(native(mapping), access, 0, 0, length, base);
}

bool unmapView(void* address, std::uint64_t) { return UnmapViewOfFile(address) != 0; }

void* reserveAddressSpace(void* address, std::uint64_t size) {
  if (!fitsSize(size)) return nullptr;
  void* result = VirtualAlloc(address, static_cast<SIZE_T>(size), MEM_RESERVE, PAGE_READWRITE);
  if (result != nullptr && address != nullptr && result != address) {
    // An address off the allocation granularity is rounded down.
    VirtualFree(result, 0, MEM_RELEASE);
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  return result;
}

bool releaseAddressSpace(void* address, std::uint64_t) {
  return VirtualFree(address, 0, MEM_RELEASE) != 0;
}

void adviseSequential(const void*, std::uint64_t) {}

// The system trims the working set of a mapped view on its own.
void releaseReadPages(const void*, std::uint64_t) {}

// PrefetchVirtualMemory is not in every system this program runs on.
void adviseWillNeed(const void*, std::uint64_t) {}

unsigned processorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  unsigned count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    for (; process != 0; process &= process - 1) ++count;
  }
  return count > 0 ? count : 1;
}

PathKind pathKind(const char* path) {
  if (isDeviceName(path)) return PathKind::Other;
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  // A link is not replaced by a file but written through, as elsewhere.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    return PathKind::Other;
  }
  return PathKind::RegularFile;
}

std::string replacedFile(const char* path) {
  return pathKind(path) == PathKind::Other ? std::string() : std::string(path);
}

bool replaceFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool removeFile(const char* path) { return DeleteFileA(path) != 0; }

bool fileIdentity(const char* path, FileIdentity& identity) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!ok) return false;
  identity = {info.dwVolumeSerialNumber,
              (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

const char* nonRegularKind(const char* path) {
  if (isDeviceName(path)) return "a device";
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a directory";
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (type == FILE_TYPE_PIPE) return "a pipe";
  if (type == FILE_TYPE_CHAR) return "a character device";
  return type == FILE_TYPE_DISK ? nullptr : "not a regular file";
}

namespace {

// Read by the console handler, which runs on a thread of its own.
char temporaryPath[MAX_PATH + 1];
volatile LONG temporaryArmed = 0;

BOOL WINAPI onConsoleEnd(DWORD) {
  // The file was opened for shared deletion: it goes when the process ends.
  if (temporaryArmed) DeleteFileA(temporaryPath);
  return FALSE;  // the default handler ends the process
}

}  // namespace

Handle createTemporaryFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoHandle;
  const std::size_t length = std::strlen(path);
  if (length < sizeof temporaryPath) {
    InterlockedExchange(&temporaryArmed, 0);
    std::memcpy(temporaryPath, path, length + 1);
    InterlockedExchange(&temporaryArmed, 1);
  }
  return fromNative(file);
}

void keepOnSignal() { InterlockedExchange(&temporaryArmed, 0); }

std::vector<std::string> folderNames(const char* folder) {
  std::vector<std::string> names;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// The owner is not checked: the folder's access rules decide who may
// remove a file, and checking a file's owner needs more than KERNEL32.
bool removeIfAbandoned(const char* path) {
  // Opened for no sharing: that fails while another process has it open.
  HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  FILETIME created, exited, kernel, user;
  const bool old = GetFileInformationByHandle(file, &info) &&
                   !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                   GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) &&
                   CompareFileTime(&info.ftLastWriteTime, &created) < 0;
  CloseHandle(file);
  return old && DeleteFileA(path);
}

// The new file takes its permissions from the folder, as any new file does;
// a read-only target is refused by mayWrite before.
void copyPermissions(Handle, const char*) {}

bool mayWrite(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  SetLastError(ERROR_ACCESS_DENIED);
  return false;
}

// The standard handles of a Windows process are not reused by files it
// opens, and there is no file size limit signal.
void prepareProcess(const char*) { SetConsoleCtrlHandler(onConsoleEnd, TRUE); }

// Guarded views fail on POSIX systems only.
void setFailedLine(const char*, bool) {}

// Windows refuses to shorten a file that has a mapped view.
void guardView(const void*, std::uint64_t, const char*) {}
void unguardView(const void*) {}

// Arguments arrive in the ANSI code page, where a trail byte of a
// double-byte character may look like an ASCII character.
const char* findEquals(const char* text) {
  for (const char* p = text; *p != '\0'; p += charLength(p)) {
    if (*p == '=') return p;
  }
  return nullptr;
}

bool namesEqual(const char* a, const char* b) {
  for (;;) {
    std::size_t na = charLength(a);
    std::size_t nb = charLength(b);
    if (na != nb) return false;
    if (na == 2) {
      if (!sameDoubleByte(a, b)) return false;
    } else {
      if (text::toLowerAscii(*a) != text::toLowerAscii(*b)) return false;
      if (*a == '\0') return true;
    }
    a += na;
    b += nb;
  }
}

bool isAbsolutePath(const char* path) {
  const char c = path[0];
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return c == '/' || c == '\\' || (letter && path[1] == ':');
}

// A "\" may be the second byte of a double-byte character: walk by
// characters.
std::size_t folderLength(const char* path) {
  std::size_t length = isAbsolutePath(path) && path[0] != '/' && path[0] != '\\' ? 2 : 0;
  for (const char* p = path; *p != '\0'; p += charLength(p)) {
    if (*p == '/' || *p == '\\') length = static_cast<std::size_t>(p - path) + 1;
  }
  return length;
}

namespace {

std::wstring& wideBuffer(void* state) { return *static_cast<std::wstring*>(state); }

void appendWide(std::string& out, const wchar_t* text, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = static_cast<char16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = text::kReplacement;
    }
    text::appendCodePoint(out, c);
  }
}

// Text in the ANSI code page, converted as the system makes the narrow
// command line from the wide one.
std::string ansiText(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

std::string utf8FromAnsi(const char* text) {
  std::string out;
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return out;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  appendWide(out, wide.data(), static_cast<std::size_t>(n - 1));
  return out;
}

struct StartupInfo {
  int newMode;
};

extern "C" __declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv,
                                                            wchar_t*** environment, int expand,
                                                            StartupInfo* info);

struct WideArguments {
  int count = 0;
  wchar_t** values = nullptr;
};

// The C library's wide arguments, split by the rules that split the narrow
// ones, so that they stand at the same places. Read once: the library keeps
// them.
const WideArguments& wideArguments() {
  static const WideArguments arguments = [] {
    WideArguments wide;
    wchar_t** environment = nullptr;
    StartupInfo info{0};
    if (__wgetmainargs(&wide.count, &wide.values, &environment, 0, &info) != 0) wide = {};
    return wide;
  }();
  return arguments;
}

}  // namespace

std::vector<std::string> argumentText(int argc, const char* const* argv) {
  const WideArguments& wide = wideArguments();
  std::vector<std::string> text;
  for (int i = 0; i < argc; ++i) {
    const char* narrow = argv[i] ? argv[i] : "";
    std::string utf8;
    bool same = i < wide.count && wide.values[i] != nullptr && ansiText(wide.values[i]) == narrow;
    if (same) {
      appendWide(utf8, wide.values[i], std::wcslen(wide.values[i]));
      // A character the code page shows as "=" must not split name and value
      // differently from the narrow argument.
      same = (findEquals(narrow) != nullptr) == (utf8.find('=') != std::string::npos);
    }
    text.push_back(same ? std::move(utf8) : utf8FromAnsi(narrow));
  }
  return text;
}

std::string pathFromText(const std::string& text) {
  if (text.empty() || GetACP() == CP_UTF8) return text;
  // Recipe lines are far below the converters' int lengths.
  if (text.size() > 0x7FFFFFFF) return "?";
  const int length = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (n <= 0) return "?";
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), n);
  const int m =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, "?", nullptr);
  if (m <= 0) return "?";
  std::string path(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), n, path.data(), m, "?", nullptr);
  return path;
}

std::string textOfPath(const std::string& path) { return utf8FromAnsi(path.c_str()); }

CodePageConverter::CodePageConverter(std::uint32_t codePage) : codePage_(codePage) {
  if (IsValidCodePage(codePage) == 0) return;
  state_ = new std::wstring;
  open_ = true;
}

CodePageConverter::~CodePageConverter() { delete static_cast<std::wstring*>(state_); }

void CodePageConverter::appendUtf8(std::string& out, const std::uint8_t* bytes,
                                   std::size_t count) {
  if (!open_ || count > 0x7FFFFFFF) {
    for (std::size_t i = 0; i < count; ++i) text::appendCodePoint(out, text::kReplacement);
    return;
  }
  if (count == 0) return;
  std::wstring& wide = wideBuffer(state_);
  wide.resize(count);
  const char* in = reinterpret_cast<const char*>(bytes);
  int n = MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, in, static_cast<int>(count),
                              wide.data(), static_cast<int>(count));
  if (n > 0) {
    appendWide(out, wide.data(), static_cast<std::size_t>(n));
    return;
  }
  // Some sequence is undefined: character by character, each undefined
  // one a replacement.
  for (std::size_t i = 0; i < count;) {
    std::size_t length = IsDBCSLeadByteEx(codePage_, bytes[i]) && i + 1 < count ? 2 : 1;
    wchar_t one[2];
    int m = MultiByteToWideChar(codePage_, MB_ERR_INVALID_CHARS, in + i,
                                static_cast<int>(length), one, 2);
    if (m > 0) {
      appendWide(out, one, static_cast<std::size_t>(m));
    } else {
      text::appendCodePoint(out, text::kReplacement);
    }
    i += length;
  }
}

bool isStandardOutput(const char* path) { return std::strcmp(path, "-") == 0; }

Handle openStandardOutput() {
  HANDLE process = GetCurrentProcess();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return kNoHandle;
  }
  return fromNative(copy);
}

bool isTerminal(StandardStream stream) {
  // A console handle has a console mode; files and pipes have none.
  DWORD mode = 0;
  HANDLE handle =
      ::GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace quillmap::platform
