// What the C++ library of Debian's Emscripten (libc++ 13) lacks of C++20
// and the program uses: std::bit_cast and the floating-point to_chars and
// from_chars. Given to every source of the browser build with -include; the
// results are those of the native library: the fixed and %g forms are
// printf's, whose conversion is exact, and the shortest form is the fewest
// digits that read back as the same double. The functions in webcharconv
// are compiled everywhere, so that the native tests hold them to the native
// library.
#pragma once

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

namespace quillmap::webcharconv {

inline std::to_chars_result copied(char* first, char* last, const char* text, int length) {
  if (length < 0 || last - first < length) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(length));
  return {first + length, std::errc()};
}

inline std::to_chars_result printed(char* first, char* last, const char* format, int precision,
                                    double value) {
  // Room for the fixed form of any double with a few decimals; more, only
  // when asked for.
  char text[400];
  const int length = std::snprintf(text, sizeof text, format, precision, value);
  if (length < 0 || static_cast<std::size_t>(length) < sizeof text) return copied(first, last, text, length);
  std::string longer(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(longer.data(), longer.size(), format, precision, value);
  return copied(first, last, longer.data(), length);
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
  if (exponent >= 0 && count <= exponent + 1) {
    // A whole number is written with its exact digits, not the shortest
    // digits padded with zeros: as long, and what the native library writes.
    n = std::snprintf(fixed, sizeof fixed, "%.0f", value);
  } else if (exponent >= 0) {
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

inline std::to_chars_result withPrecision(char* first, char* last, double value, std::chars_format format,
                                          int precision) {
  switch (format) {
    case std::chars_format::fixed: return printed(first, last, "%.*f", precision, value);
    case std::chars_format::scientific: return printed(first, last, "%.*e", precision, value);
    case std::chars_format::hex: return printed(first, last, "%.*a", precision, value);
    default: return printed(first, last, "%.*g", precision, value);
  }
}

// As the native from_chars of the general format: no leading space or "+",
// no hexadecimal, and the value untouched when it is out of range.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
  using std::errc;
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                     *p == 'I' || *p == 'n' || *p == 'N')) {
    return {first, errc::invalid_argument};
  }
  // strtod reads up to a NUL.
  std::string held(first, last);
  char* text = held.data();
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

}  // namespace quillmap::webcharconv

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

inline to_chars_result to_chars(char* first, char* last, double value) {
  return quillmap::webcharconv::shortest(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  return quillmap::webcharconv::withPrecision(first, last, value, format, precision);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return quillmap::webcharconv::fromChars(first, last, value);
}

}  // namespace std
#endif
