// The small shapefiles and options whose documents are kept in tests/golden,
// and a run of the quillmap program over one of them. The golden test
// compares with the kept documents; the golden_documents program (the
// update_golden target) writes them anew.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ShapefileBuilder.h"
#include "support/TempDir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace quillmap::golden {

using testing::Point;
using testing::ShapefileBuilder;
using testing::TempDir;

inline std::string quote(const std::string& text) {
#ifdef _WIN32
  return "\"" + text + "\"";
#else
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
#endif
}

// The console's text mode ends Windows lines in CR LF; the documents are
// compared as written.
inline std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline ProgramRun runProgram(const std::string& program, const TempDir& dir,
                             const std::vector<std::string>& args) {
  std::string command = quote(program);
  for (const std::string& arg : args) command += " " + quote(arg);
  command += " >" + quote(dir.file("stdout.txt")) + " 2>" + quote(dir.file("stderr.txt"));
#ifdef _WIN32
  // cmd /c takes off the outermost pair of quotes.
  command = "\"" + command + "\"";
#endif
  int status = std::system(command.c_str());
  ProgramRun run;
#ifdef _WIN32
  run.exitCode = status;
#else
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  run.out = withoutCarriageReturns(testing::readFile(dir.file("stdout.txt")));
  run.err = withoutCarriageReturns(testing::readFile(dir.file("stderr.txt")));
  return run;
}

inline std::vector<std::uint8_t> typeOnly(std::int32_t type, std::size_t extraBytes) {
  std::vector<std::uint8_t> content;
  testing::putInt32(content, type);
  content.resize(content.size() + extraBytes, 0);
  return content;
}

inline ShapefileBuilder pointsFile() {
  return ShapefileBuilder()
      .box(0, 0, 40, 40)
      .point(10, 20)
      .point(0, 0, 11)
      .point(37.9, 5.5, 21)
      .multiPoint({{1, 1}, {2, 39.5}, {39, 2}})
      .nullRecord()
      .multiPoint({})
      .point(-2.5, 41);
}

inline std::vector<Point> zigzag() {
  std::vector<Point> points;
  for (int k = 0; k < 50; ++k) points.push_back({3.0 * k, 10.0 + 3 * (k % 2)});
  return points;
}

inline ShapefileBuilder linesFile() {
  return ShapefileBuilder()
      .box(0, 0, 150, 100)
      .poly(3, {{{0, 100}, {30, 70}}})
      .poly(3, {{{10, 90}, {20, 90}, {30, 90}, {30, 80}},
                {{50, 50}},
                {{60, 40}, {60.5, 40.2}, {61, 40}}})
      .poly(3, {zigzag()})
      .nullRecord()
      .raw(typeOnly(31, 40))
      .poly(3, {{{5, 5}}, {{80, 80}}})
      .poly(3, {{{20.1, 20.1}, {20.6, 20.4}}})  // within one pixel
      .raw(typeOnly(2, 16));                    // record 8, at byte 1480
}

inline ShapefileBuilder polygonsFile() {
  return ShapefileBuilder()
      .box(0, 0, 50, 40)
      .poly(5, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}})
      .poly(5, {{{20, 0}, {20, 20}, {40, 20}, {40, 0}, {20, 0}},
                {{25, 5}, {35, 5}, {35, 15}, {25, 15}, {25, 5}}})
      .poly(5, {{{45, 30}, {48, 35}}})
      .poly(5, {{{1, 39}}, {{49, 1}}})
      .poly(5, {{{30.1, 30.1}, {30.3, 30.1}, {30.3, 30.3}, {30.1, 30.1}}})  // within one pixel
      .poly(13, {{{0, 40}, {50, 0}}});
}

struct GoldenCase {
  const char* document;
  ShapefileBuilder file;
  std::vector<std::string> options;
  std::string err;
};

inline std::vector<GoldenCase> cases() {
  return {
      {"points.svg", pointsFile(), {}, ""},
      {"points-width20.svg", pointsFile(), {"-width=20"}, ""},
      {"lines.svg",
       linesFile(),
       {},
       "quillmap: warning: record 8 at byte 1480: shape type 2 is not a shapefile type; "
       "skipped\n"},
      {"polygons-styled.svg",
       polygonsFile(),
       {"-uom=2", "-strokewidth=2.5", "-strokecolor=red", "-fillcolor=#ff0"},
       ""},
      {"empty.svg", ShapefileBuilder().box(5, 5, 5.5, 5.5), {}, ""},
      // The earlier layout: one world unit a pixel, no margin.
      {"lines-unit-scale.svg",
       linesFile(),
       {"-uom=1", "-margin=0"},
       "quillmap: warning: record 8 at byte 1480: shape type 2 is not a shapefile type; "
       "skipped\n"},
      // Fitted into a square, centred, on a background, sized by its container.
      {"polygons-square.svg",
       polygonsFile(),
       {"-width=300", "-height=300", "-background=#eee", "-responsive=1", "-strokewidth=3"},
       ""},
  };
}

// Converts the case's file in `dir` with `program`; the document is left in
// `document`, empty when none was written.
inline ProgramRun convert(const std::string& program, const GoldenCase& c, const TempDir& dir,
                          std::string& document) {
  c.file.write(dir.file("input.shp"));
  std::vector<std::string> args = {"-shp=" + dir.file("input"), "-svg=" + dir.file("output.svg")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  ProgramRun run = runProgram(program, dir, args);
  document.clear();
  try {
    document = testing::readFile(dir.file("output.svg"));
  } catch (const std::runtime_error&) {
  }
  return run;
}

}  // namespace quillmap::golden
