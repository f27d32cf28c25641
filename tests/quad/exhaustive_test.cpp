// Every text the entry field can hold, through the library and through the
// exact reference, compared single for single and text for text.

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
#include "tests/quad/worked_values.h"

namespace quad3 {
namespace {

// The entry field accepts the space and codes 46 to 57, up to six of them.
constexpr std::string_view kAlphabet = " ./0123456789";
constexpr std::size_t kLongestText = 6;
constexpr long kEntryTexts = 5'229'043;  // 13^0 + 13^1 + ... + 13^6
constexpr int kMismatchesShown = 20;

std::uint32_t Bits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

std::string Describe(std::uint32_t bits) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9g (0x%08X)", static_cast<double>(std::bit_cast<float>(bits)),
                bits);
  return text;
}

template <class Visit>
void ForEveryEntryText(Visit visit) {
  std::string text;
  for (std::size_t length = 0; length <= kLongestText; ++length) {
    std::array<std::size_t, kLongestText> digit{};
    text.assign(length, kAlphabet[0]);
    while (true) {
      visit(std::string_view(text));
      // Odometer with the first character turning fastest; done once every
      // position has wrapped.
      std::size_t position = 0;
      for (; position < length; ++position) {
        if (++digit[position] < kAlphabet.size()) {
          text[position] = kAlphabet[digit[position]];
          break;
        }
        digit[position] = 0;
        text[position] = kAlphabet[0];
      }
      if (position == length) break;
    }
  }
}

float KeptFrequency(std::string_view text) {
  return static_cast<float>(ParseNumber(text));
}
bool Accepted(float frequency) {
  return frequency >= 1.0f && frequency <= 500.0f;
}

// Each accepted single once, with the first text that gave it.
struct Frequency {
  std::uint32_t bits;
  std::string text;
};

std::vector<Frequency> DistinctAcceptedFrequencies() {
  const std::uint32_t lowest = Bits(1.0f);
  std::vector<bool> seen(Bits(500.0f) - lowest + 1);
  std::vector<Frequency> frequencies;
  ForEveryEntryText([&](std::string_view text) {
    const float frequency = KeptFrequency(text);
    if (!Accepted(frequency)) return;
    const std::uint32_t slot = Bits(frequency) - lowest;
    if (seen[slot]) return;
    seen[slot] = true;
    frequencies.push_back({Bits(frequency), std::string(text)});
  });
  return frequencies;
}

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
  EXPECT_EQ(exact::ParseToDouble("0.0001"), std::bit_cast<std::uint64_t>(0.0001));
  EXPECT_EQ(exact::ParseToSingle("1.2.3"), Bits(1.2f));
  EXPECT_EQ(exact::ParseToSingle(" /7"), 0u);
}

TEST(EveryEntryText, IsReadAsItsDecimalRoundedOnce) {
  long texts = 0;
  long mismatches = 0;
  ForEveryEntryText([&](std::string_view text) {
    ++texts;
    const double read = ParseNumber(text);
    const std::uint32_t kept = Bits(static_cast<float>(read));
    const std::uint32_t nearestSingle = exact::ParseToSingle(text);
    const std::uint64_t nearestDouble = exact::ParseToDouble(text);
    if (kept == nearestSingle && std::bit_cast<std::uint64_t>(read) == nearestDouble) return;
    if (++mismatches <= kMismatchesShown) {
      ADD_FAILURE() << '"' << text << "\" is read as " << std::hexfloat << read << " and kept as "
                    << Describe(kept) << "; the nearest double is "
                    << std::bit_cast<double>(nearestDouble) << ", the nearest single "
                    << Describe(nearestSingle);
    }
  });
  EXPECT_EQ(texts, kEntryTexts);
  EXPECT_EQ(mismatches, 0);
}

TEST(EveryAcceptedFrequency, GivesTheReferenceLengthsAndTexts) {
  const auto start = std::chrono::steady_clock::now();
  const auto frequencies = DistinctAcceptedFrequencies();
  long mismatches = 0;
  for (const auto& f : frequencies) {
    const auto lengths = worked::Fields(ComputeQuad(std::bit_cast<float>(f.bits)));
    const auto reference = exact::Quad(f.bits);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      const std::string shown = RenderFeet(lengths[i]);
      const std::string expected = exact::Feet(reference.bits[i]);
      if (Bits(lengths[i]) == reference.bits[i] && shown == expected) continue;
      if (++mismatches <= kMismatchesShown) {
        ADD_FAILURE() << "typed \"" << f.text << "\", field " << i << ": "
                      << Describe(Bits(lengths[i])) << " \"" << shown << "\", reference "
                      << Describe(reference.bits[i]) << " \"" << expected << '"';
      }
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%zu distinct accepted frequencies, %zu lengths checked in %.2f s\n",
              frequencies.size(), 9 * frequencies.size(), elapsed.count());
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace quad3
