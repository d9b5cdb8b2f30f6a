#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/ProgressLine.h"

namespace quillmap {
namespace {

// A progress line on a clock the test moves by hand.
struct Fixture {
  double now = 100;
  std::ostringstream err;
  ProgressLine line{err, {}, [this] { return now; }};
  void advance(std::uint64_t done) { line.advance(done, 10'000'000); }
};

TEST(ProgressLine, TextShowsPercentRateAndTimeLeft) {
  struct Case {
    std::uint64_t done, total;
    double elapsed;
    const char* text;
  };
  const Case cases[] = {
      {0, 10'000'000, 1.0, "quillmap:   0%"},  // no rate yet
      {2'500'000, 10'000'000, 1.0, "quillmap:  25%, 2.5 MB/s, 0:03 left"},
      {9'990'000, 10'000'000, 2.0, "quillmap:  99%, 5.0 MB/s, 0:01 left"},  // a part second is one
      {10'000'000, 10'000'000, 4.0, "quillmap: 100%, 2.5 MB/s, 0:00 left"},
      {12'000'000, 10'000'000, 4.0, "quillmap: 100%, 2.5 MB/s, 0:00 left"},  // past the end
      {1'000'000, 100'000'000, 1.0, "quillmap:   1%, 1.0 MB/s, 1:39 left"},
      {1'000'000, 4'000'000'000, 1.0, "quillmap:   0%, 1.0 MB/s, 1:06:39 left"},
      {0, 0, 1.0, "quillmap: 100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressLine::text(c.done, c.total, c.elapsed), c.text) << c.done << " " << c.total;
  }
}

TEST(ProgressLine, NothingBeforeTheDelayAndNothingToEraseThen) {
  Fixture f;
  f.now += 0.5;
  f.advance(5'000'000);
  f.now += 0.49;
  f.advance(9'000'000);
  f.line.finish();
  EXPECT_EQ(f.err.str(), "");
}

TEST(ProgressLine, RedrawsAtMostTenTimesASecondAndErasesAtTheEnd) {
  Fixture f;
  f.now += 1.0;
  f.advance(2'000'000);  // drawn: the delay is over
  f.now += 0.0625;
  f.advance(2'100'000);  // too soon after the last one
  f.now += 0.0625;
  f.advance(4'000'000);  // more than a tenth of a second on
  const std::string first = "\rquillmap:  20%, 2.0 MB/s, 0:04 left";
  const std::string second = "\rquillmap:  40%, 3.6 MB/s, 0:02 left";
  ASSERT_EQ(f.err.str(), first + second);
  f.line.finish();
  EXPECT_EQ(f.err.str(), first + second + "\r" + std::string(second.size() - 1, ' ') + "\r");
  f.now += 1;
  f.advance(5'000'000);  // after the end: nothing
  f.line.finish();
  EXPECT_EQ(f.err.str(), first + second + "\r" + std::string(second.size() - 1, ' ') + "\r");
}

TEST(ProgressLine, AShorterLineBlanksWhatTheLongerOneLeft) {
  Fixture f;
  f.now += 1.0;
  f.advance(1'000);  // hours left
  f.now += 1.0;
  f.advance(9'000'000);
  f.line.finish();
  EXPECT_EQ(f.err.str(),
            std::string("\rquillmap:   0%, 0.0 MB/s, 2:46:39 left"
                        "\rquillmap:  90%, 4.5 MB/s, 0:01 left   ") +
                "\r" + std::string(35, ' ') + "\r");
}

// A warning printed meanwhile: the line makes way for it and comes back.
TEST(ProgressLine, ClearsForAnotherLineAndComesBack) {
  Fixture f;
  f.now += 1.0;
  f.advance(2'000'000);
  f.line.clear();
  f.err << "quillmap: warning: w\n";
  f.now += 0.125;
  f.advance(2'000'000);
  const std::string line = "quillmap:  20%, 2.0 MB/s, 0:04 left";
  EXPECT_EQ(f.err.str(), "\r" + line + "\r" + std::string(line.size(), ' ') + "\r" +
                             "quillmap: warning: w\n\rquillmap:  20%, 1.8 MB/s, 0:05 left");
}

}  // namespace
}  // namespace quillmap
