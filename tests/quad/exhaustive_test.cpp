// The exact reference against the worked values, then every entry text and
// every accepted frequency through the library against the reference.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ios>
#include <string>
#include <string_view>
#include <vector>

#include "quad/dimensions.h"
#include "quad/number_text.h"
#include "tests/quad/exact_reference.h"
#include "tests/quad/exhaustive_check.h"
#include "tests/quad/worked_values.h"

namespace quad3 {
namespace {

std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// Holds the reference to the hand-worked values, since the exhaustive tests below measure the
// library against it. The lengths are compared by bits, then the feet texts, and last the whole
// path from typed text to screen line.
TEST(ExactReference, ReproducesTheWorkedValues) {
  for (const auto& design : worked::kDesigns) {
    const auto lengths = exact::Quad(Bits(design.frequency));
    for (std::size_t i = 0; i < design.bits.size(); ++i) {
      EXPECT_EQ(lengths.bits[i], design.bits[i]) << "F = " << design.frequency << ", field " << i;
    }
  }
  for (const auto& r : worked::kRendered) {
    EXPECT_EQ(exact::Feet(Bits(r.value)), r.text) << r.value;
  }
  for (const auto& row : worked::kEndToEnd) {
    const auto lengths = exact::Quad(exact::ParseToSingle(row.typed));
    for (std::size_t line = 0; line < row.screen.size(); ++line) {
      EXPECT_EQ(exact::Feet(lengths.bits[worked::kScreenOrder[line]]), row.screen[line])
          << "typed " << row.typed << ", line " << line;
    }
  }
  EXPECT_EQ(exact::ParseToSingle("14.2"), 0x41633333u);
  EXPECT_EQ(exact::ParseToDouble("14.2"), std::bit_cast<std::uint64_t>(14.2));
  // Leading zeros after the point change only the scale, giving 1 / 10000.
  EXPECT_EQ(exact::ParseToDouble("0.0001"), std::bit_cast<std::uint64_t>(0.0001));
  EXPECT_EQ(exact::ParseToSingle("1.2.3"), Bits(1.2f));
  // The slash ends the number before the 7 is reached, so no digit is read.
  EXPECT_EQ(exact::ParseToSingle(" /7"), 0u);
  EXPECT_EQ(exact::Metres(Bits(0.625f)), "0.191");  // exactly 0.1905
  // The product is 321.6402, and the final zero must be printed.
  EXPECT_EQ(exact::Metres(Bits(1055.25f)), "321.640");
  EXPECT_EQ(exact::Metres(Bits(74.313385f)), "22.651");
}

::testing::AssertionResult Clean(const exhaustive::Outcome& outcome) {
  if (outcome.Passed()) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << outcome.mismatches << " mismatches";
  for (const auto& example : outcome.examples) failure << "\n  " << example;
  return failure;
}

TEST(EveryEntryText, IsReadAsItsDecimalRoundedOnce) {
  const auto outcome = exhaustive::CheckEveryEntryText();
  // Without this count, a sweep that skipped texts could still pass with no mismatches.
  EXPECT_EQ(outcome.checked, exhaustive::kEntryTexts);
  EXPECT_TRUE(Clean(outcome));
}

TEST(EveryAcceptedFrequency, GivesTheReferenceLengthsAndTexts) {
  long frequencies = 0;
  const auto outcome = exhaustive::CheckEveryAcceptedFrequency(frequencies);
  std::printf("%ld distinct accepted frequencies, %ld lengths checked\n", frequencies,
              outcome.checked);
  EXPECT_TRUE(Clean(outcome));
}

TEST(EveryPlainDecimal, GivesACutSheetOfTheScreensFeetAndTheExactMetres) {
  long texts = 0;
  const auto outcome = exhaustive::CheckEveryCutSheet(texts);
  std::printf("%ld plain decimals, %ld cut lengths checked\n", texts, outcome.checked);
  // Every one of the 220,001 accepted singles is typed as a plain decimal too.
  EXPECT_EQ(outcome.checked, 9 * 220'001);
  EXPECT_TRUE(Clean(outcome));
}

}  // namespace
}  // namespace quad3
