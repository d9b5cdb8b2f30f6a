// The map's title above it and its credit line below, in bands of their
// own that the document grows by.
#pragma once

#include <string>
#include <string_view>

namespace quillmap {

inline constexpr int kTitleFontSize = 16;
inline constexpr int kTitleBand = 30;
inline constexpr int kCreditFontSize = 10;
inline constexpr int kCreditBand = 18;
inline constexpr int kTitleInset = 10;

// The id the document's <title> has, which aria-labelledby names.
inline constexpr std::string_view kTitleId = "map-title";

inline int titleBand(std::string_view title) { return title.empty() ? 0 : kTitleBand; }
inline int creditBand(std::string_view credit) { return credit.empty() ? 0 : kCreditBand; }

// The title's text at the top and the credit's at the bottom of a document
// of `height` pixels, escaped, with their line ends; empty for neither.
std::string titleMarkup(std::string_view title, std::string_view credit, int height);

}  // namespace quillmap
