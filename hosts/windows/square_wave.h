#pragma once
// The samples of the console's tones for a sound device that plays queued
// buffers back to back (waveOut). Pure, so that pitch, lengths and the joins
// between tones are tested on every platform; the sound worker only queues
// what this gives.

#include <cstdint>
#include <optional>
#include <vector>

#include "console/host.h"

namespace quad3::windows {

inline constexpr std::uint32_t kSampleRate = 48000;
// About -12 dBFS (32768 x 10^(-12/20)); a square wave's RMS is its peak.
inline constexpr std::int16_t kAmplitude = 8231;
// How far the device runs behind the program's clock. The next tone of a
// chirp is handed over just when the previous one is due to end; without
// this lead the device would run dry whenever a thread woke a little late.
inline constexpr Duration kLeadIn = std::chrono::milliseconds(40);

struct ToneRequest {
  int frequency = 0;
  Duration start{0};  // host time the tone is due
  Duration length{0};
};

// One stream of back-to-back tones. Every tone's first and last sample are
// placed by the program's times measured from the stream's start, so a long
// chirp never drifts and tones that follow each other leave no gap.
class SquareWaveStream {
 public:
  // Mono 16-bit samples to queue for `tone`: silence up to where it is due
  // (the lead-in of a fresh stream, or a short pause the program made), then
  // the wave until it is due to end. A tone due well after the previous one
  // ended starts a fresh stream.
  std::vector<std::int16_t> Next(const ToneRequest& tone);

  // The device was stopped: the next tone starts a fresh stream.
  void Restart() { run_.reset(); }

 private:
  struct Run {
    Duration origin;  // host time of the stream's sample 0
    Duration end;     // when its last tone is due to end
    std::int64_t samples = 0;
    bool high = false;  // the last sample's polarity
  };
  std::optional<Run> run_;
};

}  // namespace quad3::windows
