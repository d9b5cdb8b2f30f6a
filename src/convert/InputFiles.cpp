#include "convert/InputFiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "convert/OutputFormat.h"
#include "platform/ParallelRanges.h"
#include "shapefile/ZipShapefile.h"
#include "text/Ascii.h"

namespace quillmap {

namespace {

using text::quoted;

// What the read-only open would reserve in read-write mode; unused there.
constexpr std::int32_t kReserveBytes = 50000000;
// A .cpg file names an encoding in a word or two.
constexpr std::size_t kMaxCodePageText = 256;

}  // namespace

void mapWhole(MappedFile& file, const std::string& path, const char* what) {
  try {
    file.open(path.c_str(), true, kReserveBytes);
  } catch (const OpenFailure& failure) {
    if (failure.code() == platform::kEmptyFileError) return;
    if (*what == '\0') throw;
    throw OpenFailure(path, failure.code(), what);
  }
}

namespace {

std::string_view codePageOf(Bytes text, std::string& held) {
  held.assign(reinterpret_cast<const char*>(text.data()), std::min(text.size(), kMaxCodePageText));
  return held;
}

// The archive's file name without its folder and ".zip".
std::string archiveStem(const std::string& path) {
  const std::size_t folder = platform::folderLength(path.c_str());
  return path.substr(folder, path.size() - folder - 4);
}

}  // namespace

InputFiles::InputFiles(const ConversionRequest& request, const LayerRequest& layer,
                       Diagnostics& diagnostics, const std::string& context)
    : request_(request), layer_(layer) {
  if (layer.input.archivePath.empty()) {
    mapFiles(diagnostics, context);
  } else {
    unpackArchive();
  }
  if (readsTable()) mapJoin();
}

void InputFiles::mapJoin() {
  if (layer_.joinPath.empty()) return;
  mapWhole(join_, layer_.joinPath, "the -join file ");
  inputs_.join = join_.bytes();
}

void InputFiles::mapFiles(Diagnostics& diagnostics, const std::string& context) {
  const ShapefilePaths& paths = layer_.input;
  mapWhole(shp_, paths.shpPath);
  if (!shp_.isOpen()) throw Failure(quoted(paths.shpPath) + " is empty, not a shapefile");
  // The table is opened only for the options that read it.
  if (readsTable()) {
    mapWhole(table_, paths.dbfPath, "the attribute table ");
    inputs_.table = table_.bytes();
    // A .cpg file is optional: one that is missing or cannot be read says
    // nothing about the encoding.
    try {
      mapWhole(codePage_, paths.cpgPath);
    } catch (const OpenFailure& failure) {
      if (failure.code() != platform::kFileNotFoundError) {
        diagnostics.warn(WarningKind::Table, context + "cannot read " + quoted(paths.cpgPath) + ": " +
                                                 platform::errorText(failure.code()) +
                                                 "; it is passed over");
      }
    }
    if (codePage_.isOpen()) inputs_.tableCodePage = codePageOf(codePage_.bytes(), codePageText_);
  }
  fileIndex_.emplace(paths.shxPath);
  // The .prj is read only when degrees are needed (a projection, or a frame
  // of meridians and parallels) or layers are told apart by it; a missing
  // one is none.
  const bool projected = request_.map.needsDegrees() || !request_.map.projection.system.empty();
  if (projected || request_.layered()) {
    try {
      mapWhole(prj_, paths.prjPath);
      inputs_.coordinateSystem = prj_.bytes();
    } catch (const OpenFailure&) {
      // Without a projection it only tells layers apart: one that cannot be
      // read says nothing.
      if (projected && platform::pathKind(paths.prjPath.c_str()) != platform::PathKind::Missing) throw;
    }
  }
  inputs_.mainFile = shp_.bytes();
  inputs_.index = &*fileIndex_;
  inputs_.mainFileMapped = true;
}

void InputFiles::unpackArchive() {
  const std::string& path = layer_.input.archivePath;
  mapWhole(archiveFile_, path);
  if (!archiveFile_.isOpen()) throw Failure(quoted(path) + " is empty, not a zip archive");
  archive_.emplace(archiveFile_.bytes(), path);
  const ZipShapefile found = findShapefile(*archive_, layer_.input.member, archiveStem(path));

  // Messages name the members as the archive's files.
  ShapefilePaths& names = names_.emplace(layer_.input);
  names.shpPath = path + "/" + found.shp->name;
  names.shxPath = path + "/" + (found.shx ? found.shx->name : found.stem + "shx");
  names.dbfPath = path + "/" + (found.dbf ? found.dbf->name : found.stem + "dbf");
  names.prjPath = path + "/" + (found.prj ? found.prj->name : found.stem + "prj");
  names.cpgPath = path + "/" + (found.cpg ? found.cpg->name : found.stem + "cpg");

  const bool table = readsTable();
  if (table && found.dbf == nullptr) {
    throw OpenFailure(names.dbfPath, platform::kFileNotFoundError, "the attribute table ");
  }
  // Each member read once, the deflated ones on threads of their own.
  struct Wanted {
    const ZipMember* member;
    Bytes bytes;
  };
  std::vector<Wanted> wanted{{found.shp, {}}, {found.shx, {}}};
  if (table) wanted.push_back({found.dbf, {}});
  if (table && found.cpg) wanted.push_back({found.cpg, {}});
  const bool projected = request_.map.needsDegrees() || !request_.map.projection.system.empty();
  if ((projected || request_.layered()) && found.prj) wanted.push_back({found.prj, {}});
  std::erase_if(wanted, [](const Wanted& w) { return w.member == nullptr; });
  for (const Wanted& w : wanted) {
    if (w.member != found.shx) archive_->checkReadable(*w.member);
  }
  const unsigned threads = conversionThreads(request_);
  platform::forEachRange(threads, wanted.size(), 1, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (wanted[i].member != found.shx) {
        wanted[i].bytes = archive_->read(*wanted[i].member, held_[i]);
        continue;
      }
      // An index that cannot be read is not used, as beside a main file.
      try {
        wanted[i].bytes = archive_->read(*wanted[i].member, held_[i]);
      } catch (const Failure& failure) {
        indexUnused_ = failure.what();
      }
    }
  });
  for (const Wanted& w : wanted) {
    if (w.member == found.shp) {
      inputs_.mainFile = w.bytes;
      inputs_.mainFileMapped = w.member->method == 0;
    } else if (w.member == found.shx) {
      archiveIndex_.emplace(w.bytes);
    } else if (w.member == found.dbf) {
      inputs_.table = w.bytes;
    } else if (w.member == found.cpg) {
      inputs_.tableCodePage = codePageOf(w.bytes, codePageText_);
    } else if (w.member == found.prj) {
      inputs_.coordinateSystem = w.bytes;
    }
  }
  if (inputs_.mainFile.empty()) throw Failure(quoted(names.shpPath) + " is empty, not a shapefile");
  inputs_.index = archiveIndex_ ? &*archiveIndex_ : nullptr;
}

void InputFiles::reportUnused(WarningSink& sink) const {
  if (fileIndex_) fileIndex_->reportUnused(sink);
  if (archiveIndex_ && archiveIndex_->asked && !indexUnused_.empty()) sink.warn(WarningKind::IndexResync, indexUnused_ + "; the index is not used");
}

}  // namespace quillmap
