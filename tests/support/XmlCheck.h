// The rules of well-formed XML that every document must keep, whatever its
// options: valid UTF-8 without control characters, one root element,
// balanced tags, quoted attributes, and markup characters only as markup or
// entities. Free of GoogleTest, for the tests and the fuzz target.
#pragma once

#include <string>

namespace quillmap::testing {

// What breaks the rules, with its byte offset, or "" for none.
std::string xmlProblem(const std::string& doc);

}  // namespace quillmap::testing
