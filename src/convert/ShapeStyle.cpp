/*
 * Appends the style's parts to one wide string, escaping only the colours.
 */
#include "convert/ShapeStyle.h"

#include "text/NumberText.h"
#include "text/XmlText.h"

namespace quillmap {

using text::appendAscii;
using text::appendAttributeText;

std::u16string ShapeStyle::styleText() const {
  std::u16string text;
  // The fixed text takes 7 + 14 + 6 = 27 characters, leaving 5 for the width; longer text merely
  // reallocates.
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
