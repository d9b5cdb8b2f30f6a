// A user's stylesheet made safe to embed in the document's <style>
// element as character data.
#pragma once

#include <string>
#include <string_view>

namespace quillmap::text {

// The text of a CSS file as the inside of a CDATA section: a leading byte
// order mark dropped, bytes that are not UTF-8 and characters XML does not
// allow replaced by U+FFFD, line ends made CR LF, and every "]]>" split
// across two sections ("]]]]><![CDATA[>"), so no text in the file can end
// the section or the element, or bring in markup.
std::string cdataSafeText(std::string_view text);

}  // namespace quillmap::text
