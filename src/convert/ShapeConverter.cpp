#include "convert/ShapeConverter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>

#include "shapefile/MappedFile.h"
#include "shapefile/RecordWalker.h"
#include "shapefile/ShapeLayout.h"
#include "svg/SvgDocumentWriter.h"

namespace quillmap {

namespace {

// What the read-only open would reserve in read-write mode; unused there.
constexpr std::int32_t kReserveBytes = 50000000;
// The input read so far is let go of in steps of this size, at page bounds.
constexpr std::uint64_t kReleaseStep = 64u << 20;
constexpr std::uint64_t kPageSize = 65536;

bool isShpExtension(const std::string& ext) {
  return ext.size() == 3 && std::tolower(static_cast<unsigned char>(ext[0])) == 's' &&
         std::tolower(static_cast<unsigned char>(ext[1])) == 'h' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'p';
}

// "shx" or "dbf" in the letter case of the typed "shp", letter by letter.
std::string siblingExtension(const std::string& typed, const char* sibling) {
  std::string ext = sibling;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::isupper(static_cast<unsigned char>(typed[i]))) {
      ext[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
    }
  }
  return ext;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

void ShapefilePaths::derivePaths(const std::string& path) {
  std::size_t componentStart = path.find_last_of("/\\");
  componentStart = componentStart == std::string::npos ? 0 : componentStart + 1;
  std::size_t dot = path.rfind('.');
  bool hasExtension = dot != std::string::npos && dot > componentStart;
  std::string base = hasExtension ? path.substr(0, dot) : path;
  std::string ext = hasExtension ? path.substr(dot + 1) : std::string();
  if (hasExtension && isShpExtension(ext)) {
    shpPath = path;
    shxPath = base + "." + siblingExtension(ext, "shx");
    dbfPath = base + "." + siblingExtension(ext, "dbf");
  } else {
    shpPath = base + ".shp";
    shxPath = base + ".shx";
    dbfPath = base + ".dbf";
  }
}

ShapeConverter::ShapeConverter(std::string inputArgument, std::string outputPath,
                               Diagnostics& diagnostics)
    : svgPath_(std::move(outputPath)), diagnostics_(diagnostics) {
  paths_.derivePaths(inputArgument);
}

void ShapeConverter::setUnitsPerMeter(double value) { unitsPerMeter_ = value == 0 ? 1.0 : value; }

void ShapeConverter::setOutputSize(double width, double height) {
  outputWidth_ = width;
  outputHeight_ = height;
}

void ShapeConverter::computeView(Bytes header, ViewTransform& view) const {
  const WorldBox bounds = boundingBox(header);
  const double dx = std::fabs(bounds.xMax - bounds.xMin);
  const double dy = std::fabs(bounds.yMax - bounds.yMin);
  view.originX = bounds.xMin;
  view.originY = bounds.yMax;  // the top edge: pixel y grows downward

  double s;
  double t;
  const bool sized = unitsPerMeter_ == 0 && (outputWidth_ != 0 || outputHeight_ != 0);
  if (unitsPerMeter_ != 0) {
    s = 1 / unitsPerMeter_;
    t = -1 / unitsPerMeter_;
  } else if (outputWidth_ != 0 && outputHeight_ != 0) {
    s = dx / outputWidth_;
    t = -(dy / outputHeight_);
  } else if (outputWidth_ != 0) {
    // The height follows at the same scale; a box with no width to
    // measure gives no scale, and then one world unit a pixel.
    s = dx / outputWidth_;
    if (s == 0) s = 1;
    t = -s;
  } else if (outputHeight_ != 0) {
    t = -(dy / outputHeight_);
    if (t == 0) t = -1;
    s = -t;
  } else {
    s = 1;  // one world unit a pixel
    t = -1;
  }
  // Not a number counts as set; an exact zero leaves the scale at 0.
  if (s != 0) view.scaleX = s;
  if (t != 0) view.scaleY = t;

  auto side = [](double size, double extent, double scale) {
    return truncateToInt32(size != 0 ? std::fabs(size) : extent / std::fabs(scale));
  };
  // At least one pixel a side: a document of size 0 is not rendered at all.
  std::int32_t w = side(sized ? outputWidth_ : 0, dx, view.scaleX);
  std::int32_t h = side(sized ? outputHeight_ : 0, dy, view.scaleY);
  view.width = w > 0 ? w : 1;
  view.height = h > 0 ? h : 1;
}

bool ShapeConverter::convert(const ShapeStyle& style) {
  // A complete document replaces the target (through a link, the file it
  // leads to); a failed one leaves it as it was. A target that is no
  // regular file (a pipe, a device) is written in place.
  const std::string target = platform::replacedFile(svgPath_.c_str());
  const bool direct = target.empty();
  std::string outputPath = svgPath_;
  platform::Handle output = platform::kInvalidHandle;
  platform::ErrorCode createError = 0;
  if (direct) {
    output = platform::openFile(outputPath.c_str(), platform::OpenMode::WriteTruncate);
    createError = platform::lastError();
  } else {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 16 && !platform::isValid(output); ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
      outputPath = target + suffix;
      output = platform::openFile(outputPath.c_str(), platform::OpenMode::WriteExclusive);
      createError = platform::lastError();
      if (!platform::isValid(output) && platform::pathKind(outputPath.c_str()) ==
                                            platform::PathKind::Missing) {
        break;  // not a name clash: the folder itself refuses
      }
    }
  }
  if (!platform::isValid(output)) {
    diagnostics_.error("cannot create " + quoted(svgPath_) + ": " +
                       platform::errorText(createError));
    return false;
  }

