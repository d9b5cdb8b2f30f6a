// The few system services the program needs: files, memory mappings,
// address-space reservations and error texts. Everything else is
// platform-free. The calls follow the shape of the Win32 file-mapping API so
// that the mapped file reads the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmap::platform {

// An opaque system handle. Every call that fails to give one gives
// kNoHandle, whatever the system's own failure value is.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = 0;

inline bool isValid(Handle handle) { return handle != kNoHandle; }

// The system's error code (errno, or GetLastError on Windows).
using ErrorCode = std::uint32_t;

// The code a read-only mapping of an empty file fails with.
extern const ErrorCode kEmptyFileError;
// The code for a missing file.
extern const ErrorCode kFileNotFoundError;
// The code for a file too large for a 32-bit read-write mapping.
extern const ErrorCode kFileTooLargeError;

ErrorCode lastError();
std::string errorText(ErrorCode code);

enum class OpenMode {
  ReadExisting,     // read, the file must exist, others may read
  ReadWriteAlways,  // read and write, created when missing, not shared
  WriteExclusive,   // write, created new; fails when the name exists
  WriteTruncate,    // write, created or replaced and emptied
};

// kNoHandle on failure.
Handle openFile(const char* path, OpenMode mode);
bool closeHandle(Handle handle);
bool fileSize(Handle file, std::uint64_t& size);
bool setFileLength(Handle file, std::uint64_t length);
// Writes all of `count` bytes; false on any failure.
bool writeFile(Handle file, const void* bytes, std::uint32_t count);

// A mapping object over an open file. `size` 0 means the file's current
// size, which fails for an empty file. A writable mapping larger than the
// file grows the file to `size`. kNoHandle on failure.
Handle createMapping(Handle file, std::uint64_t size, bool writable);
// A view of the first `size` bytes of a mapping, at `base` exactly when
// `base` is not null. nullptr on failure.
void* mapView(Handle mapping, std::uint64_t size, bool writable, void* base);
bool unmapView(void* address, std::uint64_t size);
// Reserves address space without backing it, at `address` exactly when it
// is not null. nullptr on failure.
void* reserveAddressSpace(void* address, std::uint64_t size);
bool releaseAddressSpace(void* address, std::uint64_t size);
// A hint that a view will be read once from front to back.
void adviseSequential(const void* address, std::uint64_t size);
// A hint that a stretch of a view is about to be read: the system may start
// reading it in.
void adviseWillNeed(const void* address, std::uint64_t size);
// Lets go of the pages of a read-only file view that have been read, so
// that a long walk through a large file does not keep them resident. They
// read back from the file if touched again. Only for file views.
void releaseReadPages(const void* address, std::uint64_t size);

// The number of processors this process may run on (its affinity), at
// least 1.
unsigned processorCount();

// RegularFile only for a regular file itself, not a link to one.
enum class PathKind { Missing, RegularFile, Other };
PathKind pathKind(const char* path);
// The file that a finished document replaces when written to `path`: the
// path itself when nothing or a regular file is there, the regular file a
// link leads to, and empty when the output must be written in place (a
// pipe, a device, the standard streams).
std::string replacedFile(const char* path);
// Moves `from` over `to`, replacing a file that is there.
bool replaceFile(const char* from, const char* to);
bool removeFile(const char* path);

// The identity of a file: device and inode on POSIX, volume serial number
// and file index on Windows. Two names of one identity are one file, be they
// links, hard links or names that differ only in case.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of the file `path` names, through links; false for none.
bool fileIdentity(const char* path, FileIdentity& identity);

// The code openFile fails with in ReadExisting mode for what is not a
// regular file (a FIFO, a device, a socket), before anything could block.
extern const ErrorCode kNotRegularFileError;
// What `path` names, through links, when that is neither a regular file nor
// missing: "a FIFO", "a directory", "a character device"...; else null.
const char* nonRegularKind(const char* path);

