/*
 * Turns scheduled tones into samples of a square wave. Append finds where each tone ends from its
 * distance to the run's origin, not by adding up rounded lengths, and run_ carries the frame
 * count, end and polarity to the next call.
 */
#include "hosts/common/square_wave.h"

#include <algorithm>

namespace quad3 {

SquareWaveStream::SquareWaveStream(unsigned sampleRate, std::int16_t amplitude)
    : sampleRate_(sampleRate), amplitude_(amplitude) {}

bool SquareWaveStream::Continues(std::chrono::nanoseconds start) const {
  return run_ && start <= run_->end;
}

std::optional<std::chrono::nanoseconds> SquareWaveStream::End() const {
  if (!run_) return std::nullopt;
  return run_->end;
}

std::int64_t SquareWaveStream::FramesSince(std::chrono::nanoseconds origin,
                                           std::chrono::nanoseconds time) const {
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  const std::int64_t ns = std::max<std::int64_t>(0, (time - origin).count());
  // Splitting off whole seconds keeps the product within 64 bits; the added half second rounds. At
  // 48000 Hz, 10,000 ns is 0.48 frames and gives 0, 20,000 ns is 0.96 and gives 1.
  return ns / kNsPerSecond * sampleRate_ +
         (ns % kNsPerSecond * sampleRate_ + kNsPerSecond / 2) / kNsPerSecond;
}

void SquareWaveStream::Append(const ScheduledTone& tone, std::vector<std::int16_t>& out) {
  if (!Continues(tone.start)) run_ = Run{.origin = tone.start, .end = tone.start};
  Run& run = *run_;
  const std::int64_t end = FramesSince(run.origin, tone.start + tone.length);
  // A tone overlapping frames already laid adds only the part beyond them, possibly nothing.
  const std::int64_t count = std::max<std::int64_t>(0, end - run.frames);
  // Each tone begins with a fresh half period of the opposite polarity, so
  // its first edge falls exactly where it is due.
  const bool startHigh = !run.high;
  const std::int64_t doubled = 2LL * tone.frequency;
  const bool audible = tone.frequency > 0 && doubled <= sampleRate_;
  out.reserve(out.size() + static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    // The quotient counts half periods: 1000 Hz at 48000 flips every 24 frames.
    const bool high = ((i * doubled / sampleRate_) % 2 == 0) == startHigh;
    out.push_back(!audible ? std::int16_t{0} : high ? amplitude_ : std::int16_t(-amplitude_));
  }
  // Silence keeps the old polarity, so the next audible tone still flips it.
  if (count > 0) run.high = audible ? out.back() > 0 : run.high;
  run.frames += count;
  run.end = std::max(run.end, tone.start + tone.length);
}

}  // namespace quad3
