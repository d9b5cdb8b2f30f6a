// A whole conversion from arbitrary bytes to a document in memory. Built
// with libFuzzer it is a fuzz target; built without, `main` replays every
// file of the folders it is given (the seed corpus and the saved crashers).
//
// An input is one of three kinds:
// - A main file as it stands. Its last byte picks the view settings: bytes
//   behind the header's file length are never read as records, so the real
//   files in the corpus stay valid seeds. Bytes between the header's file
//   length and the last three are an attribute table, read with every
//   attribute option when there are any, and labelled by the title's field.
// - A zip archive ("PK"): the shapefile the program would choose in it,
//   with its index, table and .prj, and every attribute option when it has
//   a table.
// - A bundle: "QMFZ", five little-endian 32-bit lengths, then that many
//   bytes of each of the options, the index (.shx), the table (.dbf), the
//   .prj and the stylesheet, in that order, and the main file after them.
//   A length of 0 is no such file. The options are arguments, one a line,
//   read by the program's own command-line parser after -shp and -svg, so
//   every option the program has is reached, new ones included; a line
//   "@NAME" reads the stylesheet's bytes as a recipe, and a -join reads
//   them as its CSV file. "QMF6" and six
//   lengths adds the .cpg after the stylesheet.
// - A bundle of layers: "QMFL", a byte N for 1 + N % 3 layers, then the
//   lengths of the document's options and the stylesheet and, for each
//   layer, of its options, index, table, .prj and main file, the last
//   layer's main file left out: it is the rest of the input. The sections
//   follow in the same order. The arguments are -svg, the document's
//   options, then for each layer -layer=layerK, -shp and its options, so a
//   layer's own options and the defaults before the first are both reached;
//   a -layer= among the options starts a layer of its own that reads the
//   last layer's files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WebNumberCheck.h"
#include "app/ArgumentFiles.h"
#include "app/CommandLine.h"
#include "diag/Diagnostics.h"
#include "diag/Failure.h"
#include "convert/Conversion.h"
#include "shapefile/AttributeTable.h"
#include "shapefile/ShapeIndex.h"
#include "shapefile/ShapeLayout.h"
#include "shapefile/ZipArchive.h"
#include "shapefile/ZipShapefile.h"
#include "support/DocumentGrammar.h"
#include "support/XmlCheck.h"
#include "svg/BlockWriter.h"

namespace {

using namespace quillmap;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "convert_fuzzer: %s\n", what);
  std::abort();
}

void chooseSettings(ViewSettings& view, const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::uint8_t mode = data[size - 1];
  const std::uint8_t a = data[size - 2];
  const std::uint8_t b = data[size - 3];
  switch (mode % 5) {
    case 0: break;  // one world unit a pixel
    case 1: view.width = 600; break;
    case 2:
      view.width = 4.0 * a;
      view.height = 4.0 * b;
      break;
    case 3: view.height = 4.0 * a; break;
    default: {
      // A scale from 1e-16 to 1e16, of either sign now and then.
      double scale = std::pow(10.0, (int{a} - 128) / 8.0);
      view.unitsPerMeter = (b & 0x80) != 0 ? -scale : scale;
      break;
    }
  }
}

// The table behind the main file's stated length, or nothing.
Bytes tableOf(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize + 3) return {};
  const std::uint64_t words = static_cast<std::uint32_t>(loadBigInt32(data + 24));
  const std::uint64_t end = 2 * words;
  if (end < kHeaderSize || end >= size - 3) return {};
  return Bytes(data + end, static_cast<std::size_t>(size - 3 - end));
}

// Every option, on the table's first field, or on none when it has none.
void chooseAttributes(AttributeOptions& attributes, Bytes table) {
  attributes.dataFields = {"*"};
  std::string first;
  try {
    const AttributeTable read = AttributeTable::read(table);
    if (read.fields().empty()) return;
    first = read.fields().front().name;
  } catch (const Failure&) {
    return;
  }
  attributes.idField = first;
  attributes.idPrefix = "f";
  attributes.titleField = first;
  attributes.classFields = {first};
}

