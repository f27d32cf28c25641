#include "quad/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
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

TEST(Millimetres, AreTheExactProductRoundedHalfUp) {
  const struct {
    float feet;
    std::int64_t millimetres;
  } cases[] = {
      // 0.625 ft is exactly 190.5 mm and 1.875 ft 571.5 mm: halves go up.
      {0.625f, 191},
      {1.875f, 572},
      {1.0f, 305},  // 304.8
      {74.313385f, 22651},
      {1055.25f, 321640},  // 321.6402, the longest length shown
      {954.75f, 291008},
      {0.337555f, 103},
      {std::numeric_limits<float>::denorm_min(), 0},
      {8388607.5f,
       2556847566},  // 2^23 - 1/2: exactly 2556847566 mm, the 36-bit product at its largest
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Millimetres(c.feet), c.millimetres) << c.feet;
  }
}

TEST(FixedPoint, WritesExactlyTheDecimalsAsked) {
  EXPECT_EQ(FixedPoint(743, 1), "74.3");
  EXPECT_EQ(FixedPoint(10553, 1), "1055.3");
  EXPECT_EQ(FixedPoint(3, 1), "0.3");
  EXPECT_EQ(FixedPoint(0, 1), "0.0");
  EXPECT_EQ(FixedPoint(4, 3), "0.004");
  EXPECT_EQ(FixedPoint(321640, 3), "321.640");
  EXPECT_EQ(FixedPoint(146, 0), "146");
}

TEST(ParsePlainDecimal, TakesOnlyDigitsWithOnePointAndRoundsOnceToSingle) {
  const struct {
    std::string text;
    std::optional<float> value;
  } cases[] = {
      {"14.2", 14.2f},
      {"500", 500.0f},
      {".5", 0.5f},
      {"7.", 7.0f},
      {"000001", 1.0f},
      {"0", 0.0f},
      // Above the halfway point between 1 and the next single by less than
      // half a double's step: through a double it would round to the even 1.
      {"1.000000059604644775390625000001", std::nextafter(1.0f, 2.0f)},
      {"1" + std::string(60, '0'), std::numeric_limits<float>::infinity()},
      {"", std::nullopt},
      {".", std::nullopt},
      {"abc", std::nullopt},
      {"14,2", std::nullopt},
      {"1e3", std::nullopt},
      {"1.2.3", std::nullopt},
      {" 14", std::nullopt},
      {"14 ", std::nullopt},
      {"+5", std::nullopt},
      {"-5", std::nullopt},
      {"12/5", std::nullopt},
      {"0x1p3", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePlainDecimal(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(ShortestDecimal, IsTheStandardLibrarysShortestFixedForm) {
  EXPECT_EQ(ShortestDecimal(14.2f), "14.2");
  EXPECT_EQ(ShortestDecimal(1.0f), "1");
  EXPECT_EQ(ShortestDecimal(500.0f), "500");
  EXPECT_EQ(ShortestDecimal(std::nextafter(1.0f, 2.0f)), "1.0000001");
  // Every 101st single from 1 to 500, against the library's own conversion.
  for (std::uint32_t bits = std::bit_cast<std::uint32_t>(1.0f);
       bits <= std::bit_cast<std::uint32_t>(500.0f); bits += 101) {
    const float value = std::bit_cast<float>(bits);
    char expected[32];
    const auto end =
        std::to_chars(std::begin(expected), std::end(expected), value, std::chars_format::fixed);
    ASSERT_EQ(ShortestDecimal(value), std::string(expected, end.ptr)) << bits;
  }
}

// Out of the program's range, but defined: the shortest that reads back while
// nine decimals do, else the nearest with nine; subnormals shift no further.
TEST(ShortestDecimal, BelowOneStopsAtNineDecimals) {
  const struct {
    float value;
    std::string_view text;
  } cases[] = {
      {0.5f, "0.5"},
      {0.1f, "0.1"},
      {0.001234567f, "0.001234567"},
      // Their shortest, 0.0012345678 and 0.0000000006, need ten decimals.
      {0.00123456789f, "0.001234568"},
      {6e-10f, "0.000000001"},
      {0x1p-31f, "0.000000000"},
      {std::numeric_limits<float>::min(), "0.000000000"},
      {std::nextafter(std::numeric_limits<float>::min(), 0.0f), "0.000000000"},
      {std::numeric_limits<float>::denorm_min(), "0.000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortestDecimal(c.value), c.text) << c.value;
  }
}

}  // namespace
}  // namespace quad3
