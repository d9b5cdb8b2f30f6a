// UTF-8 text into XML attribute values and element content.
#pragma once

#include <string>
#include <string_view>

namespace quillmap::text {

// Appends valid UTF-8 text with the characters that could end an attribute
// or start markup (' " & < >) and tab, line feed and carriage return as
// character references, and the characters XML cannot carry (the other
// controls below U+0020, U+FFFE, U+FFFF) as U+FFFD. Ill-formed UTF-8
// becomes U+FFFD too.
void appendXmlEscaped(std::string& out, std::string_view utf8);

}  // namespace quillmap::text