constexpr std::string_view kBundleMagic = "QMFZ";
constexpr std::string_view kBundleWithCpgMagic = "QMF6";
constexpr std::string_view kLayersMagic = "QMFL";
constexpr std::size_t kSections = 5;  // options, .shx, .dbf, .prj, stylesheet
constexpr std::size_t kMaxLayerFiles = 3;
constexpr std::size_t kMaxArguments = 64;

// One shapefile of a bundle, with the options of its layer.
struct LayerFiles {
  Bytes options;
  Bytes index;
  Bytes table;
  Bytes coordinateSystem;
  Bytes mainFile;
  Bytes codePage;  // the .cpg
};

struct Bundle {
  // Whether the layers are named (a bundle of layers) or the one file is
  // the map's single unnamed layer.
  bool named = false;
  Bytes options;
  Bytes stylesheet;
  std::vector<LayerFiles> layers;
};

// Sections one after the other, each cut to what the input holds.
class SectionReader {
 public:
  SectionReader(const std::uint8_t* data, std::size_t size, std::size_t lengths, std::size_t at)
      : data_(data), size_(size), length_(data + at), at_(at + 4 * lengths) {}
  Bytes next() {
    const std::uint8_t* p = length_;
    length_ += 4;
    const std::size_t length = std::size_t{p[0]} | std::size_t{p[1]} << 8 |
                               std::size_t{p[2]} << 16 | std::size_t{p[3]} << 24;
    const std::size_t taken = std::min(length, size_ - at_);
    const Bytes section(data_ + at_, taken);
    at_ += taken;
    return section;
  }
  Bytes rest() const { return Bytes(data_ + at_, size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  const std::uint8_t* length_;
  std::size_t at_;
};

bool hasMagic(const std::uint8_t* data, std::size_t size, std::string_view magic, std::size_t header) {
  return size >= header && std::string_view(reinterpret_cast<const char*>(data), magic.size()) == magic;
}

// The bundle the input is, or nothing for a plain main file.
std::optional<Bundle> readBundle(const std::uint8_t* data, std::size_t size) {
  Bundle bundle;
  const bool withCpg = hasMagic(data, size, kBundleWithCpgMagic, kBundleWithCpgMagic.size() + 4 * (kSections + 1));
  if (withCpg || hasMagic(data, size, kBundleMagic, kBundleMagic.size() + 4 * kSections)) {
    SectionReader read(data, size, withCpg ? kSections + 1 : kSections, kBundleMagic.size());
    bundle.options = read.next();
    LayerFiles& files = bundle.layers.emplace_back();
    files.index = read.next();
    files.table = read.next();
    files.coordinateSystem = read.next();
    bundle.stylesheet = read.next();
    if (withCpg) files.codePage = read.next();
    files.mainFile = read.rest();
    return bundle;
  }
  if (size <= kLayersMagic.size()) return std::nullopt;
  const std::size_t count = 1 + data[kLayersMagic.size()] % kMaxLayerFiles;
  const std::size_t lengths = 2 + kSections * count - 1;
  if (!hasMagic(data, size, kLayersMagic, kLayersMagic.size() + 1 + 4 * lengths)) return std::nullopt;
  SectionReader read(data, size, lengths, kLayersMagic.size() + 1);
  bundle.named = true;
  bundle.options = read.next();
  bundle.stylesheet = read.next();
  for (std::size_t k = 0; k < count; ++k) {
    LayerFiles& files = bundle.layers.emplace_back();
    files.options = read.next();
    files.index = read.next();
    files.table = read.next();
    files.coordinateSystem = read.next();
    files.mainFile = k + 1 < count ? read.next() : read.rest();
  }
  return bundle;
}

// The lines of `options` as arguments, up to kMaxArguments in all.
void addArguments(Bytes options, std::vector<std::string>& arguments) {
  std::string line;
  for (std::uint8_t byte : options) {
    if (byte == '\n') {
      if (!line.empty() && arguments.size() < kMaxArguments) arguments.push_back(line);
      line.clear();
    } else if (byte != 0) {
      line.push_back(static_cast<char>(byte));
    }
  }
  if (!line.empty() && arguments.size() < kMaxArguments) arguments.push_back(line);
}

// The request the command line makes of the bundle's options; false when
// the parser refuses it (which it must do with a reason) or asks for the
// usage.
bool requestFrom(const Bundle& bundle, ConversionRequest& request) {
  std::vector<std::string> arguments{"quillmap"};
  if (!bundle.named) arguments.push_back("-shp=fuzz.shp");
  arguments.push_back("-svg=fuzz.svg");
  addArguments(bundle.options, arguments);
  if (bundle.named) {
    for (std::size_t k = 0; k < bundle.layers.size(); ++k) {
      const std::string name = "layer" + std::to_string(k + 1);
      arguments.push_back("-layer=" + name);
      arguments.push_back("-shp=" + name + ".shp");
      addArguments(bundle.layers[k].options, arguments);
    }
  }
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  // Every recipe an "@" line names is the stylesheet's bytes, a file of
  // its own for each name.
  const std::string recipeText(reinterpret_cast<const char*>(bundle.stylesheet.data()), bundle.stylesheet.size());
  const std::vector<Argument> given = commandLineArguments(static_cast<int>(argv.size()), argv.data());
  ArgumentList list = expandArgumentFiles(given, [&](const std::string& path) {
    RecipeFile file;
    file.text = recipeText;
    file.identity.file = std::hash<std::string>()(path);
    return file;
  });
  if (!list.error.empty()) return false;
  if (list.arguments.size() > kMaxArguments) list.arguments.resize(kMaxArguments);
  CommandLine parsed = parseCommandLine(list.arguments);
  // A value refused with its reason, or the usage text asked for (-h).
  if (parsed.action != CommandLine::Action::Convert || !parsed.error.empty()) return false;
  request = std::move(parsed.request);
  return true;
}

bool isArchive(const std::uint8_t* data, std::size_t size) {
  return size >= 4 && data[0] == 'P' && data[1] == 'K';
}

// The archive's members, each held as long as the conversion runs; false
// when the archive is refused, which it must be with a reason.
struct Unpacked {
  std::unique_ptr<std::uint8_t[]> held[4];
};
bool unpack(Bytes archiveBytes, LayerInputs& inputs, std::optional<SpanIndexSource>& index,
            Unpacked& unpacked) {
  try {
    const ZipArchive archive(archiveBytes, "fuzz.zip");
    const ZipShapefile found = findShapefile(archive, "", "fuzz");
    inputs.mainFile = archive.read(*found.shp, unpacked.held[0]);
    if (found.shx) index.emplace(archive.read(*found.shx, unpacked.held[1]));
    if (found.dbf) inputs.table = archive.read(*found.dbf, unpacked.held[2]);
    if (found.prj) inputs.coordinateSystem = archive.read(*found.prj, unpacked.held[3]);
  } catch (const Failure& failure) {
    if (*failure.what() == '\0') broken("an archive refused without a reason");
    return false;
  }
  if (index) inputs.index = &*index;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkWebNumbers(data, size);
  Diagnostics diagnostics(nullptr);
  ConversionRequest request;
  ConversionInputs inputs;
  std::array<std::optional<SpanIndexSource>, kMaxLayerFiles> indexes;
  // What the document may hold besides the input's bytes read once: the
  // tables' markup, and each layer whose files an earlier one read again.
  std::size_t allowance = 0;
  // The converter's own grammar knows the documents of the view and the
  // attribute options; the bundles' options reach beyond it.
  const std::optional<Bundle> bundle = readBundle(data, size);
  const bool archive = !bundle && isArchive(data, size);
  const bool plain = !bundle && !archive;
  Unpacked unpacked;
  if (archive) {
    if (!unpack(Bytes(data, size), inputs.layer(), indexes[0], unpacked)) return 0;
    request.layer().input.derivePaths("fuzz.zip");
    request.outputPath = "fuzz.svg";
    if (!inputs.layer().table.empty()) chooseAttributes(request.layer().attributes, inputs.layer().table);
    request.layer().labels.field = request.layer().attributes.titleField;
    // What the archive unpacks to stands for the input's bytes.
    allowance = 4 * inputs.layer().mainFile.size() + 128 * inputs.layer().table.size();
  } else if (!plain) {
    if (!requestFrom(*bundle, request)) return 0;
    inputs.layers.clear();
    for (std::size_t k = 0; k < request.layers.size(); ++k) {
      const std::size_t from = std::min(k, bundle->layers.size() - 1);
      const LayerFiles& files = bundle->layers[from];
      LayerInputs& layer = inputs.layers.emplace_back();
      if (!files.index.empty()) {
        layer.index = indexes[from] ? &*indexes[from] : &indexes[from].emplace(files.index);
      }
      layer.table = files.table;
      if (!files.codePage.empty()) {
        layer.tableCodePage = std::string_view(reinterpret_cast<const char*>(files.codePage.data()), files.codePage.size());
      }
      if (!files.coordinateSystem.empty()) layer.coordinateSystem = files.coordinateSystem;
      // -srs as its text: a definition, or a file name PROJ cannot read.
      if (!request.layers[k].srs.empty()) layer.givenSystem = request.layers[k].srs;
      layer.mainFile = files.mainFile;
      // A -join reads the stylesheet as its CSV, whose columns may be written.
      if (!request.layers[k].joinPath.empty()) {
        layer.join = bundle->stylesheet;
        allowance += 128 * bundle->stylesheet.size();
      }
      // A layer's group and its legend come in a small frame too.
      allowance += 128 * files.table.size() + (k == 0 ? 0 : 65536);
      if (from < k) allowance += 4 * files.mainFile.size();
    }
    inputs.stylesheet = std::string_view(reinterpret_cast<const char*>(bundle->stylesheet.data()),
                                         bundle->stylesheet.size());
    inputs.mapSystem = request.map.projection.system;
  } else {
    request.layer().input.derivePaths("fuzz.shp");
    request.outputPath = "fuzz.svg";
    chooseSettings(request.view, data, size);
    inputs.layer().mainFile = Bytes(data, size);
    inputs.layer().table = tableOf(data, size);
    if (!inputs.layer().table.empty()) chooseAttributes(request.layer().attributes, inputs.layer().table);
    request.layer().labels.field = request.layer().attributes.titleField;
    allowance = 128 * inputs.layer().table.size();
  }
  MemoryBlockWriter writer;
  // The program's own failures end a conversion with a reason; anything
  // else thrown is a fault.
  try {
    convertShapefile(inputs, request, writer, diagnostics);
  } catch (const Failure& failure) {
    if (*failure.what() == '\0') broken("a failed conversion without a reason");
    return 0;
  }

  const std::string_view document = writer.bytes;
  // Every document is well-formed XML in UTF-8; one of a plain input also
  // keeps the converter's own grammar, element by element.
  if (const std::string problem = testing::xmlProblem(writer.bytes); !problem.empty()) {
    broken(("the document is not well-formed: " + problem).c_str());
  }
  if (plain) {
    if (const std::string problem = testing::documentProblem(writer.bytes); !problem.empty()) {
      broken(("the document does not parse: " + problem).c_str());
    }
  }
  // Every element stands for at least 16 bytes of input (a point) and takes
  // at most about 51 characters, so the document cannot outgrow the input
  // by much more than a factor of 4: a larger one means a record written
  // more than once. A row's byte takes at most 6 characters (a character
  // reference), in an id, a class, a data attribute and a title, and a
  // value's attribute name at most 20 more than the value's bytes. The
  // stylesheet and a legend come from the input too, in a small frame.
  // The graticule's lines come from no input: each of them, densified, at
  // most 721 vertices of 24 characters.
  std::size_t frame = 0;
  if (const std::optional<GraticuleSteps>& steps = request.map.frame.graticule) {
    frame = static_cast<std::size_t>(360 / steps->meridians + 180 / steps->parallels + 2) * 721 * 24;
  }
  if (document.size() > 4 * size + 65536 + allowance + frame) {
    broken("the document is out of proportion to the input");
  }
  return 0;
}

#ifndef QUILLMAP_LIBFUZZER
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Replays every regular file in the given folders (or the given files).
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    if (fs::is_directory(path)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else if (fs::is_regular_file(path)) {
      inputs.push_back(path);
    } else {
      std::fprintf(stderr, "convert_replay: %s is neither a folder nor a file\n", argv[i]);
      return 1;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "convert_replay: no inputs\n");
    return 1;
  }
  for (const fs::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      std::fprintf(stderr, "convert_replay: cannot read %s\n", path.string().c_str());
      return 1;
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
#endif
