#include "app/ProgramDriver.h"

#include "app/CommandLine.h"
#include "convert/ShapeConverter.h"
#include "diag/Diagnostics.h"

namespace quillmap {

namespace {

void printLine(std::ostream& out, const char* text) { out << text << '\n' << std::flush; }

}  // namespace

void printUsage(std::ostream& out) {
  out << "Quillmap Version: " << kVersion << '\n' << std::flush;
  printLine(out, "Usage:");
  printLine(out, "\tQuillmap -/shp=xxx -/svg=xxx [-/uom=xxx] [-/width] [-/height]");
  printLine(out, "\t[-/strokewidth] [-/strokecolor] [-/fillcolor]");
  printLine(out, "\t[-/idfield] [-/idprefix] [-/datafields] [-/titlefield] [-/classfield] [-/encoding]");
  printLine(out, "\t-shp=xxx 'xxx' means input shape file path.");
  printLine(out, "\t-svg=xxx 'xxx' means output svg file path.");
  printLine(out, "\t-uom=xxx 'xxx' means unit of meter in svg file.");
  printLine(out, "\t-width=xxx 'xxx' means output svg width, ignored if uom parameter used.");
  printLine(out, "\t-height=xxx 'xxx' means output svg height, ignored if uom parameter used.");
  printLine(out, "\t-strokewidth=xxx 'xxx' means shape border width, default is 1.0.");
  printLine(out, "\t-strokecolor=xxx 'xxx' means shape border color, default is black.");
  printLine(out, "\t-fillcolor=xxx 'xxx' means shape fill color, default is none.");
  printLine(out, "\t-proj=xxx 'xxx' means map projection: none (default), equirect, mercator,");
  printLine(out, "\t\talbers, lambert, equalearth or orthographic, with :lon0=,lat0=,lat1=,lat2=.");
  printLine(out, "\t-bbox=xmin,ymin,xmax,ymax means the part of the map to draw, in input units.");
  printLine(out, "\t-precision=n 'n' means decimals of pixel coordinates, 0 to 3.");
  printLine(out, "\t-fillfield=F, -strokefield=F: each record's fill or stroke colour from field F.");
  printLine(out, "\t-fillby=F: a colour class per record from field F: numbers by -classes=N (5, 2 to 12)");
  printLine(out, "\t  and -breaks=quantile|equal|natural|10,20,50, text by value; -palette=YlOrRd (a ColorBrewer");
  printLine(out, "\t  scheme) or #hex,#hex,..., -reverse=1.");
  printLine(out, "\t-radius=N: the circle radius (1); -radiusfield=F, -radiusmax=N (20): circle areas from F.");
  printLine(out, "\t-css=FILE: a stylesheet embedded in the document; -legend=1: a legend beside the map.");
  printLine(out, "\t-idfield=xxx 'xxx' means the table field whose value is each element's id.");
  printLine(out, "\t-idprefix=xxx 'xxx' means the text before every id, default is none.");
  printLine(out, "\t-datafields=xxx 'xxx' means the fields (F1,F2 or *) written as data-* attributes.");
  printLine(out, "\t-titlefield=xxx 'xxx' means the table field written as each element's title.");
  printLine(out, "\t-classfield=xxx 'xxx' means the table fields (F1,F2) written as class tokens.");
  printLine(out, "\t-encoding=xxx 'xxx' means the table's text encoding, default is what the files say.");
}

int run(const ConversionRequest& request, std::ostream& out, std::ostream& err) {
  Diagnostics diagnostics(&err);
  ShapeConverter converter(request, diagnostics);
  const bool ok = converter.convert();
  printLine(out, ok ? "Conver shp to svg successful." : "Conver shp to svg failed.");
  return ok ? kExitSuccess : kExitFailure;
}

int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const CommandLine line = parseCommandLine(argc, argv);
  if (!line.error.empty()) {
    err << "quillmap: " << line.error << '\n' << std::flush;
    return line.exitStatus;
  }
  if (line.action == CommandLine::Action::ShowUsage) {
    printUsage(out);
    return line.exitStatus;
  }
  Diagnostics options(&err);
  for (const std::string& warning : line.warnings) options.warn(WarningKind::Option, warning);
  return run(line.request, out, err);
}

}  // namespace quillmap
