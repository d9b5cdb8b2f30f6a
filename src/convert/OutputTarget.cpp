#include "convert/OutputTarget.h"

#include <cstdio>
#include <random>

namespace quillmap {

namespace {

constexpr int kNameAttempts = 16;

}  // namespace

OutputTarget::~OutputTarget() {
  file_.close();
  if (!committed_ && !target_.empty() && !writtenPath_.empty()) {
    platform::removeFile(writtenPath_.c_str());
  }
}

bool OutputTarget::create(const std::string& path) {
  if (platform::isStandardOutput(path.c_str())) {
    target_.clear();
    writtenPath_ = path;
    file_ = platform::File(platform::openStandardOutput());
    error_ = platform::lastError();
    return file_.isOpen();
  }
  target_ = platform::replacedFile(path.c_str());
  writtenPath_ = path;
  if (target_.empty()) {
    file_ = platform::File::open(path.c_str(), platform::OpenMode::WriteTruncate);
    error_ = platform::lastError();
    return file_.isOpen();
  }
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kNameAttempts && !file_.isOpen(); ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    writtenPath_ = target_ + suffix;
    file_ = platform::File::open(writtenPath_.c_str(), platform::OpenMode::WriteExclusive);
    error_ = platform::lastError();
    if (!file_.isOpen() &&
        platform::pathKind(writtenPath_.c_str()) == platform::PathKind::Missing) {
      break;  // not a name clash: the folder itself refuses
    }
  }
  if (!file_.isOpen()) writtenPath_.clear();  // nothing of ours to remove
  return file_.isOpen();
}

bool OutputTarget::close() {
  if (!file_.isOpen()) return !closeFailed_;
  if (!file_.close()) {
    closeFailed_ = true;
    error_ = platform::lastError();
  }
  return !closeFailed_;
}

bool OutputTarget::commit() {
  if (!close()) return false;
  if (!target_.empty() && !platform::replaceFile(writtenPath_.c_str(), target_.c_str())) {
    error_ = platform::lastError();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace quillmap
