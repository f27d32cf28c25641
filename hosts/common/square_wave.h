#pragma once
// Back-to-back tones as one stream of 16-bit mono samples, for hosts that
// play tones through a sound device. A run of tones is laid on the clock: its
// frame n is due at the run's start plus n / rate, so every tone begins and
// ends on the frame nearest its due time, the tones of a chirp follow without
// a gap, and a long run never drifts.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/tone.h"

namespace quad3 {

// What every host that plays tones through a sound device plays them at:
// 48 kHz, about -12 dBFS (32768 x 10^(-12/20)); a square wave's RMS is its peak.
inline constexpr unsigned kToneSampleRate = 48000;
inline constexpr std::int16_t kToneAmplitude = 8231;

class SquareWaveStream {
 public:
  SquareWaveStream(unsigned sampleRate, std::int16_t amplitude);

  // Whether a tone due at `start` continues the current run: it is due where
  // the run's last tone ends (or earlier). A later tone starts a new run,
  // which the caller plays once the old one has been played out.
  bool Continues(std::chrono::nanoseconds start) const;
  // Appends the samples of `tone` to `out`, continuing the run or starting a
  // new one. A frequency the rate cannot carry gives silence of its length.
  void Append(const ScheduledTone& tone, std::vector<std::int16_t>& out);
  // When the run's last tone is due to end; none before the first tone.
  std::optional<std::chrono::nanoseconds> End() const;
  // The stream was stopped: the next tone starts a new run.
  void Reset() { run_.reset(); }

  // Frames from `origin` to `time`, rounded to nearest.
  std::int64_t FramesSince(std::chrono::nanoseconds origin, std::chrono::nanoseconds time) const;

 private:
  struct Run {
    std::chrono::nanoseconds origin;  // when frame 0 is due
    std::chrono::nanoseconds end;     // when the last tone is due to end
    std::int64_t frames = 0;          // frames laid so far
    bool high = false;                // the last frame's polarity
  };

  unsigned sampleRate_;
  std::int16_t amplitude_;
  std::optional<Run> run_;
};

}  // namespace quad3
