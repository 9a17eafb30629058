// parseFloat reads what std::from_chars reads, on every standard library: its strtod path (the
// browser build's) must give the same verdicts and values as from_chars on the same texts.
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace p8 {
namespace {

TEST(NumberText, StrtodPathAgreesWithFromChars) {
  const std::vector<std::string> texts = {
      "0",    "12",    "-3.5",  "2.",   ".25", "1e3",   "1E-2", "-0",    "3.4e38",
      "1e39", "-1e39", "1e-50", "nan",  "inf", "-inf",  "",     "-",     " 1",
      "1 ",   "+1",    "0x10",  "-0x1", "1,5", "1.5.2", "e5",   "12abc", "45.0000001",
  };
  for (const std::string& t : texts) {
    float expected = -7.f;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
    const bool ok = ec == std::errc() && p == t.data() + t.size();
    float viaStrtod = -7.f;
    float viaParse = -7.f;
    EXPECT_EQ(detail::parseFloatByStrtod(t, viaStrtod), ok) << '"' << t << '"';
    EXPECT_EQ(parseFloat(t, viaParse), ok) << '"' << t << '"';
    if (!ok) {
      EXPECT_EQ(viaStrtod, -7.f) << "a refused text leaves the value alone: \"" << t << '"';
      continue;
    }
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(viaStrtod)) << t;
    } else {
      EXPECT_EQ(viaStrtod, expected) << t;
      EXPECT_EQ(viaParse, expected) << t;
    }
  }
}

}  // namespace
}  // namespace p8
