/*
 * Runs every text the entry field can hold through the library and compares the outcome with the
 * integer reference. ForEveryEntryText generates the texts and hands each to a visitor, which
 * either checks the reading itself or picks out the accepted frequencies. A table with one flag
 * per single from 1 to 500 makes sure that each frequency has its lengths or cut sheet checked
 * once, however many texts spell it. Comparisons of numbers are made on bit patterns, and Record
 * collects the differences in an Outcome.
 */
#include "tests/quad/exhaustive_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "quad/cut_sheet.h"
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
  // Copying the bytes reads the bits without breaking the aliasing rules, which a pointer cast
  // would do.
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
  // Every mismatch is counted, but only the first ones are described, so a widespread failure does
  // not fill memory with strings.
  if (++outcome.mismatches <= static_cast<long>(kMismatchesKept)) {
    outcome.examples.push_back(std::move(description));
  }
}

template <class Visit>
void ForEveryEntryText(Visit visit) {
  // One buffer serves all texts, so the view given to visit holds good only during that call, and
  // a visitor that keeps the text must copy it. Shorter texts come first, and the empty text is
  // visited once.
  std::string text;
  for (std::size_t length = 0; length <= kLongestText; ++length) {
    std::array<std::size_t, kLongestText> digit{};
    text.assign(length, kAlphabet[0]);
    while (true) {
      visit(std::string_view(text));
      // Odometer with the first character turning fastest; done once every
      // position has wrapped.
      std::size_t position = 0;
      // Works like adding one with carry: a position that wraps goes back to the space and the
      // next one advances. With length 2, the text of two spaces is followed by ". ", and after "9
      // " comes " .".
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
  // The bits of positive singles rise with their values, so the distance from the bits of 1.0
  // serves as an index. The table needs one more slot than the difference, because 500 itself is
  // accepted.
  const std::uint32_t lowest = Bits(1.0f);
  std::vector<bool> seen(Bits(500.0f) - lowest + 1);
  std::vector<Frequency> frequencies;
  ForEveryEntryText([&](std::string_view text) {
    const float frequency = static_cast<float>(ParseNumber(text));
    // This must come before the subtraction below: a value under 1 would wrap round to a huge
    // slot.
    if (!Accepted(frequency)) return;
    const std::uint32_t slot = Bits(frequency) - lowest;
    if (seen[slot]) return;
    seen[slot] = true;
    frequencies.push_back({Bits(frequency), std::string(text)});
  });
  return frequencies;
}

bool IsPlainDecimal(std::string_view text) {
  // Excluding the space and the slash is enough only because the texts come from kAlphabet, where
  // the rest is digits and points. The last condition drops the empty text and a lone point.
  return text.find_first_of(" /") == std::string_view::npos &&
         std::count(text.begin(), text.end(), '.') <= 1 &&
         text.find_first_of("0123456789") != std::string_view::npos;
}

// The number of the screen's "###.# feet" or "%1055.3 feet".
std::string ScreenFeetNumber(std::uint32_t bits) {
  std::string text = exact::Feet(bits);
  text.erase(text.find(" feet"));
  // Removes the padding or the percent sign in front, so " 74.3" and "%1055.3" become "74.3" and
  // "1055.3".
  text.erase(0, text.find_first_not_of(" %"));
  return text;
}

// Where each element's wire, quarter and hole stand among the nine lengths.
constexpr std::array<std::string_view, 3> kElements = {"reflector", "driven", "director"};
constexpr std::array<std::size_t, 3> kFirstLength = {3, 0, 6};

void CheckCutSheet(Outcome& outcome, std::string_view text, std::uint32_t bits) {
  const CutSheet sheet = MakeCutSheet(BitCast<float>(bits));
  const auto reference = exact::Quad(bits);
  const std::string typed = "typed \"" + std::string(text) + "\": ";
  // The heading must read back to the very single the sheet was made from. A failure here is
  // recorded as a mismatch but not counted in checked, which stays at nine per sheet.
  if (exact::ParseToSingle(sheet.frequency) != bits) {
    Record(outcome, typed + "the heading's " + sheet.frequency + " is another single");
  }
  for (std::size_t e = 0; e < kElements.size(); ++e) {
    const CutElement& element = sheet.elements[e];
    const CutLength* lengths[] = {&element.wire, &element.quarter, &element.hole};
    for (std::size_t j = 0; j < 3; ++j) {
      ++outcome.checked;
      const std::uint32_t expected = reference.bits[kFirstLength[e] + j];
      const std::string feet = ScreenFeetNumber(expected);
      const std::string metres = exact::Metres(expected);
      // The name is compared along with the texts, so elements in the wrong order are caught even
      // where their lengths would print alike.
      if (element.name == kElements[e] && lengths[j]->feet == feet &&
          lengths[j]->metres == metres) {
        continue;
      }
      Record(outcome, typed + std::string(element.name) + " length " + std::to_string(j) + ": " +
                          lengths[j]->feet + " ft " + lengths[j]->metres + " m, reference " +
                          std::string(kElements[e]) + ' ' + feet + " ft " + metres + " m");
    }
  }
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
    // The double must be the nearest one, and narrowing it must give the same single as rounding
    // the decimal directly. The second condition shows that rounding twice does no harm for these
    // texts.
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
    // Fields and Quad list the lengths in the same order, which lets one index serve both. Bits
    // and text are compared separately, since different singles can print the same tenth.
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

Outcome CheckEveryCutSheet(long& texts) {
  Outcome outcome;
  texts = 0;
  const std::uint32_t lowest = Bits(1.0f);
  std::vector<bool> seen(Bits(500.0f) - lowest + 1);
  ForEveryEntryText([&](std::string_view text) {
    if (!IsPlainDecimal(text)) return;
    ++texts;
    const std::uint32_t screen = exact::ParseToSingle(text);
    const std::optional<float> read = ParsePlainDecimal(text);
    // A missing value must be ruled out before it is dereferenced. After this test the two
    // readings have the same bits, so screen can stand for both below.
    if (!read || Bits(*read) != screen) {
      Record(outcome, '"' + std::string(text) + "\" is read as " +
                          (read ? Describe(Bits(*read)) : "no number") +
                          ", the field's single is " + Describe(screen));
      return;
    }
    // The range test has to come first, because it keeps the index inside the table. Texts outside
    // the range still count in texts.
    if (!Accepted(*read) || seen[screen - lowest]) return;
    seen[screen - lowest] = true;
    CheckCutSheet(outcome, text, screen);
  });
  return outcome;
}

}  // namespace quad3::exhaustive
