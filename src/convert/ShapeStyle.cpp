#include "convert/ShapeStyle.h"

#include "svg/NumberText.h"

namespace quillmap {

namespace {

void appendAscii(std::u16string& out, const char* begin, const char* end) {
  for (const char* p = begin; p != end; ++p) out.push_back(static_cast<unsigned char>(*p));
}

void appendAscii(std::u16string& out, const char* text) {
  while (*text) out.push_back(static_cast<unsigned char>(*text++));
}

}  // namespace

void appendAttributeText(std::u16string& out, const std::string& text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\'': appendAscii(out, "&#39;"); break;
      case '"': appendAscii(out, "&#34;"); break;
      case '&': appendAscii(out, "&#38;"); break;
      case '<': appendAscii(out, "&#60;"); break;
      case '>': appendAscii(out, "&#62;"); break;
      case '\t': appendAscii(out, "&#9;"); break;
      case '\n': appendAscii(out, "&#10;"); break;
      case '\r': appendAscii(out, "&#13;"); break;
      default:
        out.push_back(byte < 0x20 ? char16_t{0xFFFD} : char16_t{byte});
        break;
    }
  }
}

std::u16string ShapeStyle::styleText() const {
  std::u16string text;
  text.reserve(32 + strokeColor.size() + fillColor.size());
  appendAscii(text, "stroke:");
  appendAttributeText(text, strokeColor);
  appendAscii(text, ";stroke-width:");
  char number[kMaxGeneralChars];
  appendAscii(text, number, writeGeneral6(number, strokeWidth));
  appendAscii(text, ";fill:");
  appendAttributeText(text, fillColor);
  return text;
}

}  // namespace quillmap
