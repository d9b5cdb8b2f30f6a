// Everything a conversion is asked to do, as the command line gave it. It is
// filled in one place (the command-line parser, or a test) and read, never
// changed, by the conversion.
#pragma once

#include <string>
#include <vector>

#include "convert/ShapeStyle.h"
#include "geometry/MapRequest.h"
#include "geometry/SimplifyOptions.h"
#include "geometry/ViewSettings.h"
#include "label/LabelOptions.h"
#include "shapefile/ShapefilePaths.h"
#include "svg/AttributeMarkup.h"
#include "svg/GzipBlockWriter.h"
#include "svg/SvgDocumentWriter.h"
#include "theme/ThematicStyle.h"

namespace quillmap {

// The most threads a run takes, asked for or not.
inline constexpr unsigned kMaxThreads = 64;

// How the conversion is run; the document is the same whatever is chosen.
struct RunSettings {
  // The threads the records are converted on; 0 for the default, the
  // processors the program may run on (one for a small input); at most
  // kMaxThreads.
  unsigned threads = 0;
};

// What the run tells its user besides the document.
struct ReportOptions {
  // No result line and no warnings; the reason for a failure still.
  bool quiet = false;
  // A summary of the records and the output on standard error.
  bool verbose = false;
};

// One shapefile of the map, drawn as one group of the document, above the
// layers before it.
struct LayerRequest {
  // The group's id and its label in editors; empty for the one layer of a
  // command line that names none, whose document keeps its single unnamed
  // group.
  std::string name;
  // The main file, index and table named by the input argument.
  ShapefilePaths input;
  ShapeStyle style;
  // Styles from the table: colour classes, colours, circle sizes and a
  // legend.
  ThemeOptions theme;
  // The ids, classes, data-* attributes and titles taken from the table.
  AttributeOptions attributes;
  // -where: the records drawn, in the grammar of OGR's attribute filters;
  // empty for all.
  std::string where;
  // -join: a CSV file whose columns join the table's fields, matched by
  // -joinkey=FIELD[:COLUMN] (the column of the field's name by default).
  std::string joinPath;
  std::string joinField;
  std::string joinColumn;
  // -srs: the layer's coordinate system, over its .prj (EPSG:N, a PROJ
  // string, WKT or a file of it); empty for what the files say.
  std::string srs;
  // -merge: the paths of each style as one element, in record order.
  bool merge = false;
  // -tolerance, -simplify and -topology: how the layer's paths are simplified.
  SimplifyOptions simplify;
  // -labelfield and the options of its labels.
  LabelOptions labels;

  // What begins every line told of the layer: "layer 'NAME': ", or nothing
  // for the one unnamed layer.
  std::string context() const { return name.empty() ? std::string() : "layer '" + name + "': "; }
  bool readsTable() const {
    return attributes.wanted() || theme.needsTable() || !where.empty() || !joinPath.empty() || labels.wanted();
  }
};

struct ConversionRequest {
  // At least one, drawn in this order, the first at the bottom.
  std::vector<LayerRequest> layers = std::vector<LayerRequest>(1);
  // The document to write; replaced only when the conversion succeeds.
  std::string outputPath;
  ViewSettings view;
  // The projection, zoom box and precision.
  MapRequest map;
  RunSettings run;
  DocumentOptions document;
  // A gzipped document (-gzip, -gziplevel); see writesGzip for *.svgz.
  GzipOptions gzip;
  ReportOptions report;

  // The first layer: the only one of a command line that names none.
  LayerRequest& layer() { return layers.front(); }
  const LayerRequest& layer() const { return layers.front(); }
  // Whether the document has named layers, each group marked as a layer.
  bool layered() const { return !layers.front().name.empty(); }
};

}  // namespace quillmap
