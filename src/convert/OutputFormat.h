// Decisions about the document's file that the request implies.
#pragma once

#include <algorithm>
#include <string>

#include "convert/ConversionRequest.h"
#include "platform/Platform.h"
#include "shapefile/ZipArchive.h"

namespace quillmap {

// -gzip=1, or a document named *.svgz in any letter case.
inline bool writesGzip(const ConversionRequest& request) {
  return request.gzip.gzip || endsWithIgnoringCase(request.outputPath, ".svgz");
}

// The threads asked for, else the processors there are.
inline unsigned conversionThreads(const ConversionRequest& request) {
  const unsigned asked = request.run.threads != 0 ? request.run.threads : platform::processorCount();
  return std::min(asked, kMaxThreads);
}

}  // namespace quillmap
