// The files of one layer as bytes for convertShapefile: mapped where they
// are files of their own, or read from the zip archive that holds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "diag/Diagnostics.h"
#include "shapefile/MappedFile.h"
#include "shapefile/ShapeIndex.h"
#include "shapefile/ZipArchive.h"

namespace quillmap {

// Maps a whole file read-only; an empty file maps to no bytes and stays
// closed. The reason a file cannot be opened names it as `what`.
void mapWhole(MappedFile& file, const std::string& path, const char* what = "");

class InputFiles {
 public:
  // Maps or unpacks the main file of `layer` and what the options read
  // besides: the table and its code page, the .prj; the index is opened
  // when the walk asks for it. What it tells begins with `context`. Throws
  // Failure (OpenFailure for a file that cannot be opened).
  InputFiles(const ConversionRequest& request, const LayerRequest& layer, Diagnostics& diagnostics,
             const std::string& context);
  InputFiles(const InputFiles&) = delete;
  InputFiles& operator=(const InputFiles&) = delete;

  const LayerInputs& inputs() const { return inputs_; }
  // Whether the files are an archive's members.
  bool inArchive() const { return names_.has_value(); }
  // The layer's paths; for an archive those that name the members read, as
  // "ARCHIVE/MEMBER".
  const ShapefilePaths& names() const { return names_ ? *names_ : layer_.input; }
  // Why an index that is there could not be used, as
  // FileIndexSource::reportUnused; after the walks.
  void reportUnused(WarningSink& sink) const;

 private:
  void mapFiles(Diagnostics& diagnostics, const std::string& context);
  void unpackArchive();
  bool readsTable() const { return layer_.readsTable(); }
  // The -join file, beside the layer's files wherever they are.
  void mapJoin();

  const ConversionRequest& request_;
  const LayerRequest& layer_;
  std::optional<ShapefilePaths> names_;
  LayerInputs inputs_;
  MappedFile shp_, table_, codePage_, prj_, join_;
  std::string codePageText_;
  std::optional<FileIndexSource> fileIndex_;
  // An archive's members: those deflated are held here.
  MappedFile archiveFile_;
  std::optional<ZipArchive> archive_;
  std::unique_ptr<std::uint8_t[]> held_[5];
  // An archive's index, and whether the walk asked for it: why it cannot
  // be used is told only then, as for an index file.
  class ArchiveIndex final : public IndexSource {
   public:
    explicit ArchiveIndex(Bytes bytes) : bytes_(bytes) {}
    const ShapeIndex* index() override {
      asked = true;
      return bytes_.index();
    }
    std::atomic<bool> asked = false;

   private:
    SpanIndexSource bytes_;
  };
  std::optional<ArchiveIndex> archiveIndex_;
  std::string indexUnused_;
};

}  // namespace quillmap
