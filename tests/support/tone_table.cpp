// The program's signals as JSON, for the tests that are not C++ (the browser
// page's and Wine's), so that they check the tones the code sounds rather
// than a copy: each signal by its name in console/tone.h, each of its tones
// with its frequency in Hz, its units and its exact length in nanoseconds.
#include <cstdio>

#include "console/tone.h"

namespace {

struct NamedSignal {
  const char* name;
  quad3::ToneSignal tones;
};

constexpr NamedSignal kSignals[] = {
    {"kNothingToRubOut", quad3::kNothingToRubOut},
    {"kFieldFull", quad3::kFieldFull},
    {"kBadKeyChirp", quad3::kBadKeyChirp},
    {"kNotYesOrNo", quad3::kNotYesOrNo},
};

}  // namespace

int main() {
  std::printf("{");
  const char* signalSeparator = "\n";
  for (const auto& [name, tones] : kSignals) {
    std::printf("%s  \"%s\": [", signalSeparator, name);
    const char* toneSeparator = "";
    for (const quad3::ToneStep& tone : tones) {
      std::printf("%s{\"frequency\": %d, \"units\": %d, \"nanoseconds\": %lld}", toneSeparator,
                  tone.frequency, tone.units,
                  static_cast<long long>(quad3::ToneLength(tone.units).count()));
      toneSeparator = ", ";
    }
    std::printf("]");
    signalSeparator = ",\n";
  }
  std::printf("\n}\n");
  return std::fflush(stdout) == 0 ? 0 : 1;
}
