// Every option the program knows, each declared once (in CommandLine.cpp)
// with its name, its lines in the usage text and the part of the request it
// is read into. The parser reads them, the usage text lists them in this
// order, and a name not among them is reported as unknown, with the
// nearest of these names as advice. A new option adds its row there, its
// entry to the manual page (quillmap.1) and its row to the README's option
// table; a test checks both.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmap {

class OptionReader;

// When an option is read. The steps run in this order, which is the order
// of the warnings and decides which value that cannot be used is reported.
enum class OptionStep {
  Input,
  Style,
  Theme,
  Threads,
  Size,
  Fields,
  Map,
  Classes,  // the palette and the breaks, once the theme's numbers are checked
  Layout,
  Document,
  Report,
};

// Whose an option is. The document's are given before the first -layer=;
// a layer's given there are the default of every layer.
enum class OptionScope { Document, Layer };

struct KnownOption {
  std::string_view name;
  // Its lines in the usage text, or empty for a name listed on another's.
  std::string_view usage;
  OptionStep step = OptionStep::Input;
  // Reads the value into the request; null for the help switches, which
  // count as given without "=". Any other option given without "=" counts
  // as not given at all.
  void (*read)(OptionReader& reader, const std::string& value) = nullptr;
  // A file name: read as the system passed it, not as text.
  bool isPath = false;
  OptionScope scope = OptionScope::Layer;
  bool isSwitch() const { return read == nullptr; }
};

extern const std::span<const KnownOption> kKnownOptions;

}  // namespace quillmap
