// ParseNumber on any text: no crash and no undefined behaviour, never a
// negative or NaN result, and wherever the digits taking part are few enough
// not to be cut, exactly the correctly rounded value strtod gives for them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "quad/number_text.h"

namespace quad3 {
namespace {

using fuzz::Require;

// The entry field's alphabet plus the other blanks the scan skips.
constexpr std::string_view kFieldAlphabet = " ./0123456789\t\n\r";
// More significant digits than this are cut without rounding.
constexpr int kSignificantDigits = 18;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The number the text spells, written plainly for strtod: blanks dropped, cut
// at a second '.' or any other character.
struct Spelled {
  std::string text;
  int significantDigits = 0;
};

Spelled Spell(std::string_view text) {
  Spelled spelled;
  bool point = false;
  for (char c : text) {
    if (IsBlank(c)) continue;
    if (c == '.' && !point) {
      point = true;
    } else if (!IsDigit(c)) {
      break;
    } else if (c != '0' || spelled.significantDigits > 0) {
      ++spelled.significantDigits;
    }
    spelled.text += c;
  }
  return spelled;
}

bool HasDigit(const Spelled& spelled) {
  return spelled.text.find_first_of("0123456789") != std::string::npos;
}

// strtod reads nothing from "" or "."; that is the "no digit" case, 0.
double Reference(const Spelled& spelled) {
  return HasDigit(spelled) ? std::strtod(spelled.text.c_str(), nullptr) : 0.0;
}

float ReferenceSingle(const Spelled& spelled) {
  return HasDigit(spelled) ? std::strtof(spelled.text.c_str(), nullptr) : 0.0f;
}

// An even first byte maps the rest onto the field's alphabet, so that the
// fuzzer spends half its time on texts the entry field can really produce.
std::string TextFor(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    for (char& c : text) {
      if (kFieldAlphabet.find(c) == std::string_view::npos) {
        c = kFieldAlphabet[static_cast<unsigned char>(c) % kFieldAlphabet.size()];
      }
    }
  }
  return text;
}

}  // namespace
}  // namespace quad3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quad3;
  const std::string text = TextFor(data, size);
  const double value = ParseNumber(text);
  Require(!std::isnan(value) && value >= 0, "the result is a non-negative number");

  const Spelled spelled = Spell(text);
  if (spelled.significantDigits <= kSignificantDigits) {
    Require(value == Reference(spelled), "the result is the spelled decimal, correctly rounded");
  }
  if (text.size() <= 6 && text.find_first_not_of(kFieldAlphabet) == std::string::npos) {
    // What the program keeps: rounding once more, to single, gives the same.
    Require(static_cast<float>(value) == ReferenceSingle(spelled),
            "the stored single is the decimal rounded once to single");
  }
  return 0;
}
