// The known name nearest to a mistyped one, for "did you mean" advice.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quillmap {

// Edits between two names, letters compared without case: insertions,
// deletions, substitutions and swaps of two neighbouring characters
// (the optimal string alignment form of the Damerau-Levenshtein distance).
std::size_t editDistance(std::string_view a, std::string_view b);

// The candidate nearest to `name`, or empty when none is near enough to be
// a likely typo: at most a third of the longer name's characters may
// differ, so names of one or two characters get no advice. Ties go to the
// earlier candidate.
std::string_view nearestName(std::string_view name, std::span<const std::string_view> candidates);

}  // namespace quillmap
