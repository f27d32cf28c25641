#include "hosts/windows/square_wave.h"

#include <algorithm>

namespace quad3::windows {
namespace {

// A tone due within this of the previous tone's end continues its stream;
// later than that the device has (nearly) run dry and a new stream begins.
constexpr Duration kJoinGap = kLeadIn / 2;

// Samples from `origin` to `time`, rounded to nearest.
std::int64_t SamplesSince(Duration origin, Duration time) {
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  const std::int64_t ns = std::max<std::int64_t>(0, (time - origin).count());
  return ns / kNsPerSecond * kSampleRate +
         (ns % kNsPerSecond * kSampleRate + kNsPerSecond / 2) / kNsPerSecond;
}

}  // namespace

std::vector<std::int16_t> SquareWaveStream::Next(const ToneRequest& tone) {
  if (!run_ || tone.start - run_->end > kJoinGap) {
    const Duration origin = tone.start - kLeadIn;
    run_ = Run{.origin = origin, .end = origin};
  }
  Run& run = *run_;
  const std::int64_t begin = std::max(run.samples, SamplesSince(run.origin, tone.start));
  const std::int64_t end = std::max(begin, SamplesSince(run.origin, tone.start + tone.length));
  std::vector<std::int16_t> out(static_cast<std::size_t>(end - run.samples), 0);
  // Half period k of the tone covers the samples i with
  // floor(i * 2f / rate) == k, so the pitch is exact on average. Each tone
  // begins with a half period of the opposite polarity to the last sample,
  // so its first edge falls exactly where it is due.
  const std::int64_t doubled = 2LL * tone.frequency;
  const bool audible = tone.frequency > 0 && doubled <= kSampleRate;
  const bool startHigh = !run.high;
  const auto wave = out.begin() + (begin - run.samples);
  for (std::int64_t i = 0; i < end - begin; ++i) {
    const bool high = ((i * doubled / kSampleRate) % 2 == 0) == startHigh;
    wave[i] = !audible ? std::int16_t{0} : high ? kAmplitude : std::int16_t{-kAmplitude};
  }
  run.samples = end;
  if (end > begin) run.high = out.back() > 0;
  run.end = std::max(run.end, tone.start + tone.length);
  return out;
}

}  // namespace quad3::windows
