#include "app/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ExitStatus.h"
#include "app/KnownOptions.h"
#include "app/OptionTable.h"
#include "diag/Failure.h"
#include "platform/Platform.h"
#include "text/DecimalText.h"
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

}  // namespace

// Reads the options of one step at a time into the request: the value of
// each, with its warnings, until a value cannot be used at all.
class OptionReader {
 public:
  OptionReader(CommandLine& line, const OptionTable& options) : line_(line), options_(options) {}

  ConversionRequest& request() { return line_.request; }
  // The option being read, as the program names it.
  std::string_view name() const { return name_; }
  bool given(const char* name) const { return options_.lookup(name) != nullptr; }

  void warn(std::string text) { line_.warnings.push_back(std::move(text)); }
  // The first value that cannot be used is the one reported.
  void fail(std::string reason) {
    if (line_.error.empty()) line_.error = std::move(reason);
  }
  bool failed() const { return !line_.error.empty(); }
  // Runs a step of the layers below, which throw Failure for a value that
  // cannot be used; its reason, after `context`, is then the one reported.
  template <typename Step>
  void orFail(Step step, const std::string& context = {}) {
    try {
      step();
    } catch (const Failure& failure) {
      fail(context + failure.what());
    }
  }

  void warnPartialNumber(const std::string& text, double used) {
    warn("-" + std::string(name_) + "=" + text + " is not a number; " + numberText(used) + " is used");
  }
  double number(const std::string& text) {
    double value = 0;
    if (!readNumber(text, value)) warnPartialNumber(text, value);
    return value;
  }
  // An on/off option: a number, on when it is not 0, or one of the words
  // true/false, yes/no, on/off.
  bool onOff(const std::string& text) {
    for (const char* on : {"true", "yes", "on"}) {
      if (platform::namesEqual(text.c_str(), on)) return true;
    }
    for (const char* off : {"false", "no", "off"}) {
      if (platform::namesEqual(text.c_str(), off)) return false;
    }
    return number(text) != 0;
  }

  void read(OptionStep step) {
    for (const KnownOption& option : kKnownOptions) {
      if (failed()) return;
      if (option.step != step || option.isSwitch()) continue;
      const std::string name(option.name);
      const std::string* value = option.isPath ? options_.lookupPath(name.c_str()) : options_.lookup(name.c_str());
      if (value == nullptr) continue;
      name_ = option.name;
      option.read(*this, *value);
    }
  }

 private:
  CommandLine& line_;
  const OptionTable& options_;
  std::string_view name_;
};

namespace {

// A value read by the type of the member it goes to.
void readValue(OptionReader&, const std::string& text, std::string& to) { to = text; }
void readValue(OptionReader&, const std::string& text, std::optional<std::string>& to) { to = text; }
void readValue(OptionReader& reader, const std::string& text, double& to) { to = reader.number(text); }
void readValue(OptionReader& reader, const std::string& text, std::optional<double>& to) {
  to = reader.number(text);
}
void readValue(OptionReader& reader, const std::string& text, bool& to) { to = reader.onOff(text); }
// A field list's items; "*" stands for every field.
void readValue(OptionReader&, const std::string& text, std::vector<std::string>& to) {
  to = splitFieldList(text);
}

// An empty palette or break list is none at all.
void readValue(OptionReader& reader, const std::string& text, std::optional<Palette>& to) {
  if (!text.empty()) reader.orFail([&] { to = ThemeOptions::readPalette(text); });
}
void readValue(OptionReader& reader, const std::string& text, std::optional<Breaks>& to) {
  if (!text.empty()) reader.orFail([&] { to = ThemeOptions::readBreaks(text); });
}

void readValue(OptionReader& reader, const std::string& text, ProjectionSpec& to) {
  reader.orFail([&] { to = parseProjection(text); }, "-proj=" + text + ": ");
}

// "-bbox=xmin,ymin,xmax,ymax": four whole numbers, the box not empty.
void readValue(OptionReader& reader, const std::string& text, std::optional<Box>& to) {
  double v[4];
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = i < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos ||
        !readNumber(text.substr(start, comma - start), v[i]) || !std::isfinite(v[i])) {
      return reader.fail("-bbox=" + text + " is not xmin,ymin,xmax,ymax");
    }
    start = comma + 1;
  }
  if (!(v[0] < v[2] && v[1] < v[3])) {
    return reader.fail("-bbox=" + text + " is empty: xmin must be below xmax and ymin below ymax");
  }
  to = Box{v[0], v[1], v[2], v[3]};
}

// Reads into the member reached from the request through `Member`.
template <auto... Member>
void into(OptionReader& reader, const std::string& text) {
  readValue(reader, text, (reader.request() .* ... .* Member));
}

void readInput(OptionReader& reader, const std::string& text) { reader.request().input.derivePaths(text); }

