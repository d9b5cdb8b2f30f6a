// The document's <style> element: one rule per colour class, then the
// user's own stylesheet, which therefore wins where both set a property.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "theme/ClassRule.h"

namespace quillmap {

// The class rules of one layer: scoped to its group, whose id is `scope`,
// or, for the one unnamed layer, to the whole document.
struct LayerRules {
  std::string_view scope;
  std::span<const ClassRule> rules;
};

// The whole element with its line end, or nothing when there are neither
// rules nor a user stylesheet. `userCss` is the file's bytes as read.
std::string styleElementForLayers(std::span<const LayerRules> layers, std::string_view userCss);
inline std::string styleElement(std::span<const ClassRule> rules, std::string_view userCss) {
  const LayerRules one{{}, rules};
  return styleElementForLayers(std::span<const LayerRules>(&one, 1), userCss);
}

}  // namespace quillmap
