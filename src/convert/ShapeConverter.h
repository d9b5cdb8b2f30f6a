// One conversion from files: maps the input named by the request, opens the
// output as a transaction and runs convertShapefile between them.
#pragma once

#include <vector>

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

  // Writes the document; throws Failure, with the reason, when it cannot.
  // The target is replaced only by a complete document. `stats` and
  // `progress` as for convertShapefile.
  void convert(ConversionStats* stats = nullptr, ProgressSink* progress = nullptr,
               std::vector<ConversionStats>* layerStats = nullptr);

 private:
  void writeDocument(platform::Handle output, ConversionStats* stats, ProgressSink* progress,
                     std::vector<ConversionStats>* layerStats);

  const ConversionRequest& request_;
  Diagnostics& diagnostics_;
};

}  // namespace quillmap
