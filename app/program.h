#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace quad3 {

// The whole program: introduction, the question, design passes for as long
// as the user wants another, the farewell. Ends through ExitProgram.
[[noreturn]] void MainProgram(Console& console);

// Writes `question` at (row, column) and waits for Y, y, N or n; any other key
// sounds the warning and the question keeps waiting. Answers "Y" or "N".
std::string AskYesNo(Console& console, std::string_view question, float row, float column);

// One design: the entry screen, a frequency from 1 to 500 MHz, the results screen.
void RunDesignPass(Console& console);
// How many characters the entry field for the frequency holds, and the codes
// it takes besides the space.
inline constexpr float kFrequencyFieldLength = 6;
inline constexpr float kFrequencyFieldLowestCode = '.';
inline constexpr float kFrequencyFieldHighestCode = '9';

}  // namespace quad3
