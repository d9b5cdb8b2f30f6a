// What the C++ library of Debian's Emscripten (libc++ 13) lacks of C++20
// and the program uses: std::bit_cast and the floating-point to_chars and
// from_chars. Given to every source of the browser build with -include; the
// results are those of the native library: the fixed and %g forms are
// printf's, whose conversion is exact, and the shortest form is the fewest
// digits that read back as the same double.
#pragma once

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace quillmap::webcharconv {

inline std::to_chars_result copied(char* first, char* last, const char* text, int length) {
  if (length < 0 || last - first < length) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

inline std::to_chars_result printed(char* first, char* last, const char* format, int precision,
                                    double value) {
  // The longest fixed form of a double, with room for any precision asked here.
  char text[400];
  const int length = std::snprintf(text, sizeof text, format, precision, value);
  return copied(first, last, text, length);
}

// The shortest text that reads back as `value`: of its digits, fixed
// notation when it is no longer than scientific, as to_chars chooses.
inline std::to_chars_result shortest(char* first, char* last, double value) {
  if (std::isnan(value)) return copied(first, last, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
  if (std::isinf(value)) return copied(first, last, value < 0 ? "-inf" : "inf", value < 0 ? 4 : 3);
  if (value == 0) return copied(first, last, std::signbit(value) ? "-0" : "0", std::signbit(value) ? 2 : 1);
  char scientific[40];
  int length = 0;
  for (int digits = 1; digits <= 17; ++digits) {
    length = std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, value);
    if (std::strtod(scientific, nullptr) == value) break;
  }
  // "-d.ddde+XX": the digits and the exponent.
  const char* p = scientific;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[20];
  int count = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  const int exponent = std::atoi(p + 1);
  char fixed[400];
  int n = 0;
  if (negative) fixed[n++] = '-';
  if (exponent >= 0) {
    for (int i = 0; i <= exponent || i < count; ++i) {
      if (i == exponent + 1) fixed[n++] = '.';
      fixed[n++] = i < count ? digits[i] : '0';
    }
  } else {
    fixed[n++] = '0';
    fixed[n++] = '.';
    for (int i = 1; i < -exponent; ++i) fixed[n++] = '0';
    for (int i = 0; i < count; ++i) fixed[n++] = digits[i];
  }
  if (n <= length) return copied(first, last, fixed, n);
  return copied(first, last, scientific, length);
}

}  // namespace quillmap::webcharconv

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  return quillmap::webcharconv::shortest(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  switch (format) {
    case chars_format::fixed: return quillmap::webcharconv::printed(first, last, "%.*f", precision, value);
    case chars_format::scientific: return quillmap::webcharconv::printed(first, last, "%.*e", precision, value);
    case chars_format::hex: return quillmap::webcharconv::printed(first, last, "%.*a", precision, value);
    default: return quillmap::webcharconv::printed(first, last, "%.*g", precision, value);
  }
}

// As the native from_chars of the general format: no leading space or "+",
// no hexadecimal, and the value untouched when it is out of range.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                     *p == 'I' || *p == 'n' || *p == 'N')) {
    return {first, errc::invalid_argument};
  }
  char text[512];
  std::size_t length = static_cast<std::size_t>(last - first);
  if (length >= sizeof text) length = sizeof text - 1;
  std::memcpy(text, first, length);
  text[length] = '\0';
  // "0x1" reads as 0 followed by "x1".
  if (p[0] == '0' && p + 1 != last && (p[1] == 'x' || p[1] == 'X')) text[p + 1 - first] = '\0';
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text, &end);
  if (end == text) return {first, errc::invalid_argument};
  const char* ptr = first + (end - text);
  if (errno == ERANGE && (std::isinf(read) || read == 0)) return {ptr, errc::result_out_of_range};
  value = read;
  return {ptr, errc()};
}

}  // namespace std
#endif
