// The grammar of the documents the converter writes, for the tests, the
// sweeps over changed inputs and the fuzz target alike. Free of GoogleTest.
#pragma once

#include <string>

namespace quillmap::testing {

// What is wrong with a document, or "" when it is one we write: the head,
// circles with integer centres, paths whose data is moves and integer
// steps, and the closing tags. With the attribute options elements carry
// escaped attributes and <title> children, and a multipoint is a group of
// circles.
std::string documentProblem(const std::string& doc);

}  // namespace quillmap::testing