// The longest name a folder entry may have, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;
// Creates `path` as WriteExclusive does, marked to be removed should a
// signal end the process (SIGTERM, SIGINT, SIGHUP, SIGQUIT; Ctrl+C or the console
// closing on Windows) before keepOnSignal().
Handle createTemporaryFile(const char* path);
// Nothing is to be removed on a signal any more.
void keepOnSignal();
// The names in `folder` ("" for the current one), without "." and "..";
// none when it cannot be read.
std::vector<std::string> folderNames(const char* folder);
// Removes `path` when it is what a process ended by force (SIGKILL, a
// crash, a power cut) leaves of a temporary file: a regular file, not a
// link, last written before this process started, that no process holds
// open as createTemporaryFile's does, and on POSIX owned by the user. True
// when it was removed.
bool removeIfAbandoned(const char* path);
// Gives `file` the permission bits of `original`, the file it is to
// replace, and on POSIX its owner and group as far as the process may (set-id
// bits only with both).
void copyPermissions(Handle file, const char* original);
// False, with lastError(), for an existing file that the process may not
// write, as the system would refuse to open it for writing.
bool mayWrite(const char* path);

// Readies the process at start: descriptors 0 to 2 that are closed are
// opened on the null device, so that no file the program opens becomes
// one of them; a write past the file size limit fails instead of raising a
// signal; the signals above remove the temporary file and then end the
// process as they would have. `failedLine` is the result line written to
// standard output when a guarded view fails.
void prepareProcess(const char* failedLine);
// The result line for a failure in a guarded view once the command line is
// read: "" for none (quiet), on standard error when the document goes to
// standard output.
void setFailedLine(const char* line, bool toStandardError);
// A read-only file view that another process may cut short while it is
// read. A read past the file's new end then ends the process with status 1,
// a line that says so on standard error and the temporary file removed,
// instead of a bus error. (Windows does not let a file with a view shrink.)
void guardView(const void* begin, std::uint64_t size, const char* path);
void unguardView(const void* begin);

// The arguments, the program's name first, as UTF-8 text for what they say
// (file names are opened as the system passed them): on POSIX the arguments
// themselves, which arrive as typed; on Windows those of the wide command
// line, which hold what the ANSI code page has no character for, while
// `argv` is this process's command line, else `argv` read in the ANSI code
// page.
std::vector<std::string> argumentText(int argc, const char* const* argv);
// A file name written as UTF-8 text (in a recipe) as the bytes the system
// opens it by, and such bytes as text: on POSIX the bytes themselves; on
// Windows the ANSI code page, where a character it lacks becomes "?", which
// no file name holds, rather than a look-alike that names another file.
std::string pathFromText(const std::string& text);
std::string textOfPath(const std::string& path);

// Narrow command-line text, in the encoding the system passes arguments in.
// The first "=" that is a character of its own, or null.
const char* findEquals(const char* text);
// Names equal character by character, letters compared without case.
bool namesEqual(const char* a, const char* b);
// A path that no folder may be put in front of: one beginning with "/"; on
// Windows also with "\" or a drive letter and ":" ("C:x" is the drive's own
// current folder).
bool isAbsolutePath(const char* path);
// The length of the folder part of a path, its last separator included: "/";
// on Windows also "\" and a drive's ":". 0 when the path names no folder.
std::size_t folderLength(const char* path);

// Text in a double-byte code page (932, 936, 949, 950) to UTF-8 through
// the system's converter (iconv, MultiByteToWideChar). One thread at a time
// may use a converter.
class CodePageConverter {
 public:
  explicit CodePageConverter(std::uint32_t codePage);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // False when the system has no converter for the code page.
  bool isOpen() const { return open_; }
  // Appends the text as UTF-8; a byte sequence the code page does not
  // define becomes U+FFFD.
  void appendUtf8(std::string& out, const std::uint8_t* bytes, std::size_t count);

 private:
  std::uint32_t codePage_;
  bool open_ = false;
  void* state_ = nullptr;
};

// "-" names standard output; so do, on POSIX, the names of a descriptor
// that is open on the same file as standard output (/dev/stdout, /dev/fd/1).
bool isStandardOutput(const char* path);
// A handle of its own on standard output, for a document written there;
// closing it leaves standard output open. kNoHandle on failure.
Handle openStandardOutput();

enum class StandardStream { Output, Error };
// True when the stream is a terminal (a console on Windows), where a user
// watches it, rather than a file or a pipe.
bool isTerminal(StandardStream stream);

}  // namespace quillmap::platform
