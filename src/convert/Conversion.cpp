#include "convert/Conversion.h"

#include <string>

#include "platform/Platform.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"
#include "svg/RecordRenderer.h"
#include "svg/SvgDocumentWriter.h"

namespace quillmap {

namespace {

// The input read so far is let go of in steps of this size, at page bounds.
constexpr std::uint64_t kReleaseStep = 64u << 20;
constexpr std::uint64_t kPageSize = 65536;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

bool checkHeader(Bytes file, const std::string& path, Diagnostics& diagnostics) {
  if (file.size() < kHeaderSize) {
    diagnostics.error(quoted(path) + " is not a shapefile: it has " + std::to_string(file.size()) +
                      " bytes, fewer than a 100-byte header");
    return false;
  }
  if (std::int32_t code = fileCode(file); code != kShapefileCode) {
    diagnostics.error(quoted(path) + " is not a shapefile: its file code is " +
                      std::to_string(code) + ", not 9994");
    return false;
  }
  return true;
}

// Lets go of the pages of a mapped input behind a walk that never goes back.
class PageReleaser {
 public:
  PageReleaser(Bytes file, bool mapped) : file_(file), mapped_(mapped) {}

  void passed(std::uint64_t offset) {
    if (mapped_ && offset - released_ >= kReleaseStep) {
      const std::uint64_t upTo = offset & ~std::uint64_t{kPageSize - 1};
      platform::releaseReadPages(file_.data() + released_, upTo - released_);
      released_ = upTo;
    }
  }

 private:
  Bytes file_;
  bool mapped_;
  std::uint64_t released_ = 0;
};

}  // namespace

RecordSurvey surveyRecords(const ConversionInputs& inputs, const ConversionRequest&) {
  const WorldBox box = boundingBox(inputs.mainFile);
  return {WorldBounds{box.xMin, box.yMin, box.xMax, box.yMax}};
}

bool convertShapefile(const ConversionInputs& inputs, const ConversionRequest& request,
                      BlockWriter& sink, Diagnostics& diagnostics) {
  const Bytes file = inputs.mainFile;
  if (!checkHeader(file, request.input.shpPath, diagnostics)) return false;
  const RecordSurvey survey = surveyRecords(inputs, request);
  const ViewTransform view = computeView(survey.bounds, request.view);

  SvgDocumentWriter document(sink, view);
  document.openGroup(request.style.styleText());
  RecordRenderer renderer(view, diagnostics);
  RecordWalker walker(file, diagnostics, inputs.index);
  PageReleaser pages(file, inputs.mainFileMapped);
  ShapeRecord record;
  while (walker.next(record)) {
    renderer.render(record, sink);
    pages.passed(record.offset);
  }
  document.closeGroup();
  document.finish();
  diagnostics.finish();
  return true;
}

}  // namespace quillmap
