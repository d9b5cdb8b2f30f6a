#include "app/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/ExitStatus.h"
#include "app/KnownOptions.h"
#include "app/OptionTable.h"
#include "diag/Failure.h"
#include "filter/WhereExpression.h"
#include "geometry/CoordinateSystem.h"
#include "platform/Platform.h"
#include "text/Ascii.h"
#include "text/CssColor.h"
#include "text/DecimalText.h"
#include "text/NearestName.h"
#include "text/NumberText.h"
#include "theme/SortOrder.h"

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
  // Reads the document's options into the request and a layer's into
  // `layer`; the warnings and the reason begin with `context` (the layer's
  // name, for options given after -layer=).
  OptionReader(CommandLine& line, const OptionTable& options, LayerRequest& layer, std::string context = {})
      : line_(line), options_(options), layer_(layer), context_(std::move(context)) {}

  ConversionRequest& request() { return line_.request; }
  LayerRequest& layer() { return layer_; }
  // The option being read, as the program names it.
  std::string_view name() const { return name_; }
  // What the reason begins with, before the option's own text.
  const std::string& context() const { return context_; }
  bool given(const char* name) const { return options_.lookup(name) != nullptr; }

  void warn(std::string text) { line_.warnings.push_back(context_ + text); }
  // The first value that cannot be used is the one reported.
  void fail(std::string reason) {
    if (line_.error.empty()) line_.error = context_ + reason;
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

  // The options of `step`; of a layer's own options, only the layer's.
  void read(OptionStep step, bool layerOnly = false) {
    for (const KnownOption& option : kKnownOptions) {
      if (failed()) return;
      if (option.step != step || option.isSwitch()) continue;
      if (layerOnly && option.scope != OptionScope::Layer) continue;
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
  LayerRequest& layer_;
  std::string context_;
  std::string_view name_;
};

namespace {

// A value read by the type of the member it goes to.
void readValue(OptionReader&, const std::string& text, std::string& to) { to = text; }
void readValue(OptionReader&, const std::string& text, std::optional<std::string>& to) { to = text; }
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

void readValue(OptionReader& reader, const std::string& text, std::optional<LegendNumberFormat>& to) {
  reader.orFail([&] { to = LegendNumberFormat::parse(text); }, "-legendformat=" + text + ": ");
}

void readValue(OptionReader& reader, const std::string& text, ProjectionSpec& to) {
  // Not a built-in name: a system PROJ reads, given or in a file.
  if (!isProjectionName(text.substr(0, text.find(':'))) &&
      (isSystemDefinition(text) || platform::pathKind(platform::pathFromText(text).c_str()) != platform::PathKind::Missing)) {
    to = {};
    to.system = text;
    return;
  }
  reader.orFail([&] { to = parseProjection(text); }, "-proj=" + text + ": ");
}

void readValue(OptionReader& reader, const std::string& text, std::optional<GraticuleSteps>& to) {
  reader.orFail([&] { to = parseGraticule(text); });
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

// The layer read into, for a member of a layer; else the request.
template <class Owner, class Member>
Owner& ownerOf(OptionReader& reader, Member Owner::*) {
  if constexpr (std::is_same_v<Owner, LayerRequest>) {
    return reader.layer();
  } else {
    return reader.request();
  }
}

// Reads into the member reached from the request or the layer through the
// members given.
template <auto First, auto... Rest>
void into(OptionReader& reader, const std::string& text) {
  readValue(reader, text, ((ownerOf(reader, First) .* First) .* ... .* Rest));
}

void readInput(OptionReader& reader, const std::string& text) { reader.layer().input.derivePaths(text); }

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
  double value = 0;
  const bool whole = readNumber(text, value);
  if (!whole) reader.warnPartialNumber(text, value);
  reader.request().view.*Side = value;
  // A side is a 32-bit number of pixels: a larger one would wrap.
  if (!(std::fabs(value) < kLargestSide + 1.0)) {
    return reader.fail("-" + std::string(reader.name()) + "=" + text + " is more pixels than a document can hold (" +
                       std::to_string(static_cast<long long>(kLargestSide)) + " at most)");
  }
  // Nor can a document have a side of no pixels or fewer; text that reads
  // as no number at all stays a side not given, as it always was.
  if (value < 0 || (whole && value == 0)) {
    reader.fail("-" + std::string(reader.name()) + "=" + text +
                " is not a size a document can have: a number of pixels above 0");
  }
}

void readPrecision(OptionReader& reader, const std::string& t) {
  if (t.size() != 1 || t[0] < '0' || t[0] > '0' + kMaxDecimals) {
    return reader.fail("-precision=" + t + " is not a number of decimals from 0 to 3");
  }
  reader.request().map.precision = t[0] - '0';
}

void readGzipLevel(OptionReader& reader, const std::string& t) {
  if (t.size() != 1 || t[0] < '1' || t[0] > '9') {
    return reader.fail("-gziplevel=" + t + " is not a compression level from 1 to 9");
  }
  reader.request().gzip.level = t[0] - '0';
}

// A field list of one field; of more, the first is used.
template <std::string AttributeOptions::*Field>
void readSingleField(OptionReader& reader, const std::string& text) {
  std::vector<std::string> items = splitFieldList(text);
  if (items.size() > 1) {
    reader.warn("-" + std::string(reader.name()) + "=" + text + " names more than one field; " + items[0] +
                " is used");
  }
  if (!items.empty()) reader.layer().attributes.*Field = items[0];
}

// A label's field: one, as -titlefield takes it.
template <std::string LabelOptions::*Field>
void readSingleLabelField(OptionReader& reader, const std::string& text) {
  std::vector<std::string> items = splitFieldList(text);
  if (items.size() > 1) {
    reader.warn("-" + std::string(reader.name()) + "=" + text + " names more than one field; " + items[0] +
                " is used");
  }
  reader.layer().labels.*Field = items.empty() ? std::string() : items[0];
}

void readLabelSize(OptionReader& reader, const std::string& text) {
  const double value = reader.number(text);
  if (!(value > 0 && value < 10000)) {
    return reader.fail("-labelsize=" + text + " is not a number of pixels above 0 and below 10000");
  }
  reader.layer().labels.size = value;
}

// An expression that does not parse is refused here, with a caret under the
// place on the line after the reason; its fields are checked against the
// table in the conversion.
void readWhere(OptionReader& reader, const std::string& text) {
  // An empty one keeps every record: a layer's way out of a default.
  if (text::trimBlanks(text).empty()) {
    reader.layer().where.clear();
    return;
  }
  try {
    WhereExpression::parse(text);
  } catch (const ExpressionError& error) {
    reader.fail(whereErrorLines(text, error, std::string_view("quillmap: ").size() + reader.context().size()));
    return;
  }
  reader.layer().where = text;
}

// "FIELD[:COLUMN]": the column is the field's name unless given.
void readJoinKey(OptionReader& reader, const std::string& text) {
  const std::size_t colon = text.find(':');
  LayerRequest& layer = reader.layer();
  layer.joinField = std::string(text::trimBlanks(std::string_view(text).substr(0, colon)));
  layer.joinColumn = colon == std::string::npos ? std::string() : std::string(text::trimBlanks(std::string_view(text).substr(colon + 1)));
  if (layer.joinField.empty()) reader.fail("-joinkey=" + text + " names no field: -joinkey=FIELD[:COLUMN]");
}

// A colour is written as given, as it always was; one that no browser
// reads gets a warning, for the map may not show at all.
template <auto... Member>
void readColor(OptionReader& reader, const std::string& text) {
  into<Member...>(reader, text);
  if (text.empty() || text::equalsIgnoringCase(text::trimBlanks(text), "none") || text::cssColorValue(text)) return;
  reader.warn("-" + std::string(reader.name()) + "=" + text + " is not a CSS colour: the map may not show");
}

// -legend=1 (or an on/off word) puts the legend beside the map as it
// always did; right, bottom and inside say where, in the size asked for.
void readLegend(OptionReader& reader, const std::string& text) {
  ThemeOptions& theme = reader.layer().theme;
  for (const auto& [word, place] : {std::pair{"right", LegendPlace::Right}, std::pair{"bottom", LegendPlace::Bottom},
                                    std::pair{"inside", LegendPlace::Inside}}) {
    if (platform::namesEqual(text.c_str(), word)) {
      theme.legend = true;
      theme.legendPlace = place;
      return;
    }
  }
  theme.legend = reader.onOff(text);
  theme.legendPlace = LegendPlace::Beside;
}

// Whose values the classes are made of: the records drawn, or all.
void readClassesFrom(OptionReader& reader, const std::string& text) {
  const std::string_view word = text::trimBlanks(text);
  if (text::equalsIgnoringCase(word, "all") || text::equalsIgnoringCase(word, "drawn")) {
    reader.layer().theme.classesFromAll = text::equalsIgnoringCase(word, "all");
    return;
  }
  reader.fail("-classesfrom=" + text + " is not drawn (the records on the map, the default) or all");
}

void readSortBy(OptionReader& reader, const std::string& text) {
  std::string_view field;
  bool descending = false;
  if (!splitSortBy(text, field, descending)) return reader.fail("-sortby=" + text + " is not FIELD or FIELD:desc");
  reader.layer().theme.sortBy = std::string(field);
  reader.layer().theme.sortDescending = descending;
}

// Read where the layers are told apart.
void readLayerName(OptionReader&, const std::string&) {}

// A stroke no document can have is refused.
void readStrokeWidth(OptionReader& reader, const std::string& text) {
  const double value = reader.number(text);
  if (!std::isfinite(value)) return reader.fail("-strokewidth=" + text + " is not a finite number");
  reader.layer().style.strokeWidth = value;
}

// A tolerance no simplification can use is refused.
void readTolerance(OptionReader& reader, const std::string& text) {
  double value = 0;
  if (!readNumber(text, value) || !std::isfinite(value) || value < 0) {
    return reader.fail("-tolerance=" + text + " is not a distance in pixels of 0 or more");
  }
  reader.layer().simplify.tolerance = value;
}

void readSimplifyMethod(OptionReader& reader, const std::string& text) {
  const std::string_view method = text::trimBlanks(text);
  if (text::equalsIgnoringCase(method, "dp")) {
    reader.layer().simplify.method = SimplifyMethod::FarthestPoint;
  } else if (text::equalsIgnoringCase(method, "visvalingam")) {
    reader.layer().simplify.method = SimplifyMethod::Area;
  } else {
    reader.fail("-simplify=" + text + " is not a simplification method: dp or visvalingam");
  }
}

void readThreads(OptionReader& reader, const std::string& text) {
  // Below 1 (or not a number) means the default; beyond the most, the most.
  const double value = reader.number(text);
  reader.request().run.threads = value >= 1 ? static_cast<unsigned>(std::min(value, double{kMaxThreads})) : 0;
}

void readMargin(OptionReader& reader, const std::string& text) {
  double value = reader.number(text);
  if (!std::isfinite(value)) return reader.fail("-margin=" + text + " is not a finite number of pixels");
  if (value < 0) {
    reader.warn("-margin=" + text + " is negative; 0 is used");
    value = 0;
  }
  reader.request().view.margin = value;
}

using Request = ConversionRequest;
using Layer = LayerRequest;
using enum OptionStep;
constexpr OptionScope Doc = OptionScope::Document;

constexpr KnownOption kOptions[] = {
    // The usage text's first lines, word for word as they have always been.
    {"shp", "\t-shp=xxx 'xxx' means input shape file path.", Input, readInput, true},
    {"svg", "\t-svg=xxx 'xxx' means output svg file path.", Input, into<&Request::outputPath>, true, Doc},
    {"uom", "\t-uom=xxx 'xxx' means unit of meter in svg file.", Size, readScale, false, Doc},
    {"width", "\t-width=xxx 'xxx' means output svg width, ignored if uom parameter used.", Size,
     readSide<&ViewSettings::width>, false, Doc},
    {"height", "\t-height=xxx 'xxx' means output svg height, ignored if uom parameter used.", Size,
     readSide<&ViewSettings::height>, false, Doc},
    {"strokewidth", "\t-strokewidth=xxx 'xxx' means shape border width, default is 1.0.", Style,
     readStrokeWidth},
    {"strokecolor", "\t-strokecolor=xxx 'xxx' means shape border color, default is black.", Style,
     readColor<&Layer::style, &ShapeStyle::strokeColor>},
    {"fillcolor", "\t-fillcolor=xxx 'xxx' means shape fill color, default is none.", Style,
     readColor<&Layer::style, &ShapeStyle::fillColor>},
    // Later options.
    {"proj",
     "\t-proj=xxx 'xxx' means map projection: none (default), equirect, mercator,\n"
     "\t\talbers, lambert, equalearth or orthographic, with :lon0=,lat0=,lat1=,lat2=.",
     Map, into<&Request::map, &MapRequest::projection>, false, Doc},
    {"srs",
     "\t-srs=SYSTEM: the layer's coordinate system, over its .prj: EPSG:N, a PROJ string or a WKT\n"
     "\t  file; -proj=EPSG:N (a PROJ string, a WKT file) draws the map in that system.",
     Map, into<&Layer::srs>, true},
    {"bbox", "\t-bbox=xmin,ymin,xmax,ymax means the part of the map to draw, in input units.", Map,
     into<&Request::map, &MapRequest::bbox>, false, Doc},
    {"precision", "\t-precision=n 'n' means decimals of pixel coordinates, 0 to 3.", Map, readPrecision, false, Doc},
    {"topology",
     "\t-topology=1 simplifies the borders that shapes share once, so neighbours meet without seams;\n"
     "\t  -tolerance=PX (0.8) the pixels below which vertices go; -simplify=dp|visvalingam (dp).",
     Style, into<&Layer::simplify, &SimplifyOptions::topology>},
    {"tolerance", "", Style, readTolerance},
    {"simplify", "", Style, readSimplifyMethod},
    {"graticule",
     "\t-graticule=STEP or M,P: meridians and parallels every STEP (or M, P) degrees, under the data;\n"
     "\t  -sphere=COLOR (1: light blue) fills the whole projected world under everything.",
     Map, into<&Request::map, &MapRequest::frame, &FrameRequest::graticule>, false, Doc},
    {"sphere", "", Map, into<&Request::map, &MapRequest::frame, &FrameRequest::sphere>, false, Doc},
    {"fillfield", "\t-fillfield=F, -strokefield=F: each record's fill or stroke colour from field F.", Theme,
     into<&Layer::theme, &ThemeOptions::fillField>},
    {"strokefield", "", Theme, into<&Layer::theme, &ThemeOptions::strokeField>},
    {"fillby",
     "\t-fillby=F: a colour class per record from field F: numbers by -classes=N (5, 2 to 12)\n"
     "\t  and -breaks=quantile|equal|natural|10,20,50, text by value; -palette=YlOrRd (a ColorBrewer\n"
     "\t  scheme) or #hex,#hex,..., -reverse=1.",
     Theme, into<&Layer::theme, &ThemeOptions::fillBy>},
    {"classes", "", Theme, into<&Layer::theme, &ThemeOptions::classes>},
    // The palette before the breaks: of two that cannot be used, its reason is given.
    {"palette", "", Classes, into<&Layer::theme, &ThemeOptions::palette>},
    {"breaks", "", Classes, into<&Layer::theme, &ThemeOptions::breaks>},
    {"reverse", "", Theme, into<&Layer::theme, &ThemeOptions::reverse>},
    {"classesfrom",
     "\t-classesfrom=drawn|all: classes and circle sizes of the records drawn (after -bbox and\n"
     "\t  -where, the default) or of all that -where keeps.",
     Theme, readClassesFrom},
    {"radius",
     "\t-radius=N: the circle radius (1); -radiusfield=F, -radiusmax=N (20): circle areas from F.", Theme,
     into<&Layer::theme, &ThemeOptions::radius>},
    {"radiusfield", "", Theme, into<&Layer::theme, &ThemeOptions::radiusField>},
    {"radiusmax", "", Theme, into<&Layer::theme, &ThemeOptions::radiusMax>},
    {"sortby",
     "\t-sortby=F[:desc]: records drawn in the order of field F (numbers as numbers, text by code\n"
     "\t  point, nulls first), equal values in record order; default is record order.",
     Theme, readSortBy},
    {"css", "\t-css=FILE: a stylesheet embedded in the document; -legend=1: a legend beside the map.\n"
     "\t  -legend=right|bottom|inside: there, the map fitted in what it leaves of -width/-height.", Theme,
     into<&Request::document, &DocumentOptions::cssFile>, true, Doc},
    {"legend", "", Theme, readLegend, false, Doc},
    {"legendtitle",
     "\t-legendtitle=TEXT: the legend's title (default the field's name); -legendformat=%.1f%%: its\n"
     "\t  numbers as printf writes one number (default rounded alike, to the decimals they need).",
     Theme, into<&Layer::theme, &ThemeOptions::legendTitle>},
    {"legendformat", "", Theme, into<&Layer::theme, &ThemeOptions::legendFormat>},
    {"idfield",
     "\t[-/idfield] [-/idprefix] [-/datafields] [-/titlefield] [-/classfield] [-/encoding]\n"
     "\t-idfield=xxx 'xxx' means the table field whose value is each element's id.",
     Fields, readSingleField<&AttributeOptions::idField>},
    {"idprefix", "\t-idprefix=xxx 'xxx' means the text before every id, default is none.", Fields,
     into<&Layer::attributes, &AttributeOptions::idPrefix>},
    {"datafields", "\t-datafields=xxx 'xxx' means the fields (F1,F2 or *) written as data-* attributes.", Fields,
     into<&Layer::attributes, &AttributeOptions::dataFields>},
    {"titlefield", "\t-titlefield=xxx 'xxx' means the table field written as each element's title.", Fields,
     readSingleField<&AttributeOptions::titleField>},
    {"classfield", "\t-classfield=xxx 'xxx' means the table fields (F1,F2) written as class tokens.", Fields,
     into<&Layer::attributes, &AttributeOptions::classFields>},
    {"encoding",
     "\t-encoding=xxx 'xxx' means the table's text encoding, default is what the files say.", Fields,
     into<&Layer::attributes, &AttributeOptions::encoding>},
    {"labelfield",
     "\t-labelfield=F: each record's label from field F, placed so that none collides; -labelsize=N\n"
     "\t  (12), -labelcolor=C (#222), -labelhalo=C (#ffffff, or none), -labelfont=FAMILIES,\n"
     "\t  -labelpriority=F (larger first), -labeloverflow=1 (a polygon's label may leave it).",
     Fields, readSingleLabelField<&LabelOptions::field>},
    {"labelsize", "", Fields, readLabelSize},
    {"labelcolor", "", Fields, readColor<&Layer::labels, &LabelOptions::color>},
    {"labelhalo", "", Fields, readColor<&Layer::labels, &LabelOptions::halo>},
    {"labelfont", "", Fields, into<&Layer::labels, &LabelOptions::font>},
    {"labelpriority", "", Fields, readSingleLabelField<&LabelOptions::priorityField>},
    {"labeloverflow", "", Fields, into<&Layer::labels, &LabelOptions::overflow>},
    {"where",
     "\t-where=EXPR draws only the records EXPR is true of, as ogr2ogr -where: POP > 1000 AND\n"
     "\t  NAME LIKE 'S%', IN (...), BETWEEN ... AND ..., IS NULL; default is every record.",
     Fields, readWhere},
    {"join",
     "\t-join=FILE.csv -joinkey=FIELD[:COLUMN] joins a CSV file's columns to the table: the rows\n"
     "\t  whose FIELD equals the column COLUMN (default FIELD) take that row's values.",
     Fields, into<&Layer::joinPath>, true},
    {"joinkey", "", Fields, readJoinKey},
    {"threads", "\t-threads=n 'n' means threads to convert on, default is the processors there are.", Threads,
     readThreads, false, Doc},
    {"stretch", "\t-stretch=1 stretches the map to both the width and the height, default is 0.", Layout,
     into<&Request::view, &ViewSettings::stretch>, false, Doc},
    {"margin", "\t-margin=xxx 'xxx' means pixels around the map, default is what strokes need.", Layout,
     readMargin, false, Doc},
    {"background", "\t-background=xxx 'xxx' means a background color, default is none.", Document,
     readColor<&Request::document, &DocumentOptions::background>, false, Doc},
    {"responsive", "\t-responsive=1 leaves out the svg width and height, default is 0.", Document,
     into<&Request::document, &DocumentOptions::responsive>, false, Doc},
    {"title",
     "\t-title=TEXT: a title above the map, also the document's <title>; -credit=TEXT: a small\n"
     "\t  line below the map (Data: Natural Earth).",
     Document, into<&Request::document, &DocumentOptions::title>, false, Doc},
    {"credit", "", Document, into<&Request::document, &DocumentOptions::credit>, false, Doc},
    {"gzip", "\t-gzip=1 or -svg=NAME.svgz writes the document gzipped; -gziplevel=n 1 to 9, default is 6.",
     Input, into<&Request::gzip, &GzipOptions::gzip>, false, Doc},
    {"gziplevel", "", Input, readGzipLevel, false, Doc},
    {"merge", "\t-merge=1 writes the paths of each style as one path, which browsers draw faster; default is 0.",
     Style, into<&Layer::merge>},
    {"quiet", "\t-quiet=1 prints no result line and no warnings, default is 0.", Report,
     into<&Request::report, &ReportOptions::quiet>, false, Doc},
    {"verbose", "\t-verbose=1 prints a summary of the records, default is 0.", Report,
     into<&Request::report, &ReportOptions::verbose>, false, Doc},
    {"layer",
     "\t-layer=NAME starts a layer of the map: the options after it, up to the next -layer=,\n"
     "\t  are its own; a layer's options given before the first are every layer's default.",
     Input, readLayerName},
    {"help", "\t-help, -h or -? prints this text.", Input, nullptr, false, Doc},
    {"h", "", Input, nullptr, false, Doc},
    {"?", "", Input, nullptr, false, Doc},
};

const KnownOption* knownOption(const std::string& name) {
  for (const KnownOption& option : kKnownOptions) {
    if (platform::namesEqual(name.c_str(), std::string(option.name).c_str())) return &option;
  }
  return nullptr;
}

// One warning for each name the program does not know, with the nearest
// known name as advice, and for each known option given without a value.
void warnUnknownNames(CommandLine& line, const OptionTable& options, const std::string& context) {
  std::vector<std::string_view> names;
  for (const KnownOption& option : kKnownOptions) names.push_back(option.name);
  for (std::int32_t i = 0; i < options.count(); ++i) {
    const OptionEntry& entry = options.entry(i);
    const KnownOption* known = knownOption(entry.name);
    if (known == nullptr) {
      std::string warning = context + "unknown option -" + entry.name;
      const std::string_view nearest = nearestName(entry.name, names);
      if (!nearest.empty()) warning += "; did you mean -" + std::string(nearest) + "?";
      line.warnings.push_back(warning);
    } else if (!known->isSwitch() && !entry.value) {
      line.warnings.push_back(context + "-" + entry.name + " has no value (write -" + entry.name +
                              "=...); it is ignored");
    }
  }
}

// The attribute options that mean nothing without another.
void checkAttributeOptions(CommandLine& line, const LayerRequest& layer, const std::string& context) {
  const AttributeOptions& attributes = layer.attributes;
  if (!attributes.idPrefix.empty() && attributes.idField.empty()) {
    line.warnings.push_back(context + "-idprefix is used only with -idfield; it is passed over");
  }
  // The theme reads the table's text too.
  if (attributes.encoding && !attributes.wanted() && !layer.theme.needsTable()) {
    line.warnings.push_back(context +
                            "-encoding is used only with -idfield, -datafields, -titlefield or -classfield; it is "
                            "passed over");
  }
}

// Ids, titles and data attributes need an element for each record.
void checkMerge(OptionReader& reader, const LayerRequest& layer) {
  if (layer.merge && layer.attributes.wanted()) {
    reader.fail("-merge=1 writes one path for many records: it cannot go with -idfield, -datafields, "
                "-titlefield or -classfield");
  }
}

// The arguments before the first -layer= and those of each layer, each
// list with the program's name first, as OptionTable::parse takes it.
struct LayerArguments {
  std::string name;
  std::vector<Argument> arguments;
  bool named = false;  // -layer= came with a value
};

std::vector<LayerArguments> splitLayers(const std::vector<Argument>& arguments, const OptionTable& options) {
  std::vector<LayerArguments> parts(1);
  parts[0].arguments.push_back(arguments[0]);
  // The table holds one entry per argument after the program's name.
  for (std::int32_t i = 0; i < options.count(); ++i) {
    const OptionEntry& entry = options.entry(i);
    if (platform::namesEqual(entry.name.c_str(), "layer")) {
      parts.push_back({entry.value.value_or(""), {arguments[0]}, entry.value.has_value()});
    } else {
      parts.back().arguments.push_back(arguments[static_cast<std::size_t>(i) + 1]);
    }
  }
  return parts;
}

// A layer's name is its group's id and a CSS selector.
bool isLayerName(std::string_view name) {
  if (name.empty() || !text::isAsciiLetter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return text::isAsciiLetter(c) || text::isAsciiDigit(c) || c == '-' || c == '_';
  });
}

std::string layerContext(const std::string& name) { return "layer '" + name + "': "; }

// The first fault of the layers as given, or nothing.
std::string checkLayers(const std::vector<LayerArguments>& parts) {
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const LayerArguments& part = parts[k];
    if (!part.named) return "-layer needs a name: -layer=NAME";
    if (!isLayerName(part.name)) {
      return "-layer=" + part.name +
             " is not a layer name: an ASCII letter, then ASCII letters, digits, '-' or '_'";
    }
    for (std::size_t earlier = 1; earlier < k; ++earlier) {
      if (parts[earlier].name == part.name) return "two layers are named '" + part.name + "'";
    }
    OptionTable own;
    own.parse(part.arguments);
    for (std::int32_t i = 0; i < own.count(); ++i) {
      const KnownOption* known = knownOption(own.entry(i).name);
      if (known != nullptr && known->scope == OptionScope::Document && !known->isSwitch()) {
        return "-" + own.entry(i).name + " is an option of the document, not of layer '" + part.name +
               "': give it before the first -layer=";
      }
    }
  }
  return {};
}

CommandLine usageFailure(CommandLine line) {
  line.action = CommandLine::Action::ShowUsage;
  line.exitStatus = kExitUsage;
  return line;
}

// A command line of layers: the options before the first -layer= are the
// document's and every layer's defaults, each layer's own win.
CommandLine parseLayers(CommandLine line, const std::vector<LayerArguments>& parts) {
  line.error = checkLayers(parts);
  if (!line.error.empty()) return usageFailure(std::move(line));
  OptionTable common;
  common.parse(parts[0].arguments);
  if (common.lookupPath("svg") == nullptr) return usageFailure(std::move(line));
  std::vector<OptionTable> own(parts.size());
  warnUnknownNames(line, common, {});
  for (std::size_t k = 1; k < parts.size(); ++k) {
    own[k].parse(parts[k].arguments);
    warnUnknownNames(line, own[k], layerContext(parts[k].name));
  }
  LayerRequest defaults;
  OptionReader reader(line, common, defaults);
  for (OptionStep step : {Input, Style, Theme, Threads, Size, Fields, Map, Classes}) reader.read(step);
  line.request.layers.clear();
  for (std::size_t k = 1; k < parts.size() && line.error.empty(); ++k) {
    LayerRequest& layer = line.request.layers.emplace_back(defaults);
    layer.name = parts[k].name;
    const std::string context = layerContext(layer.name);
    OptionReader ownReader(line, own[k], layer, context);
    for (OptionStep step : {Input, Style, Theme, Fields}) ownReader.read(step, true);
    checkAttributeOptions(line, layer, context);
    checkMerge(ownReader, layer);
    ownReader.orFail([&] { layer.theme.check(); });
    ownReader.read(Classes, true);
    if (layer.input.shpPath.empty()) ownReader.fail("no -shp= names its shapefile");
  }
  if (!line.error.empty()) return usageFailure(std::move(line));
  for (OptionStep step : {Layout, Document, Report}) reader.read(step);
  if (reader.failed()) line.exitStatus = kExitUsage;
  return line;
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
  const std::vector<LayerArguments> parts = splitLayers(arguments, options);
  line.action = CommandLine::Action::Convert;
  if (parts.size() > 1) return parseLayers(std::move(line), parts);
  if (options.lookupPath("shp") == nullptr || options.lookupPath("svg") == nullptr) {
    return usageFailure(std::move(line));
  }
  warnUnknownNames(line, options, {});
  OptionReader reader(line, options, line.request.layer());
  for (OptionStep step : {Input, Style, Theme, Threads, Size, Fields}) reader.read(step);
  checkAttributeOptions(line, line.request.layer(), {});
  checkMerge(reader, line.request.layer());
  reader.read(Map);
  reader.orFail([&] { line.request.layer().theme.check(); });
  reader.read(Classes);
  if (reader.failed()) return usageFailure(std::move(line));
  for (OptionStep step : {Layout, Document, Report}) reader.read(step);
  if (reader.failed()) line.exitStatus = kExitUsage;
  return line;
}

}  // namespace quillmap
