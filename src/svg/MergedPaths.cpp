#include "svg/MergedPaths.h"

#include <utility>

#include "text/NumberText.h"

namespace quillmap {

namespace {

// The attributes as a record's own path has them: class, fill, stroke.
void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  out += name;
  out += value;
  out += '\'';
}

}  // namespace

// The square of `value` steps along one axis, rounded down.
std::int64_t cellOf(std::int64_t value, std::int64_t size) {
  return value >= 0 ? value / size : -((-value + size - 1) / size);
}

void MergedPaths::add(const ElementTheme* theme, bool closed, PixelPoint start, std::int64_t stepsPerPixel,
                      std::string_view data) {
  key_.assign(1, closed ? 'z' : 'l');
  if (theme) {
    if (closed) {
      appendAttribute(key_, " class='", theme->classToken);
      appendAttribute(key_, " fill='", theme->fill);
    }
    appendAttribute(key_, " stroke='", theme->stroke);
  }
  const std::size_t attributesEnd = key_.size();
  const std::int64_t size = kMergeCellPixels * stepsPerPixel;
  char cell[2 * kMaxIntChars + 2] = {'|'};
  char* out = writeInt(cell + 1, cellOf(start.x, size));
  *out++ = ',';
  out = writeInt(out, cellOf(start.y, size));
  key_.append(cell, out);
  addTo(key_, attributesEnd, data);
}

void MergedPaths::addTo(const std::string& key, std::size_t attributesEnd, std::string_view data) {
  if (data.empty()) return;
  const auto found = byKey_.find(key);
  if (found == byKey_.end()) {
    byKey_.emplace(key, paths_.size());
    paths_.push_back({key, attributesEnd, std::string(data)});
    return;
  }
  std::string& path = paths_[found->second].data;
  // A record's subpaths start a line of their own.
  path += "\r\n";
  path += data;
}

void MergedPaths::append(MergedPaths& later) {
  // The first batch's, as a rule the only one of a run on one thread.
  if (paths_.empty()) {
    std::swap(paths_, later.paths_);
    std::swap(byKey_, later.byKey_);
    return;
  }
  for (const Path& path : later.paths_) addTo(path.key, path.attributesEnd, path.data);
}

void MergedPaths::clear() {
  paths_.clear();
  byKey_.clear();
}

void MergedPaths::write(BlockWriter& writer) const {
  for (const Path& path : paths_) {
    writer.writeAscii("<path");
    writer.writeAscii(std::string_view(path.key).substr(1, path.attributesEnd - 1));
    writer.writeAscii(" d='");
    writer.writeAscii(path.data);
    writer.writeAscii("'/>\r\n");
  }
}

}  // namespace quillmap
