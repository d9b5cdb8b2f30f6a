#include "text/NearestName.h"

#include <algorithm>
#include <vector>

#include "text/Ascii.h"

namespace quillmap {

using text::toLowerAscii;

std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // Three rows of the distance table: two back for a swap.
  std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const bool same = toLowerAscii(a[i - 1]) == toLowerAscii(b[j - 1]);
      std::size_t best = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && toLowerAscii(a[i - 1]) == toLowerAscii(b[j - 2]) &&
          toLowerAscii(a[i - 2]) == toLowerAscii(b[j - 1])) {
        best = std::min(best, before[j - 2] + 1);
      }
      current[j] = best;
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[m];
}

std::string_view nearestName(std::string_view name, std::span<const std::string_view> candidates) {
  std::string_view nearest;
  std::size_t nearestDistance = 0;
  for (std::string_view candidate : candidates) {
    const std::size_t allowed = std::max(name.size(), candidate.size()) / 3;
    // The distance is at least the difference in length; skipping those
    // keeps a very long unknown name from costing its length times every
    // known name's.
    const std::size_t longer = std::max(name.size(), candidate.size());
    const std::size_t shorter = std::min(name.size(), candidate.size());
    if (longer - shorter > allowed) continue;
    const std::size_t distance = editDistance(name, candidate);
    if (distance > allowed) continue;
    if (nearest.empty() || distance < nearestDistance) {
      nearest = candidate;
      nearestDistance = distance;
    }
  }
  return nearest;
}

}  // namespace quillmap
