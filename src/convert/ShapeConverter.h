// One conversion from files: maps the input named by the request, opens the
// output as a transaction and runs convertShapefile between them.
#pragma once

#include "convert/Conversion.h"
#include "convert/ConversionRequest.h"
#include "diag/Diagnostics.h"
#include "platform/Platform.h"
#include "shapefile/MappedFile.h"

namespace quillmap {

class ShapeConverter {
 public:
  ShapeConverter(const ConversionRequest& request, Diagnostics& diagnostics)
      : request_(request), diagnostics_(diagnostics) {}

  // Writes the document; false, with the reason reported, when it failed.
  // The target is replaced only by a complete document. `stats` and
  // `progress` as for convertShapefile.
  bool convert(ConversionStats* stats = nullptr, ProgressSink* progress = nullptr);

 private:
  bool writeDocument(platform::Handle output, ConversionStats* stats, ProgressSink* progress);
  // Maps a whole file read-only; an empty file maps to no bytes. False,
  // with the reason reported, when it cannot be opened.
  bool mapWhole(MappedFile& file, const std::string& path, const char* what);

  const ConversionRequest& request_;
  Diagnostics& diagnostics_;
};

}  // namespace quillmap
