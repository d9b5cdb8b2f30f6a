// Text into XML attribute values and element content.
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

// Appends ASCII text to wide text, one unit a byte.
void appendAscii(std::u16string& out, const char* begin, const char* end);
void appendAscii(std::u16string& out, const char* text);

// Appends UTF-8 text as UTF-16, escaped as appendXmlEscaped escapes it.
void appendAttributeText(std::u16string& out, const std::string& text);

}  // namespace quillmap::text
