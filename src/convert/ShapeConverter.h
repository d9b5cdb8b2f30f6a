// One conversion: the output path, the paths derived from the input
// argument and the view settings; `convert` runs the whole conversion.
#pragma once

#include <string>

#include "convert/Diagnostics.h"
#include "convert/ShapeStyle.h"
#include "convert/ViewTransform.h"
#include "platform/Platform.h"
#include "shapefile/ByteReader.h"
#include "shapefile/ShapeIndex.h"
#include "svg/BlockWriter.h"

namespace quillmap {

// The main file, index and attribute table named by one input argument.
struct ShapefilePaths {
  std::string shpPath;
  std::string shxPath;
  std::string dbfPath;

  // An extension starts at the last "." of the last path component, unless
  // that "." begins the component; one that reads "shp" in any case is kept.
  void derivePaths(const std::string& path);
};

class ShapeConverter {
 public:
  ShapeConverter(std::string inputArgument, std::string outputPath, Diagnostics& diagnostics);

  // A scale: one world unit spans `value` pixels; 0 means 1.
  void setUnitsPerMeter(double value);
  // The output size in pixels; a side of 0 takes the other side's scale.
  void setOutputSize(double width, double height);

  // Fills `view` from the header's bounding box and the settings. The
  // width and height are the pixel size of the box under the view.
  void computeView(Bytes header, ViewTransform& view) const;

  // Writes the document; false, with the reason reported, when it failed.
  // The target is replaced only by a complete document.
  bool convert(const ShapeStyle& style);
  // The conversion proper, from the main file's bytes to a block writer.
  // The index, when given, lets the walk step over bytes between records.
  // `mapped` says the bytes are a file view whose pages may be let go of
  // behind the walk.
  bool writeDocument(Bytes file, BlockWriter& writer, const ShapeStyle& style,
                     IndexSource* index = nullptr, bool mapped = false);

  const std::string& svgPath() const { return svgPath_; }
  const ShapefilePaths& paths() const { return paths_; }
  double unitsPerMeter() const { return unitsPerMeter_; }
  double outputWidth() const { return outputWidth_; }
  double outputHeight() const { return outputHeight_; }

 private:
  bool writeDocument(platform::Handle output, const ShapeStyle& style);

  std::string svgPath_;
  ShapefilePaths paths_;
  double unitsPerMeter_ = 0;
  double outputWidth_ = 0;
  double outputHeight_ = 0;
  Diagnostics& diagnostics_;
};

}  // namespace quillmap
