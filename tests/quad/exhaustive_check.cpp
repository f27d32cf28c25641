#include "tests/quad/exhaustive_check.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "quad/dimensions.h"
#include "quad/number_text.h"
#include "tests/quad/exact_reference.h"
#include "tests/quad/worked_values.h"

namespace quad3::exhaustive {
namespace {

// The entry field accepts the space and codes 46 to 57, up to six of them.
constexpr std::string_view kAlphabet = " ./0123456789";
constexpr std::size_t kLongestText = 6;

// std::bit_cast, which the browser build's C++ library (emscripten 3.1.6)
// does not have yet.
template <class To, class From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

std::uint32_t Bits(float value) {
  return BitCast<std::uint32_t>(value);
}

std::string Describe(std::uint32_t bits) {
  char text[48];
  std::snprintf(text, sizeof text, "%.9g (0x%08X)", static_cast<double>(BitCast<float>(bits)),
                static_cast<unsigned>(bits));
  return text;
}

std::string DescribeDouble(std::uint64_t bits) {
  char text[48];
  std::snprintf(text, sizeof text, "%a", BitCast<double>(bits));
  return text;
}

void Record(Outcome& outcome, std::string description) {
  if (++outcome.mismatches <= static_cast<long>(kMismatchesKept)) {
    outcome.examples.push_back(std::move(description));
  }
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
    const float frequency = static_cast<float>(ParseNumber(text));
    if (!Accepted(frequency)) return;
    const std::uint32_t slot = Bits(frequency) - lowest;
    if (seen[slot]) return;
    seen[slot] = true;
    frequencies.push_back({Bits(frequency), std::string(text)});
  });
  return frequencies;
}

}  // namespace

Outcome CheckEveryEntryText() {
  Outcome outcome;
  ForEveryEntryText([&](std::string_view text) {
    ++outcome.checked;
    const double read = ParseNumber(text);
    const std::uint32_t kept = Bits(static_cast<float>(read));
    const std::uint32_t nearestSingle = exact::ParseToSingle(text);
    const std::uint64_t nearestDouble = exact::ParseToDouble(text);
    const std::uint64_t readBits = BitCast<std::uint64_t>(read);
    if (kept == nearestSingle && readBits == nearestDouble) return;
    Record(outcome, '"' + std::string(text) + "\" is read as " + DescribeDouble(readBits) +
                        " and kept as " + Describe(kept) + "; the nearest double is " +
                        DescribeDouble(nearestDouble) + ", the nearest single " +
                        Describe(nearestSingle));
  });
  return outcome;
}

Outcome CheckEveryAcceptedFrequency(long& frequencies) {
  Outcome outcome;
  const auto accepted = DistinctAcceptedFrequencies();
  frequencies = static_cast<long>(accepted.size());
  for (const auto& f : accepted) {
    const auto lengths = worked::Fields(ComputeQuad(BitCast<float>(f.bits)));
    const auto reference = exact::Quad(f.bits);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      ++outcome.checked;
      const std::string shown = RenderFeet(lengths[i]);
      const std::string expected = exact::Feet(reference.bits[i]);
      if (Bits(lengths[i]) == reference.bits[i] && shown == expected) continue;
      Record(outcome, "typed \"" + f.text + "\", field " + std::to_string(i) + ": " +
                          Describe(Bits(lengths[i])) + " \"" + shown + "\", reference " +
                          Describe(reference.bits[i]) + " \"" + expected + '"');
    }
  }
  return outcome;
}

}  // namespace quad3::exhaustive