void readScale(OptionReader& reader, const std::string& text) {
  double value = 0;
  const bool whole = readNumber(text, value);
  double& scale = reader.request().view.unitsPerMeter;
  scale = value == 0 ? 1.0 : value;  // a scale of 0 means 1
  // The warning names the scale in use.
  if (!whole) reader.warnPartialNumber(text, scale);
}

// One side alone sets that side; the other keeps the same scale. The scale,
// when given, wins.
template <double ViewSettings::*Side>
void readSide(OptionReader& reader, const std::string& text) {
  if (reader.given("uom")) return;
  const double value = reader.number(text);
  reader.request().view.*Side = value;
  // A side is a 32-bit number of pixels: a larger one would wrap.
  if (!(std::fabs(value) < kLargestSide + 1.0)) {
    reader.fail("-" + std::string(reader.name()) + "=" + text + " is more pixels than a document can hold (" +
                std::to_string(static_cast<long long>(kLargestSide)) + " at most)");
  }
}

void readPrecision(OptionReader& reader, const std::string& t) {
  if (t.size() != 1 || t[0] < '0' || t[0] > '0' + kMaxDecimals) {
    return reader.fail("-precision=" + t + " is not a number of decimals from 0 to 3");
  }
  reader.request().map.precision = t[0] - '0';
}

// A field list of one field; of more, the first is used.
template <std::string AttributeOptions::*Field>
void readSingleField(OptionReader& reader, const std::string& text) {
  std::vector<std::string> items = splitFieldList(text);
  if (items.size() > 1) {
    reader.warn("-" + std::string(reader.name()) + "=" + text + " names more than one field; " + items[0] +
                " is used");
  }
  if (!items.empty()) reader.request().attributes.*Field = items[0];
}

void readThreads(OptionReader& reader, const std::string& text) {
  // Below 1 (or not a number) means the default; beyond the most, the most.
  const double value = reader.number(text);
  reader.request().run.threads = value >= 1 ? static_cast<unsigned>(std::min(value, double{kMaxThreads})) : 0;
}

void readMargin(OptionReader& reader, const std::string& text) {
  double value = reader.number(text);
  if (value < 0) {
    reader.warn("-margin=" + text + " is negative; 0 is used");
    value = 0;
  }
  reader.request().view.margin = value;
}

using Request = ConversionRequest;
using enum OptionStep;

