#include "app/ProgramDriver.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/OptionTable.h"
#include "convert/Diagnostics.h"
#include "convert/ShapeConverter.h"
#include "convert/ShapeStyle.h"
#include "svg/NumberText.h"

namespace quillmap {

namespace {

void printLine(std::ostream& out, const char* text) { out << text << '\n' << std::flush; }

// strtod's reading of the value; false when the text is not wholly a
// number, which is then still used as strtod reads it.
bool readNumber(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  if (end == begin) value = 0;  // some C libraries give -0 for no number at all
  return !text.empty() && end == begin + text.size();
}

void warnPartialNumber(Diagnostics& diagnostics, const char* name, const std::string& text,
                       double used) {
  char number[kMaxGeneralChars];
  std::string shown(number, writeGeneral6(number, used));
  diagnostics.warn(WarningKind::Option,
                   std::string("-") + name + "=" + text + " is not a number; " + shown + " is used");
}

double readOption(const char* name, const std::string& text, Diagnostics& diagnostics) {
  double value = 0;
  if (!readNumber(text, value)) warnPartialNumber(diagnostics, name, text, value);
  return value;
}

}  // namespace

void printUsage(std::ostream& out) {
  out << "Quillmap Version: " << kVersion << '\n' << std::flush;
  printLine(out, "Usage:");
  printLine(out, "\tQuillmap -/shp=xxx -/svg=xxx [-/uom=xxx] [-/width] [-/height]");
  printLine(out, "\t[-/strokewidth] [-/strokecolor] [-/fillcolor]");
  printLine(out, "\t-shp=xxx 'xxx' means input shape file path.");
  printLine(out, "\t-svg=xxx 'xxx' means output svg file path.");
  printLine(out, "\t-uom=xxx 'xxx' means unit of meter in svg file.");
  printLine(out, "\t-width=xxx 'xxx' means output svg width, ignored if uom parameter used.");
  printLine(out, "\t-height=xxx 'xxx' means output svg height, ignored if uom parameter used.");
  printLine(out, "\t-strokewidth=xxx 'xxx' means shape border width, default is 1.0.");
  printLine(out, "\t-strokecolor=xxx 'xxx' means shape border color, default is black.");
  printLine(out, "\t-fillcolor=xxx 'xxx' means shape fill color, default is none.");
}

int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  OptionTable options;
  options.parse(argc, argv);

  const bool help = options.contains("help") || options.contains("h") || options.contains("?");
  if (argc < 3 || help) {
    printUsage(out);
    return help ? kExitSuccess : kExitUsage;
  }
  const std::string* shp = options.lookup("shp");
  const std::string* svg = options.lookup("svg");
  const std::string* uom = options.lookup("uom");
  if (shp == nullptr || svg == nullptr) {
    printUsage(out);
    return kExitUsage;
  }

  Diagnostics diagnostics(&err);
  ShapeStyle style;
  if (const std::string* width = options.lookup("strokewidth")) {
    style.strokeWidth = readOption("strokewidth", *width, diagnostics);
  }
  if (const std::string* color = options.lookup("strokecolor")) style.strokeColor = *color;
  if (const std::string* color = options.lookup("fillcolor")) style.fillColor = *color;

  ShapeConverter converter(*shp, *svg, diagnostics);
  if (uom != nullptr) {
    double value = 0;
    const bool whole = readNumber(*uom, value);
    converter.setUnitsPerMeter(value);
    // The warning names the scale in use: a 0 read from the text means 1.
    if (!whole) warnPartialNumber(diagnostics, "uom", *uom, converter.unitsPerMeter());
  } else {
    const std::string* width = options.lookup("width");
    const std::string* height = options.lookup("height");
    // One side alone sets that side; the other keeps the same scale.
    double w = width ? readOption("width", *width, diagnostics) : 0;
    double h = height ? readOption("height", *height, diagnostics) : 0;
    if (width || height) converter.setOutputSize(w, h);
  }

  const bool ok = converter.convert(style);
  printLine(out, ok ? "Conver shp to svg successful." : "Conver shp to svg failed.");
  return ok ? kExitSuccess : kExitFailure;
}

}  // namespace quillmap
