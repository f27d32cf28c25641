#pragma once
// Tone lengths as the PC timer produces them. The duration is multiplied by
// 22 and rounded to r; the tone then lasts r + floor(r/2) steps of 2048
// cycles of the timer's 1193180 Hz clock, 1.716 ms each. A unit is therefore
// 33 steps, about 56.6 ms (4 units: 132 steps, 226.6 ms); an odd r gives half
// a step less than 1.5 r, since floor drops it.

#include <chrono>
#include <cstdint>
#include <span>

#include "console/rounding.h"

namespace quad3 {

// One tone of a signal: frequency in Hz, length in the units Console::Tone takes.
struct ToneStep {
  int frequency = 0;
  int units = 0;
  bool operator==(const ToneStep&) const = default;
};
using ToneSignal = std::span<const ToneStep>;

// A tone as the console hands it to a host: a square wave of `frequency` Hz
// due at `start` on the host's clock, lasting `length`.
struct ScheduledTone {
  int frequency = 0;
  std::chrono::nanoseconds start{0};
  std::chrono::nanoseconds length{0};
  bool operator==(const ScheduledTone&) const = default;
};

// The program's signals, each tone in the order heard. The entry field's:
// Backspace with nothing typed, any other key once the field is full, and a
// key outside the accepted set (a rising chirp).
inline constexpr ToneStep kNothingToRubOut[] = {{400, 3}};
inline constexpr ToneStep kFieldFull[] = {{600, 4}};
inline constexpr ToneStep kBadKeyChirp[] = {{200, 4}, {400, 3}, {600, 2}};
// The yes/no question's, for any key but Y or N.
inline constexpr ToneStep kNotYesOrNo[] = {{300, 3}, {500, 2}};

// Exact length of a tone of `units`, rounded to the nanosecond.
inline std::chrono::nanoseconds ToneLength(double units) {
  // Whole units are what the program passes; the value is rounded to nearest
  // with ties to even like every other whole number taken from a single.
  const std::int64_t r = RoundHalfEven(22.0 * units);
  if (r <= 0) return std::chrono::nanoseconds{0};
  const std::int64_t ticks = r + r / 2;
  constexpr std::int64_t kNumerator = 2048LL * 1'000'000'000LL;
  constexpr std::int64_t kTimerHz = 1193180;
  return std::chrono::nanoseconds{(ticks * kNumerator + kTimerHz / 2) / kTimerHz};
}

}  // namespace quad3
