#include "convert/OutputTarget.h"

#include <cstdio>
#include <cstring>
#include <random>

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
