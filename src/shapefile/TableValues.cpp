#include "shapefile/TableValues.h"

#include <charconv>
#include <cstddef>
#include <system_error>

#include "text/Ascii.h"

namespace quillmap {

namespace {

using namespace std::string_view_literals;

// Writers pad numbers, dates and logicals with spaces, some with NULs.
constexpr std::string_view kPadding = " \0\t"sv;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The Gregorian calendar's days in a month, also before it was adopted.
int daysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Longer plain forms than this are written with an exponent, so that a
// stated exponent cannot make a value of thousands of zeros.
constexpr std::int64_t kMaxPlainDigits = 40;

}  // namespace

NumberReading readNumber(std::string& out, std::string_view raw) {
  const std::size_t start = out.size();
  std::string_view text = text::trimBlanks(raw, kPadding);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The significant digits without the point, and where the point sits
  // after them.
  std::size_t intStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  std::string_view intDigits = text.substr(intStart, i - intStart);
  std::string_view fracDigits;
  if (i < text.size() && text[i] == '.') {
    std::size_t fracStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    fracDigits = text.substr(fracStart, i - fracStart);
  }
  if (intDigits.empty() && fracDigits.empty()) return NumberReading::Null;
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    std::size_t expStart = i;
    while (i < text.size() && isDigit(text[i])) {
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (i == expStart) return NumberReading::Null;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != text.size()) return NumberReading::Null;

  // Leading zeros of the integer part and trailing zeros of the fraction
  // carry nothing.
  while (!intDigits.empty() && intDigits.front() == '0') intDigits.remove_prefix(1);
  while (!fracDigits.empty() && fracDigits.back() == '0') fracDigits.remove_suffix(1);
  std::int64_t point = static_cast<std::int64_t>(intDigits.size()) + exponent;
  if (intDigits.empty()) {
    while (!fracDigits.empty() && fracDigits.front() == '0') {
      fracDigits.remove_prefix(1);
      --point;
    }
  }
  std::size_t digitCount = intDigits.size() + fracDigits.size();
  if (digitCount == 0) {
    out.push_back('0');
    return NumberReading::Value;
  }
  if (exponent == 0 && point <= kMaxPlainDigits && point >= -kMaxPlainDigits) {
    // The digits stand where the text has them, and no zero is left to
    // trim: the text in at most three pieces.
    if (negative) out.push_back('-');
    if (intDigits.empty()) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
    } else {
      out.append(intDigits);
      if (!fracDigits.empty()) out.push_back('.');
    }
    out.append(fracDigits);
    return NumberReading::Value;
  }
  auto digit = [&](std::size_t k) {
    return k < intDigits.size() ? intDigits[k] : fracDigits[k - intDigits.size()];
  };
  // The digits of an integer part with trailing zeros, moved before the
  // point, end with zeros too: trim them from the count only after the point.
  std::size_t significant = digitCount;
  while (significant > 0 && digit(significant - 1) == '0' &&
         static_cast<std::int64_t>(significant) > point) {
    --significant;
  }
  if (negative) out.push_back('-');
  auto count = static_cast<std::int64_t>(significant);
  if (point > kMaxPlainDigits || point < -kMaxPlainDigits) {
    out.push_back(digit(0));
    if (significant > 1) {
      out.push_back('.');
      for (std::size_t k = 1; k < significant; ++k) out.push_back(digit(k));
    }
    out.push_back('e');
    out += std::to_string(point - 1);
    // Beyond the ends of a double's range the value is none, as it is for
    // the theme, which reads the text as a double.
    if (point > 300 || point < -300) {
      double value = 0;
      const auto [end, error] = std::from_chars(out.data() + start, out.data() + out.size(), value);
      if (error != std::errc{} || end != out.data() + out.size()) {
        out.resize(start);
        return NumberReading::Unheld;
      }
    }
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    for (std::size_t k = 0; k < significant; ++k) out.push_back(digit(k));
  } else if (point >= count) {
    for (std::size_t k = 0; k < significant; ++k) out.push_back(digit(k));
    out.append(static_cast<std::size_t>(point - count), '0');
  } else {
    for (std::int64_t k = 0; k < count; ++k) {
      if (k == point) out.push_back('.');
      out.push_back(digit(static_cast<std::size_t>(k)));
    }
  }
  return NumberReading::Value;
}

bool appendNumber(std::string& out, std::string_view raw) {
  return readNumber(out, raw) == NumberReading::Value;
}

bool appendDate(std::string& out, std::string_view raw) {
  std::string_view text = text::trimBlanks(raw, kPadding);
  if (text.size() != 8) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  int year = 0;
  for (char c : text.substr(0, 4)) year = year * 10 + (c - '0');
  int month = (text[4] - '0') * 10 + (text[5] - '0');
  int day = (text[6] - '0') * 10 + (text[7] - '0');
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  out.append(text.substr(0, 4));
  out.push_back('-');
  out.append(text.substr(4, 2));
  out.push_back('-');
  out.append(text.substr(6, 2));
  return true;
}

bool appendLogical(std::string& out, std::string_view raw) {
  std::string_view text = text::trimBlanks(raw, kPadding);
  if (text.size() != 1) return false;
  switch (text[0]) {
    case 'T': case 't': case 'Y': case 'y': out += "true"; return true;
    case 'F': case 'f': case 'N': case 'n': out += "false"; return true;
    default: return false;
  }
}

std::string_view trimText(std::string_view raw) {
  std::size_t nul = raw.find('\0');
  if (nul != std::string_view::npos) raw = raw.substr(0, nul);
  return text::trimBlanks(raw, " ");
}

}  // namespace quillmap
