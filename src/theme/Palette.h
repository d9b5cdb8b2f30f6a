// Colour schemes for classes: Cynthia Brewer's ColorBrewer schemes by
// their usual names, and palettes given by hand.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmap {

enum class PaletteKind { Sequential, Diverging, Qualitative };

struct PaletteScheme {
  std::string_view name;
  PaletteKind kind;
  // Sequential and diverging: one row for each class count from 3, each
  // row six-digit hex colours without '#', separated by blanks.
  // Qualitative: one row, the largest; fewer classes take its first colours.
  std::span<const std::string_view> rows;

  int minClasses() const { return 3; }
  int maxClasses() const;
};

// The scheme of that name, letter case ignored, or null.
const PaletteScheme* findPalette(std::string_view name);
std::span<const PaletteScheme> allPalettes();

// YlOrRd for numbers, Set3 for categories.
const PaletteScheme& defaultPalette(PaletteKind kind);

// `classes` colours (from 1) as "#rrggbb". Below three classes, colours
// spread over the three-class row; beyond the scheme's largest row a
// sequential or diverging scheme is interpolated evenly in CIE Lab over
// that row and a qualitative one repeats (see paletteRepeats).
std::vector<std::string> paletteColors(const PaletteScheme& scheme, int classes);
bool paletteRepeats(const PaletteScheme& scheme, int classes);

// A palette by hand: CSS colours separated by commas (commas inside
// rgb(…) and hsl(…) belong to the colour). Throws Failure, naming the
// first item that is not a colour.
std::vector<std::string> parseColorList(std::string_view text);

// `classes` colours spread evenly in CIE Lab over colours by hand, the
// first and the last kept: for numbers in more classes than colours. Empty
// for fewer than two colours or one that is not #rgb, #rrggbb or a named
// colour (its colour is not the text's alone, or not read here).
std::vector<std::string> interpolatedColors(const std::vector<std::string>& colors, int classes);

// The colours of the classes: a scheme (never null), or colours by hand.
using Palette = std::variant<const PaletteScheme*, std::vector<std::string>>;

}  // namespace quillmap
