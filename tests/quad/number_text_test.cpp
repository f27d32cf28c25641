#include "quad/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/quad/worked_values.h"

namespace quad3 {
namespace {

TEST(ParseNumber, FollowsTheScanningRules) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"14.2", 14.2},   {"1 2", 12},      {"4 .5", 4.5}, {"5 0 0", 500},     {" 7 ", 7},
      {"1\t4", 14},     {"2\n\r5", 25},   {"12/5", 12},  {"1/2", 1},         {"1.2.3", 1.2},
      {".5", 0.5},      {"7.", 7},        {"000001", 1}, {"0.0005", 0.0005}, {"", 0},
      {"      ", 0},    {".", 0},         {"/", 0},      {"..5", 0},         {"/7", 0},
      {"500.1", 500.1}, {"99999", 99999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ParseNumber, KeepsEighteenSignificantDigits) {
  // The halfway point 1 + 2^-53 lies between the 18-digit prefix
  // 1.00000000000000011 and the full 19-digit value: truncating gives 1,
  // rounding all digits would give the next double up.
  EXPECT_EQ(ParseNumber("1.000000000000000112"), 1.0);
  // Dropped integer digits still count for the magnitude.
  EXPECT_EQ(ParseNumber("12345678901234567890"), 12345678901234567800.0);
}

TEST(ParseNumber, OutOfRangeTextsGiveInfinityOrZero) {
  EXPECT_EQ(ParseNumber("1" + std::string(400, '0')), HUGE_VAL);
  // Guards reading the conversion's out-of-range report as overflow: a tiny
  // value underflows to 0, not to infinity.
  EXPECT_EQ(ParseNumber("." + std::string(400, '0') + "1"), 0.0);
}

TEST(ParseNumber, RoundedToSingleAsTheCallerKeepsIt) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(ParseNumber("14.2"))), 0x41633333u);
  EXPECT_GT(static_cast<float>(ParseNumber("500.1")), 500.0f);
  EXPECT_EQ(static_cast<float>(ParseNumber("500")), 500.0f);
}

TEST(RenderFeet, GivesTheWorkedTexts) {
  for (const auto& r : worked::kRendered) {
    EXPECT_EQ(RenderFeet(r.value), r.text) << r.value;
  }
}

}  // namespace
}  // namespace quad3
