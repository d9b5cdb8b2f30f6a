#include "app/ProgramDriver.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/ArgumentFiles.h"
#include "app/CommandLine.h"
#include "app/KnownOptions.h"
#include "app/ProgressLine.h"
#include "convert/ShapeConverter.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "platform/Platform.h"

namespace quillmap {

static_assert(Failure::kStatus == kExitFailure, "a failed conversion has one status");
static_assert(Failure::kUnusableValueStatus == kExitUsage, "an unusable value has the command line's status");

namespace {

void printLine(std::ostream& out, std::string_view text) { out << text << '\n' << std::flush; }

// The progress line's delay, lowered by QUILLMAP_PROGRESS_DELAY (seconds)
// so that a test can see the line without a conversion that takes long.
ProgressTiming progressTiming() {
  ProgressTiming timing;
  if (const char* delay = std::getenv("QUILLMAP_PROGRESS_DELAY")) {
    char* end = nullptr;
    const double seconds = std::strtod(delay, &end);
    if (end != delay && seconds >= 0) timing.delay = seconds;
  }
  return timing;
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string recordsLine(const ConversionStats& stats) {
  return plural(stats.recordsRead, "record", "records") + " read: " +
                   std::to_string(stats.drawn) + " drawn, " + std::to_string(stats.tooSmall) +
                   " too small to draw, " + std::to_string(stats.null) + " null, " +
                   std::to_string(stats.notDrawable) + " not drawable (multipatch), " +
                   std::to_string(stats.damaged) + " passed over as damaged" +
                   // Only a zoom box or a projection leaves records out.
                   (stats.outside > 0 ? ", " + std::to_string(stats.outside) + " outside the map"
                                      : std::string()) +
                   (stats.filtered > 0 ? ", " + std::to_string(stats.filtered) + " left out by -where"
                                       : std::string());
}

// What a layer's -join matched, for a layer with one.
std::string joinLine(const ConversionStats& stats) {
  return "-join: " + plural(stats.joinMatched, "record", "records") + " with a row, " +
         std::to_string(stats.joinUnmatched) + " without, " + plural(stats.joinUnused, "row", "rows") +
         " no record took";
}

// What became of a layer's labels, for a layer with -labelfield.
std::string labelsLine(const ConversionStats& stats) {
  return "labels: " + std::to_string(stats.labelsPlaced) + " placed, " + std::to_string(stats.labelsNoText) +
         " without text, " + std::to_string(stats.labelsTooSmall) + " too small for their shape, " +
         std::to_string(stats.labelsCollided) + " left out by collision";
}

// The records of each layer, then the output.
void printSummary(Diagnostics& diagnostics, const ConversionRequest& request, const ConversionStats& stats,
                  const std::vector<ConversionStats>& layers) {
  if (request.layered()) {
    for (std::size_t k = 0; k < layers.size() && k < request.layers.size(); ++k) {
      diagnostics.note(request.layers[k].context() + recordsLine(layers[k]));
      if (!request.layers[k].joinPath.empty()) {
        diagnostics.note(request.layers[k].context() + joinLine(layers[k]));
      }
      if (request.layers[k].labels.wanted()) diagnostics.note(request.layers[k].context() + labelsLine(layers[k]));
    }
  } else {
    diagnostics.note(recordsLine(stats));
    if (!request.layer().joinPath.empty()) diagnostics.note(joinLine(stats));
    if (request.layer().labels.wanted()) diagnostics.note(labelsLine(stats));
  }
  const std::string& outputPath = request.outputPath;
  diagnostics.note("output: " + plural(stats.outputBytes, "byte", "bytes") + " to '" + outputPath +
                   "'");
}

}  // namespace

void printUsage(std::ostream& out) {
  out << "Quillmap Version: " << kVersion << '\n' << std::flush;
  printLine(out, "Usage:");
  printLine(out, "\tQuillmap -/shp=xxx -/svg=xxx [-/uom=xxx] [-/width] [-/height]");
  printLine(out, "\t[-/strokewidth] [-/strokecolor] [-/fillcolor]");
  for (const KnownOption& option : kKnownOptions) {
    if (!option.usage.empty()) printLine(out, option.usage);
  }
}

int run(const ConversionRequest& request, std::ostream& out, std::ostream& err,
        Terminals terminals) {
  const ReportOptions& report = request.report;
  // A document on standard output keeps it for itself: a pipe gets clean XML.
  const bool documentToOutput = platform::isStandardOutput(request.outputPath.c_str());
  std::ostream& resultStream = documentToOutput ? err : out;
  platform::setFailedLine(report.quiet ? "" : "Conver shp to svg failed.\n", documentToOutput);

  Diagnostics diagnostics(&err);
  diagnostics.setQuiet(report.quiet);
  std::unique_ptr<ProgressLine> progress;
  // Not over a document written to the same terminal.
  if (terminals.err && !report.quiet && !(documentToOutput && terminals.out)) {
    progress = std::make_unique<ProgressLine>(err, progressTiming());
    diagnostics.setBeforeLine([line = progress.get()] { line->clear(); });
  }

  ConversionStats stats;
  std::vector<ConversionStats> layerStats;
  ShapeConverter converter(request, diagnostics);
  // Where a failure below becomes the run's reason and status.
  int status = kExitSuccess;
  try {
    converter.convert(&stats, progress.get(), &layerStats);
  } catch (const Failure& failure) {
    diagnostics.error(failure.what());
    failure.later().replay(diagnostics);
    status = failure.status();
  }
  if (progress) progress->finish();
  const bool ok = status == kExitSuccess;
  if (ok && report.verbose && !report.quiet) printSummary(diagnostics, request, stats, layerStats);
  if (!report.quiet) {
    printLine(resultStream, ok ? "Conver shp to svg successful." : "Conver shp to svg failed.");
  }
  return status;
}

int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               Terminals terminals) try {
  // Each argument's text and path bytes are paired here, where the process
  // passes them, and travel together through the recipes.
  std::vector<Argument> arguments = commandLineArguments(argc, argv);
  if (namesArgumentFiles(arguments)) {
    ArgumentList recipes = expandArgumentFiles(arguments, readRecipeFile);
    if (!recipes.error.empty()) {
      err << "quillmap: " << recipes.error << '\n' << std::flush;
      return kExitUsage;
    }
    arguments = std::move(recipes.arguments);
  }
  const CommandLine line = parseCommandLine(arguments);
  if (!line.error.empty()) {
    err << "quillmap: " << line.error << '\n' << std::flush;
    return line.exitStatus;
  }
  if (line.action == CommandLine::Action::ShowUsage) {
    printUsage(out);
    return line.exitStatus;
  }
  if (!line.request.report.quiet) {
    Diagnostics options(&err);
    for (const std::string& warning : line.warnings) options.warn(WarningKind::Option, warning);
  }
  return run(line.request, out, err, terminals);
} catch (const std::bad_alloc&) {
  // Anywhere in the run; the output has removed its temporary file on the way.
  out << "Conver shp to svg failed." << std::endl;
  err << "quillmap: out of memory" << std::endl;
  return kExitFailure;
}

}  // namespace quillmap
