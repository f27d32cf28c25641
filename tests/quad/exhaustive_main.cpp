// The exhaustive check as a plain program, for targets without GoogleTest:
// the Windows build runs it under Wine, the browser build under node. It
// prints one verdict line, which the tests that run it look for.

#include <chrono>
#include <cstdio>

#include "tests/quad/exhaustive_check.h"

namespace {

void Report(const char* what, const quad3::exhaustive::Outcome& outcome) {
  std::printf("%s: %ld checked, %ld mismatches\n", what, outcome.checked, outcome.mismatches);
  for (const auto& example : outcome.examples) std::printf("  %s\n", example.c_str());
}

}  // namespace

int main() {
  using namespace quad3::exhaustive;
  const auto start = std::chrono::steady_clock::now();
  const Outcome texts = CheckEveryEntryText();
  Report("entry texts", texts);
  long frequencies = 0;
  const Outcome lengths = CheckEveryAcceptedFrequency(frequencies);
  Report("lengths and texts", lengths);
  long plainTexts = 0;
  const Outcome sheets = CheckEveryCutSheet(plainTexts);
  Report("cut sheets", sheets);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const bool passed = texts.Passed() && lengths.Passed() && sheets.Passed() &&
                      texts.checked == kEntryTexts && sheets.checked == lengths.checked;
  std::printf(
      "exhaustive check %s: %ld entry texts, %ld accepted frequencies, %ld lengths, "
      "%ld plain decimals in cut sheets, %.2f s\n",
      passed ? "PASSED" : "FAILED", texts.checked, frequencies, lengths.checked, plainTexts,
      elapsed.count());
  return passed ? 0 : 1;
}