  bool ok = writeDocument(output, style);
  if (!platform::closeHandle(output) && ok) {
    diagnostics_.error("cannot write " + quoted(svgPath_) + ": " +
                       platform::errorText(platform::lastError()));
    ok = false;
  }
  if (direct) return ok;
  if (ok && !platform::replaceFile(outputPath.c_str(), target.c_str())) {
    diagnostics_.error("cannot replace " + quoted(svgPath_) + ": " +
                       platform::errorText(platform::lastError()));
    ok = false;
  }
  if (!ok) platform::removeFile(outputPath.c_str());
  return ok;
}

bool ShapeConverter::writeDocument(platform::Handle output, const ShapeStyle& style) {
  MappedFile input;
  try {
    input.open(paths_.shpPath.c_str(), true, kReserveBytes);
  } catch (platform::ErrorCode code) {
    if (code == platform::kEmptyFileError) {
      diagnostics_.error(quoted(paths_.shpPath) + " is empty, not a shapefile");
    } else {
      diagnostics_.error("cannot open " + quoted(paths_.shpPath) + ": " + platform::errorText(code));
    }
    return false;
  }
  FileBlockWriter writer(output);
  FileIndexSource index(paths_.shxPath);
  bool ok = writeDocument(input.bytes(), writer, style, &index, true);
  if (ok && !writer.allWritesOk()) {
    diagnostics_.error("cannot write " + quoted(svgPath_) + ": " +
                       platform::errorText(writer.firstError()));
    ok = false;
  }
  return ok;
}

bool ShapeConverter::writeDocument(Bytes file, BlockWriter& writer, const ShapeStyle& style,
                                   IndexSource* index, bool mapped) {
  if (file.size() < kHeaderSize) {
    diagnostics_.error(quoted(paths_.shpPath) + " is not a shapefile: it has " +
                       std::to_string(file.size()) + " bytes, fewer than a 100-byte header");
    return false;
  }
  if (std::int32_t code = fileCode(file); code != kShapefileCode) {
    diagnostics_.error(quoted(paths_.shpPath) + " is not a shapefile: its file code is " +
                       std::to_string(code) + ", not 9994");
    return false;
  }
  ViewTransform view;
  computeView(file, view);
  {
    SvgDocumentWriter document(writer, view, diagnostics_);
    document.openGroup(style.styleText());
    RecordWalker walker(file, diagnostics_, index);
    ShapeRecord record;
    std::uint64_t released = 0;  // the walk never goes back
    while (walker.next(record)) {
      document.writeRecord(record);
      if (mapped && record.offset - released >= kReleaseStep) {
        const std::uint64_t upTo = record.offset & ~std::uint64_t{kPageSize - 1};
        platform::releaseReadPages(file.data() + released, upTo - released);
        released = upTo;
      }
    }
    writer.writeAscii("</g>");
  }
  diagnostics_.finish();
  return true;
}

}  // namespace quillmap