constexpr KnownOption kOptions[] = {
    // The usage text's first lines, word for word as they have always been.
    {"shp", "\t-shp=xxx 'xxx' means input shape file path.", Input, readInput, true},
    {"svg", "\t-svg=xxx 'xxx' means output svg file path.", Input, into<&Request::outputPath>, true},
    {"uom", "\t-uom=xxx 'xxx' means unit of meter in svg file.", Size, readScale},
    {"width", "\t-width=xxx 'xxx' means output svg width, ignored if uom parameter used.", Size,
     readSide<&ViewSettings::width>},
    {"height", "\t-height=xxx 'xxx' means output svg height, ignored if uom parameter used.", Size,
     readSide<&ViewSettings::height>},
    {"strokewidth", "\t-strokewidth=xxx 'xxx' means shape border width, default is 1.0.", Style,
     into<&Request::style, &ShapeStyle::strokeWidth>},
    {"strokecolor", "\t-strokecolor=xxx 'xxx' means shape border color, default is black.", Style,
     into<&Request::style, &ShapeStyle::strokeColor>},
    {"fillcolor", "\t-fillcolor=xxx 'xxx' means shape fill color, default is none.", Style,
     into<&Request::style, &ShapeStyle::fillColor>},
    // Later options.
    {"proj",
     "\t-proj=xxx 'xxx' means map projection: none (default), equirect, mercator,\n"
     "\t\talbers, lambert, equalearth or orthographic, with :lon0=,lat0=,lat1=,lat2=.",
     Map, into<&Request::map, &MapRequest::projection>},
    {"bbox", "\t-bbox=xmin,ymin,xmax,ymax means the part of the map to draw, in input units.", Map,
     into<&Request::map, &MapRequest::bbox>},
    {"precision", "\t-precision=n 'n' means decimals of pixel coordinates, 0 to 3.", Map, readPrecision},
    {"fillfield", "\t-fillfield=F, -strokefield=F: each record's fill or stroke colour from field F.", Theme,
     into<&Request::theme, &ThemeOptions::fillField>},
    {"strokefield", "", Theme, into<&Request::theme, &ThemeOptions::strokeField>},
    {"fillby",
     "\t-fillby=F: a colour class per record from field F: numbers by -classes=N (5, 2 to 12)\n"
     "\t  and -breaks=quantile|equal|natural|10,20,50, text by value; -palette=YlOrRd (a ColorBrewer\n"
     "\t  scheme) or #hex,#hex,..., -reverse=1.",
     Theme, into<&Request::theme, &ThemeOptions::fillBy>},
    {"classes", "", Theme, into<&Request::theme, &ThemeOptions::classes>},
    // The palette before the breaks: of two that cannot be used, its reason is given.
    {"palette", "", Classes, into<&Request::theme, &ThemeOptions::palette>},
    {"breaks", "", Classes, into<&Request::theme, &ThemeOptions::breaks>},
    {"reverse", "", Theme, into<&Request::theme, &ThemeOptions::reverse>},
    {"radius",
     "\t-radius=N: the circle radius (1); -radiusfield=F, -radiusmax=N (20): circle areas from F.", Theme,
     into<&Request::theme, &ThemeOptions::radius>},
    {"radiusfield", "", Theme, into<&Request::theme, &ThemeOptions::radiusField>},
    {"radiusmax", "", Theme, into<&Request::theme, &ThemeOptions::radiusMax>},
    {"css", "\t-css=FILE: a stylesheet embedded in the document; -legend=1: a legend beside the map.", Theme,
     into<&Request::theme, &ThemeOptions::cssFile>, true},
    {"legend", "", Theme, into<&Request::theme, &ThemeOptions::legend>},
    {"idfield",
     "\t[-/idfield] [-/idprefix] [-/datafields] [-/titlefield] [-/classfield] [-/encoding]\n"
     "\t-idfield=xxx 'xxx' means the table field whose value is each element's id.",
     Fields, readSingleField<&AttributeOptions::idField>},
    {"idprefix", "\t-idprefix=xxx 'xxx' means the text before every id, default is none.", Fields,
     into<&Request::attributes, &AttributeOptions::idPrefix>},
    {"datafields", "\t-datafields=xxx 'xxx' means the fields (F1,F2 or *) written as data-* attributes.", Fields,
     into<&Request::attributes, &AttributeOptions::dataFields>},
    {"titlefield", "\t-titlefield=xxx 'xxx' means the table field written as each element's title.", Fields,
     readSingleField<&AttributeOptions::titleField>},
    {"classfield", "\t-classfield=xxx 'xxx' means the table fields (F1,F2) written as class tokens.", Fields,
     into<&Request::attributes, &AttributeOptions::classFields>},
    {"encoding",
     "\t-encoding=xxx 'xxx' means the table's text encoding, default is what the files say.", Fields,
     into<&Request::attributes, &AttributeOptions::encoding>},
    {"threads", "\t-threads=n 'n' means threads to convert on, default is the processors there are.", Threads,
     readThreads},
    {"stretch", "\t-stretch=1 stretches the map to both the width and the height, default is 0.", Layout,
     into<&Request::view, &ViewSettings::stretch>},
    {"margin", "\t-margin=xxx 'xxx' means pixels around the map, default is what strokes need.", Layout,
     readMargin},
    {"background", "\t-background=xxx 'xxx' means a background color, default is none.", Document,
     into<&Request::document, &DocumentOptions::background>},
    {"responsive", "\t-responsive=1 leaves out the svg width and height, default is 0.", Document,
     into<&Request::document, &DocumentOptions::responsive>},
    {"quiet", "\t-quiet=1 prints no result line and no warnings, default is 0.", Report,
     into<&Request::report, &ReportOptions::quiet>},
    {"verbose", "\t-verbose=1 prints a summary of the records, default is 0.", Report,
     into<&Request::report, &ReportOptions::verbose>},
    {"help", "\t-help, -h or -? prints this text."},
    {"h", ""},
    {"?", ""},
};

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
    } else if (!known->isSwitch() && !entry.value) {
      line.warnings.push_back("-" + entry.name + " has no value (write -" + entry.name +
                              "=...); it is ignored");
    }
  }
}

// The attribute options that mean nothing without another.
void checkAttributeOptions(CommandLine& line) {
  const AttributeOptions& attributes = line.request.attributes;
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

}  // namespace

const std::span<const KnownOption> kKnownOptions(kOptions);

CommandLine parseCommandLine(const std::vector<Argument>& arguments) {
  CommandLine line;
  OptionTable options;
  options.parse(arguments);

  const bool help = std::any_of(kKnownOptions.begin(), kKnownOptions.end(), [&](const KnownOption& option) {
    return option.isSwitch() && options.contains(std::string(option.name).c_str());
  });
  if (arguments.size() < 3 || help) {
    line.exitStatus = help ? kExitSuccess : kExitUsage;
    return line;
  }
  if (options.lookupPath("shp") == nullptr || options.lookupPath("svg") == nullptr) {
    line.exitStatus = kExitUsage;
    return line;
  }

  line.action = CommandLine::Action::Convert;
  warnUnknownNames(line, options);
  OptionReader reader(line, options);
  for (OptionStep step : {Input, Style, Theme, Threads, Size, Fields}) reader.read(step);
  checkAttributeOptions(line);
  reader.read(Map);
  reader.orFail([&] { line.request.theme.check(); });
  reader.read(Classes);
  if (reader.failed()) {
    line.action = CommandLine::Action::ShowUsage;
    line.exitStatus = kExitUsage;
    return line;
  }
  for (OptionStep step : {Layout, Document, Report}) reader.read(step);
  return line;
}

}  // namespace quillmap
