// The values of a dBASE table's fields as normalised text, the same text
// whatever the writer's padding and number style: numbers as plain decimals
// without rounding, dates as YYYY-MM-DD, logicals as true/false. Each
// appends to `out` and returns true, or returns false for a null value and
// leaves `out` as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmap {

// "1091.000000000000000" -> "1091", "0.114000" -> "0.114", "+05" -> "5",
// "-1.5E3" -> "-1500". Blank, all-"*" and unreadable numbers are null, and
// so are those beyond what a double holds ("1e400", "1e-400"), so that the
// text and the value of a number never disagree.
bool appendNumber(std::string& out, std::string_view raw);
// The same, saying why a value is null: Unheld for a number a double cannot hold.
enum class NumberReading { Value, Null, Unheld };
NumberReading readNumber(std::string& out, std::string_view raw);

// "19920131" -> "1992-01-31"; blank and unreadable dates, and days the
// calendar has not ("20230229"), are null.
bool appendDate(std::string& out, std::string_view raw);

// T/t/Y/y -> "true", F/f/N/n -> "false"; "?" and anything else is null.
bool appendLogical(std::string& out, std::string_view raw);

// Text up to its first NUL, without surrounding blanks; empty is null.
std::string_view trimText(std::string_view raw);

}  // namespace quillmap
