#include "convert/OutputTarget.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

#include "diag/Failure.h"

namespace quillmap {

namespace {

constexpr int kNameAttempts = 16;

// The temporary file's name: the target's name and a random suffix, the
// name cut short when both would not fit one folder entry (without
// splitting a UTF-8 character).
std::string temporaryName(const std::string& target, unsigned random) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", random);
  const std::size_t slash = target.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t end = target.size();
  const std::size_t room = platform::kMaxNameBytes - std::strlen(suffix);
  if (end - nameStart > room) {
    end = nameStart + room;
    while (end > nameStart && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80) --end;
  }
  return target.substr(0, end) + suffix;
}

// True when `name` is one of temporaryName's for the target whose
// temporary files begin with `stem`: the stem, "." and eight hex digits,
// ".tmp".
bool isTemporaryName(std::string_view name, std::string_view stem) {
  constexpr std::string_view kEnd = ".tmp";
  if (name.size() != stem.size() + 9 + kEnd.size() || !name.starts_with(stem) || !name.ends_with(kEnd)) {
    return false;
  }
  if (name[stem.size()] != '.') return false;
  for (char c : name.substr(stem.size() + 1, 8)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Removes what runs ended by force (SIGKILL, a crash) left of their
// temporary files for `target`; no signal handler can do it for them.
void removeAbandonedTemporaries(const std::string& target) {
  const std::string example = temporaryName(target, 0);
  const std::size_t slash = example.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : example.substr(0, slash + 1);
  const std::string_view name = std::string_view(example).substr(folder.size());
  const std::string_view stem = name.substr(0, name.size() - std::strlen(".00000000.tmp"));
  for (const std::string& entry : platform::folderNames(folder.c_str())) {
    if (isTemporaryName(entry, stem)) platform::removeIfAbandoned((folder + entry).c_str());
  }
}

}  // namespace

OutputTarget::~OutputTarget() {
  file_.close();
  if (!committed_ && !target_.empty() && !writtenPath_.empty()) {
    platform::removeFile(writtenPath_.c_str());
    platform::keepOnSignal();
  }
}

void OutputTarget::fail(const char* action) const {
  throw Failure(std::string("cannot ") + action + " '" + path_ + "': " + platform::errorText(error_));
}

void OutputTarget::create(const std::string& path) {
  path_ = path;
  if (platform::isStandardOutput(path.c_str())) {
    target_.clear();
    writtenPath_ = path;
    file_ = platform::File(platform::openStandardOutput());
    error_ = platform::lastError();
    if (!file_.isOpen()) fail("create");
    return;
  }
  target_ = platform::replacedFile(path.c_str());
  writtenPath_ = path;
  if (target_.empty()) {
    file_ = platform::File::open(path.c_str(), platform::OpenMode::WriteTruncate);
    error_ = platform::lastError();
    if (!file_.isOpen()) fail("create");
    return;
  }
  // A file the user may not write is not replaced either.
  if (!platform::mayWrite(target_.c_str())) {
    error_ = platform::lastError();
    writtenPath_.clear();
    fail("create");
  }
  removeAbandonedTemporaries(target_);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kNameAttempts && !file_.isOpen(); ++attempt) {
    writtenPath_ = temporaryName(target_, static_cast<unsigned>(random()));
    file_ = platform::File(platform::createTemporaryFile(writtenPath_.c_str()));
    error_ = platform::lastError();
    if (!file_.isOpen() &&
        platform::pathKind(writtenPath_.c_str()) == platform::PathKind::Missing) {
      break;  // not a name clash: the folder itself refuses
    }
  }
  if (!file_.isOpen()) {
    writtenPath_.clear();  // nothing of ours to remove
    fail("create");
  }
  // The replaced document keeps its permissions, owner and group.
  platform::copyPermissions(file_.handle(), target_.c_str());
}

void OutputTarget::close() {
  if (file_.isOpen() && !file_.close()) {
    closeFailed_ = true;
    error_ = platform::lastError();
  }
  if (closeFailed_) fail("write");
}

void OutputTarget::commit() {
  close();
  if (!target_.empty() && !platform::replaceFile(writtenPath_.c_str(), target_.c_str())) {
    error_ = platform::lastError();
    fail("replace");
  }
  committed_ = true;
  if (!target_.empty()) platform::keepOnSignal();
}

}  // namespace quillmap
