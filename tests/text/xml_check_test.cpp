// The fuzz target's XML rules must refuse what a reader refuses, and let
// through what the converter writes.
#include "support/XmlCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmap {
namespace {

// An empty string from xmlProblem means the document was accepted, and anything else is the reason
// for refusing it. The second table asks only that some reason comes back, so the wording may
// change freely.
TEST(XmlCheck, RefusesWhatIsNotWellFormed) {
  // A raw < is legal inside CDATA, and character references count in both decimal and hexadecimal
  // form.
  const std::pair<const char*, std::string> good[] = {
      {"a plain document", "<?xml version='1.0'?>\r\n<svg a='1' b=\"2\"><g><path d='M0 0'/></g></svg>"},
      {"entities and CDATA", "<svg><text>&amp;&lt;&#233;&#x1F600;</text><style><![CDATA[a<b]]></style></svg>"},
      {"UTF-8 text", "<svg><text>caf\xc3\xa9 \xf0\x9f\x98\x80</text></svg>"},
  };
  for (const auto& [name, doc] : good) EXPECT_EQ(testing::xmlProblem(doc), "") << name;
  // The control character appears both raw and as &#1;, since XML 1.0 forbids the character
  // itself, however it is spelled. &nbsp; is refused because XML predefines just amp, lt, gt, quot
  // and apos.
  const std::pair<const char*, std::string> bad[] = {
      {"an unclosed element", "<svg><g></svg>"},
      {"crossed tags", "<svg><g><a></g></a></svg>"},
      {"a bare ampersand", "<svg>a & b</svg>"},
      {"an unknown entity", "<svg>&nbsp;</svg>"},
      {"a < in an attribute", "<svg a='<'/>"},
      {"an unquoted attribute", "<svg a=1/>"},
      {"a repeated attribute", "<svg a='1' a='2'/>"},
      {"a second root", "<svg/><svg/>"},
      {"a control character", std::string("<svg>\x01</svg>")},
      {"a cut UTF-8 sequence", "<svg>\xc3</svg>"},
      {"an overlong form", "<svg>\xc0\xaf</svg>"},
      {"a surrogate", "<svg>\xed\xa0\x80</svg>"},
      {"a reference to a control", "<svg>&#1;</svg>"},
      {"text outside the root", "<svg/>x"},
      {"no root", "<?xml version='1.0'?>"},
  };
  for (const auto& [name, doc] : bad) EXPECT_NE(testing::xmlProblem(doc), "") << name;
}

}  // namespace
}  // namespace quillmap
