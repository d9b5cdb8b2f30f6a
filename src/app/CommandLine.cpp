#include "app/CommandLine.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/ExitStatus.h"
#include "app/KnownOptions.h"
#include "app/OptionTable.h"
#include "text/DecimalText.h"
#include "convert/RecordBatches.h"
#include "platform/Platform.h"
#include "text/NearestName.h"
#include "text/NumberText.h"

namespace quillmap {

namespace {

// strtod's reading of the value; false when the text is not wholly a
// number, which is then still used as strtod reads it.
bool readNumber(const std::string& text, double& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  if (end == begin) value = 0;  // some C libraries give -0 for no number at all
  return !text.empty() && end == begin + text.size();
}

std::string numberText(double value) {
  char number[kMaxGeneralChars];
  return std::string(number, writeGeneral6(number, value));
}

void warnPartialNumber(CommandLine& line, const char* name, const std::string& text, double used) {
  line.warnings.push_back(std::string("-") + name + "=" + text + " is not a number; " +
                          numberText(used) + " is used");
}

// A field list's items; "*" stands for every field.
void readAttributeOptions(const OptionTable& options, CommandLine& line) {
  AttributeOptions& attributes = line.request.attributes;
  auto single = [&](const char* name, std::string& to) {
    const std::string* value = options.lookup(name);
    if (value == nullptr) return;
    std::vector<std::string> items = splitFieldList(*value);
    if (items.size() == 1) {
      to = items[0];
    } else if (items.size() > 1) {
      line.warnings.push_back(std::string("-") + name + "=" + *value +
                              " names more than one field; " + items[0] + " is used");
      to = items[0];
    }
  };
  single("idfield", attributes.idField);
  single("titlefield", attributes.titleField);
  if (const std::string* prefix = options.lookup("idprefix")) attributes.idPrefix = *prefix;
  if (const std::string* list = options.lookup("datafields")) {
    attributes.dataFields = splitFieldList(*list);
  }
  if (const std::string* list = options.lookup("classfield")) {
    attributes.classFields = splitFieldList(*list);
  }
  if (const std::string* encoding = options.lookup("encoding")) attributes.encoding = *encoding;
  if (!attributes.idPrefix.empty() && attributes.idField.empty()) {
    line.warnings.push_back("-idprefix is used only with -idfield; it is passed over");
  }
  // The theme reads the table's text too.
  if (attributes.encoding && !attributes.wanted() && !line.request.theme.needsTable()) {
    line.warnings.push_back(
        "-encoding is used only with -idfield, -datafields, -titlefield or -classfield; it is "
        "passed over");
  }
}

double readOption(CommandLine& line, const char* name, const std::string& text) {
  double value = 0;
  if (!readNumber(text, value)) warnPartialNumber(line, name, text, value);
  return value;
}

// "-bbox=xmin,ymin,xmax,ymax": four whole numbers, the box not empty.
bool readBox(const std::string& text, Box& box, std::string& error) {
  double v[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos ||
        !readNumber(text.substr(start, comma - start), v[i]) || !std::isfinite(v[i])) {
      error = "-bbox=" + text + " is not xmin,ymin,xmax,ymax";
      return false;
    }
    start = comma + 1;
  }
  if (!(v[0] < v[2] && v[1] < v[3])) {
    error = "-bbox=" + text + " is empty: xmin must be below xmax and ymin below ymax";
    return false;
  }
  box = {v[0], v[1], v[2], v[3]};
  return true;
}

// The projection, zoom box and precision; false with `line.error` set.
bool readMapOptions(const OptionTable& options, CommandLine& line) {
  MapRequest& map = line.request.map;
  if (const std::string* proj = options.lookup("proj")) {
    std::string error;
    std::optional<ProjectionSpec> spec = parseProjection(*proj, error);
    if (!spec) {
      line.error = "-proj=" + *proj + ": " + error;
      return false;
    }
    map.projection = *spec;
  }
  if (const std::string* bbox = options.lookup("bbox")) {
    Box box;
    if (!readBox(*bbox, box, line.error)) return false;
    map.bbox = box;
  }
  if (const std::string* precision = options.lookup("precision")) {
    const std::string& t = *precision;
    if (t.size() != 1 || t[0] < '0' || t[0] > '0' + kMaxDecimals) {
      line.error = "-precision=" + t + " is not a number of decimals from 0 to 3";
      return false;
    }
    map.precision = t[0] - '0';
  }
  return true;
}

// An on/off option: a number, on when it is not 0, or one of the words
// true/false, yes/no, on/off.
bool readSwitch(CommandLine& line, const char* name, const std::string& text) {
  for (const char* on : {"true", "yes", "on"}) {
    if (platform::namesEqual(text.c_str(), on)) return true;
  }
  for (const char* off : {"false", "no", "off"}) {
    if (platform::namesEqual(text.c_str(), off)) return false;
  }
  const double value = readOption(line, name, text);
  return value != 0;
}

const KnownOption* knownOption(const std::string& name) {
  for (const KnownOption& option : kKnownOptions) {
    if (platform::namesEqual(name.c_str(), std::string(option.name).c_str())) return &option;
  }
  return nullptr;
}

// One warning for each name the program does not know, with the nearest
// known name as advice, and for each known option given without a value.
void warnUnknownNames(CommandLine& line, const OptionTable& options) {
  std::vector<std::string_view> names;
  for (const KnownOption& option : kKnownOptions) names.push_back(option.name);
  for (std::int32_t i = 0; i < options.count(); ++i) {
    const OptionEntry& entry = options.entry(i);
    const KnownOption* known = knownOption(entry.name);
    if (known == nullptr) {
      std::string warning = "unknown option -" + entry.name;
      const std::string_view nearest = nearestName(entry.name, names);
      if (!nearest.empty()) warning += "; did you mean -" + std::string(nearest) + "?";
      line.warnings.push_back(warning);
    } else if (!known->isSwitch && !entry.value) {
      line.warnings.push_back("-" + entry.name + " has no value (write -" + entry.name +
                              "=...); it is ignored");
    }
  }
}

void readTheme(CommandLine& line, const OptionTable& options, ThemeOptions& theme) {
  auto text = [&](const char* name, std::string& into) {
    if (const std::string* value = options.lookup(name)) into = *value;
  };
  auto number = [&](const char* name, std::optional<double>& into) {
    if (const std::string* value = options.lookup(name)) into = readOption(line, name, *value);
  };
  text("fillfield", theme.fillField);
  text("strokefield", theme.strokeField);
  text("fillby", theme.fillBy);
  number("classes", theme.classes);
  text("breaks", theme.breaks);
  text("palette", theme.palette);
  if (const std::string* value = options.lookup("reverse")) theme.reverse = readSwitch(line, "reverse", *value);
  number("radius", theme.radius);
  text("radiusfield", theme.radiusField);
  number("radiusmax", theme.radiusMax);
  if (const std::string* css = options.lookupPath("css")) theme.cssFile = *css;
  if (const std::string* value = options.lookup("legend")) theme.legend = readSwitch(line, "legend", *value);
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  OptionTable options;
  options.parse(argc, argv);

  const bool help = options.contains("help") || options.contains("h") || options.contains("?");
  if (argc < 3 || help) {
    line.exitStatus = help ? kExitSuccess : kExitUsage;
    return line;
  }
  const std::string* shp = options.lookupPath("shp");
  const std::string* svg = options.lookupPath("svg");
  const std::string* uom = options.lookup("uom");
  if (shp == nullptr || svg == nullptr) {
    line.exitStatus = kExitUsage;
    return line;
  }

  line.action = CommandLine::Action::Convert;
  warnUnknownNames(line, options);
  ConversionRequest& request = line.request;
  request.input.derivePaths(*shp);
  request.outputPath = *svg;
  ShapeStyle& style = request.style;
  if (const std::string* width = options.lookup("strokewidth")) {
    style.strokeWidth = readOption(line, "strokewidth", *width);
  }
  if (const std::string* color = options.lookup("strokecolor")) style.strokeColor = *color;
  if (const std::string* color = options.lookup("fillcolor")) style.fillColor = *color;

  readTheme(line, options, request.theme);
  const std::string themeProblem = request.theme.problem();
  if (const std::string* threads = options.lookup("threads")) {
    // Below 1 (or not a number) means the default; beyond the most, the most.
    const double value = readOption(line, "threads", *threads);
    request.run.threads =
        value >= 1 ? static_cast<unsigned>(std::min(value, double{kMaxThreads})) : 0;
  }

  ViewSettings& view = request.view;
  if (uom != nullptr) {
    double value = 0;
    const bool whole = readNumber(*uom, value);
    view.unitsPerMeter = value == 0 ? 1.0 : value;  // a scale of 0 means 1
    // The warning names the scale in use.
    if (!whole) warnPartialNumber(line, "uom", *uom, view.unitsPerMeter);
  } else {
    const std::string* width = options.lookup("width");
    const std::string* height = options.lookup("height");
    // One side alone sets that side; the other keeps the same scale.
    if (width) view.width = readOption(line, "width", *width);
    if (height) view.height = readOption(line, "height", *height);
    // A side is a 32-bit number of pixels: a larger one would wrap.
    for (auto [name, text, value] : {std::tuple{"width", width, view.width},
                                     std::tuple{"height", height, view.height}}) {
      if (text != nullptr && !(std::fabs(value) < kLargestSide + 1.0) && line.error.empty()) {
        line.error = std::string("-") + name + "=" + *text + " is more pixels than a document can hold (" +
                     std::to_string(static_cast<long long>(kLargestSide)) + " at most)";
      }
    }
  }
  readAttributeOptions(options, line);
  if (!line.error.empty() || !readMapOptions(options, line) || !themeProblem.empty()) {
    if (line.error.empty()) line.error = themeProblem;
    line.action = CommandLine::Action::ShowUsage;
    line.exitStatus = kExitUsage;
    return line;
  }
  if (const std::string* stretch = options.lookup("stretch")) {
    view.stretch = readSwitch(line, "stretch", *stretch);
  }
  if (const std::string* margin = options.lookup("margin")) {
    double value = readOption(line, "margin", *margin);
    if (value < 0) {
      line.warnings.push_back("-margin=" + *margin + " is negative; 0 is used");
      value = 0;
    }
    view.margin = value;
  }

  DocumentOptions& document = request.document;
  if (const std::string* color = options.lookup("background")) document.background = *color;
  if (const std::string* responsive = options.lookup("responsive")) {
    document.responsive = readSwitch(line, "responsive", *responsive);
  }

  ReportOptions& report = request.report;
  if (const std::string* quiet = options.lookup("quiet")) {
    report.quiet = readSwitch(line, "quiet", *quiet);
  }
  if (const std::string* verbose = options.lookup("verbose")) {
    report.verbose = readSwitch(line, "verbose", *verbose);
  }
  return line;
}

}  // namespace quillmap
