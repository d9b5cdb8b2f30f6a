/*
 * Groups path data under a key made of kind, attributes and square. paths_ keeps the order in
 * which the keys first came, and byKey_ gives a key's index in it, so the two have to change
 * together. add extends a key's last piece, append moves another batch's pieces behind the ones
 * held, and write joins the pieces into one path for each key.
 */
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
  // Plain division rounds towards zero and would put -1 and 1 in the same square; here, with size
  // 256, -1 and -256 both give -1.
  return value >= 0 ? value / size : -((-value + size - 1) / size);
}

void MergedPaths::add(const ElementTheme* theme, bool closed, PixelPoint start, std::int64_t stepsPerPixel,
                      std::string_view data) {
  // Keeps areas and lines apart even when their attributes are the same; write drops this letter
  // again.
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
  if (data.empty()) return;
  const auto found = byKey_.find(key_);
  if (found == byKey_.end()) {
    byKey_.emplace(key_, paths_.size());
    paths_.push_back({key_, attributesEnd, {std::string(data)}});
    return;
  }
  std::string& piece = paths_[found->second].pieces.back();
  // A record's subpaths start a line of their own.
  piece += "\r\n";
  piece += data;
}

void MergedPaths::append(MergedPaths& later) {
  // The first batch's, as a rule the only one of a run on one thread.
  if (paths_.empty()) {
    std::swap(paths_, later.paths_);
    std::swap(byKey_, later.byKey_);
    later.clear();
    return;
  }
  for (Path& path : later.paths_) {
    const auto found = byKey_.find(path.key);
    if (found == byKey_.end()) {
      // The index is made anew, since the one in later counts from its own first path.
      byKey_.emplace(path.key, paths_.size());
      paths_.push_back(std::move(path));
    } else {
      std::vector<std::string>& pieces = paths_[found->second].pieces;
      for (std::string& piece : path.pieces) pieces.push_back(std::move(piece));
    }
  }
  later.clear();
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
    for (std::size_t i = 0; i < path.pieces.size(); ++i) {
      // The same break that add puts between records, so the bytes do not show where one batch
      // ended.
      if (i > 0) writer.writeAscii("\r\n");
      writer.writeAscii(path.pieces[i]);
    }
    writer.writeAscii("'/>\r\n");
  }
}

}  // namespace quillmap
