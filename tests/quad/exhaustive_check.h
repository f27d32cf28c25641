#pragma once
// Every text the entry field can hold, through the library and through the
// exact reference, compared single for single and text for text. Shared by
// the unit test and by the standalone check that runs on each target's own
// runtime (Windows under Wine, WebAssembly under node).

#include <cstdint>
#include <string>
#include <vector>

namespace quad3::exhaustive {

inline constexpr long kEntryTexts = 5'229'043;  // 13^0 + 13^1 + ... + 13^6
inline constexpr std::size_t kMismatchesKept = 20;

struct Outcome {
  long checked = 0;  // texts read, or lengths compared
  long mismatches = 0;
  // The first kMismatchesKept mismatches, described for a person.
  std::vector<std::string> examples;
  bool Passed() const { return mismatches == 0; }
};

// Each text is read as its decimal value rounded once, to double and to single.
Outcome CheckEveryEntryText();

// Each distinct accepted frequency gives the reference's nine lengths and texts.
// `frequencies` receives how many distinct singles were accepted.
Outcome CheckEveryAcceptedFrequency(long& frequencies);

// Each entry text that is a plain decimal (digits and at most one '.') is
// read by the command line as the field reads it, and each accepted one's
// cut sheet shows the screen's feet and the exact metres of the nine lengths.
// `texts` receives how many plain decimals were read; `checked` counts lengths.
Outcome CheckEveryCutSheet(long& texts);

}  // namespace quad3::exhaustive
