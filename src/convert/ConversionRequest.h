// Everything a conversion is asked to do, as the command line gave it. It is
// filled in one place (the command-line parser, or a test) and read, never
// changed, by the conversion.
#pragma once

#include <string>

#include "convert/ShapeStyle.h"
#include "geometry/MapRequest.h"
#include "geometry/ViewSettings.h"
#include "shapefile/ShapefilePaths.h"
#include "svg/AttributeMarkup.h"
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

struct ConversionRequest {
  // The main file, index and table named by the input argument.
  ShapefilePaths input;
  // The document to write; replaced only when the conversion succeeds.
  std::string outputPath;
  ViewSettings view;
  ShapeStyle style;
  // The projection, zoom box and precision.
  MapRequest map;
  // Styles from the table: colour classes, colours, circle sizes, a
  // stylesheet and a legend.
  ThemeOptions theme;
  // The ids, classes, data-* attributes and titles taken from the table.
  AttributeOptions attributes;
  RunSettings run;
  DocumentOptions document;
  ReportOptions report;
};

}  // namespace quillmap
