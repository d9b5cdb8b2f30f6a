// Code page text through the C library's iconv, for the POSIX program and
// the browser build alike.
#include "platform/IconvNames.h"
#include "platform/Platform.h"

#include "text/Decoding.h"

#include <cerrno>
#include <iconv.h>

namespace quillmap::platform {

namespace {

iconv_t converter(void* state) { return static_cast<iconv_t>(state); }

}  // namespace

CodePageConverter::CodePageConverter(std::uint32_t codePage) : codePage_(codePage) {
  const std::string name = iconvName(codePage_);
  if (name.empty()) return;
  iconv_t cd = ::iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  state_ = cd;
  open_ = true;
}

CodePageConverter::~CodePageConverter() {
  if (open_) ::iconv_close(converter(state_));
}

void CodePageConverter::appendUtf8(std::string& out, const std::uint8_t* bytes,
                                   std::size_t count) {
  if (!open_) {
    for (std::size_t i = 0; i < count; ++i) text::appendCodePoint(out, text::kReplacement);
    return;
  }
  ::iconv(converter(state_), nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t inLeft = count;
  char buffer[256];
  while (inLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    std::size_t result = ::iconv(converter(state_), &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // An undefined sequence, or one cut off at the end: one replacement,
    // and the conversion goes on from the next byte. Code page 936 is GBK
    // with the euro sign at 0x80, which a converter of GBK lacks.
    const bool euro = codePage_ == 936 && static_cast<unsigned char>(*in) == 0x80;
    text::appendCodePoint(out, euro ? 0x20AC : text::kReplacement);
    ++in;
    --inLeft;
    ::iconv(converter(state_), nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace quillmap::platform
