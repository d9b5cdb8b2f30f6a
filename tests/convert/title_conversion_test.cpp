// A title and a credit line: the document grows by their bands, the map
// and its legend move down by the title's, and the title names the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ConvertBytes.h"
#include "support/ShapefileBuilder.h"
#include "support/TableBuilder.h"
#include "svg/TitleMarkup.h"

namespace quillmap {
namespace {

using testing::ShapefileBuilder;
using testing::TableBuilder;

// The leading space keeps "width" from matching inside "stroke-width". The 3 skips that space, the
// equals sign and the opening quote, and stoi() stops at the first character that is not part of
// an integer. A missing attribute gives -1, and so does a start of npos, which is what a failed
// search for the element passes in.
int attribute(const std::string& document, const std::string& name, std::size_t from = 0) {
  const std::size_t at = document.find(" " + name + "=", from);
  return at == std::string::npos ? -1 : std::stoi(document.substr(at + name.size() + 3));
}

// The y of the first path's first point.
int firstPathY(const std::string& document) {
  // The d + 5 below steps over " d='M" to the x. The y begins after the first space or comma that
  // follows, so either separator works. Without a path both searches end in npos and the result is
  // -1.
  const std::size_t d = document.find(" d='M", document.find("<path"));
  if (d == std::string::npos) return -1;
  return std::stoi(document.substr(document.find_first_of(" ,", d + 5) + 1));
}

TEST(TitleConversion, BandsAboveAndBelowTheMap) {
  ShapefileBuilder shapes;
  TableBuilder table;
  table.field("USE", 'C', 10);
  // Three squares of side 10 at x = 0, 20 and 40. The middle one is "forest" and the others
  // "water", so the fill has two classes for the legend to list.
  for (int i = 0; i < 3; ++i) {
    shapes.poly(5, {{{i * 20.0, 0}, {i * 20.0, 10}, {i * 20.0 + 10, 10}, {i * 20.0 + 10, 0}, {i * 20.0, 0}}});
    table.row({i == 1 ? "forest" : "water"});
  }
  const std::vector<std::uint8_t> file = shapes.bytes();
  const std::vector<std::uint8_t> dbf = table.bytes();
  // Only the title and the credit differ between calls, so a difference in position or size comes
  // from their bands.
  auto convert = [&](const std::string& title, const std::string& credit) {
    ConversionRequest request = testing::requestFor(testing::unitView());
    request.layer().theme.fillBy = "USE";
    request.layer().theme.legend = true;
    request.document.title = title;
    request.document.credit = credit;
    return testing::convertInputs(testing::inputsOf(file, dbf), request);
  };
  // The baseline that the cases are measured against. With no title there must be neither a title
  // element nor an aria attribute pointing at one.
  const testing::Converted plain = convert("", "");
  ASSERT_TRUE(plain.ok) << plain.err;
  EXPECT_EQ(plain.document.find("<title"), std::string::npos);
  EXPECT_EQ(plain.document.find("aria-"), std::string::npos);
  // top and bottom are the heights the case should add: the title's band moves the map down, while
  // the credit's only lengthens the document.
  struct Case {
    const char* title;
    const char* credit;
    int top;
    int bottom;
  } cases[] = {{"Land <use> & \"water\"", "", kTitleBand, 0},
               {"", "Data: Natural Earth", 0, kCreditBand},
               {"\xE5\x9C\xB0\xE5\x9B\xB3", "\xC2\xA9 someone", kTitleBand, kCreditBand}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const testing::Converted r = convert(c.title, c.credit);
    ASSERT_TRUE(r.ok) << r.err;
    EXPECT_EQ(attribute(r.document, "width"), attribute(plain.document, "width"));
    EXPECT_EQ(attribute(r.document, "height"), attribute(plain.document, "height") + c.top + c.bottom);
    EXPECT_EQ(firstPathY(r.document), firstPathY(plain.document) + c.top);
    const std::size_t legend = r.document.find("<g class='legend'");
    // The search for y starts at the legend's group, so it finds the first y inside the legend and
    // not one of the map's or the title's.
    EXPECT_EQ(attribute(r.document, "y", legend), attribute(plain.document, "y", plain.document.find("<g class='legend'")) + c.top);
    const bool titled = *c.title != '\0';
    // The title element must follow the opening tag directly, and its id must be the one
    // aria-labelledby names. The comparison with titled also checks that a credit alone brings
    // neither.
    EXPECT_EQ(r.document.find("role=\"img\" aria-labelledby=\"map-title\">\r\n<title id=\"map-title\">") !=
                  std::string::npos,
              titled);
    EXPECT_EQ(r.document.find("<text class='title'") != std::string::npos, titled);
    if (*c.credit != '\0') {
      // The credit hangs from the bottom edge, 5 above it, so its y is taken from the full height
      // with both bands included.
      EXPECT_EQ(attribute(r.document, "y", r.document.find("<text class='credit'")),
                attribute(r.document, "height") - 5);
    }
  }
  // The title is written twice, as the title element and as visible text, and each copy has to be
  // escaped.
  const testing::Converted escaped = convert("Land <use> & \"water\"", "");
  EXPECT_NE(escaped.document.find("<title id=\"map-title\">Land &#60;use&#62; &#38; &#34;water&#34;</title>"),
            std::string::npos);
  EXPECT_NE(escaped.document.find(">Land &#60;use&#62; &#38; &#34;water&#34;</text>"), std::string::npos);
}

}  // namespace
}  // namespace quillmap
