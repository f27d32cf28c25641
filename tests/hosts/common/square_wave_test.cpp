#include "hosts/common/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "console/tone.h"

namespace quad3 {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr unsigned kRate = 48000;

struct Laid {
  std::vector<std::int16_t> samples;
  std::vector<std::size_t> toneStarts;  // index of each tone's first frame
};

// The tones of `signal` back to back from `origin`, as the console hands them over.
Laid Lay(SquareWaveStream& waves, ToneSignal signal, nanoseconds origin) {
  Laid laid;
  nanoseconds start = origin;
  for (const ToneStep& tone : signal) {
    EXPECT_TRUE(laid.samples.empty() || waves.Continues(start));
    laid.toneStarts.push_back(laid.samples.size());
    waves.Append({tone.frequency, start, ToneLength(tone.units)}, laid.samples);
    start += ToneLength(tone.units);
  }
  return laid;
}

// Lengths of the runs of equal sign from `begin` to `end`.
std::vector<std::size_t> HalfPeriods(const std::vector<std::int16_t>& samples, std::size_t begin,
                                     std::size_t end) {
  std::vector<std::size_t> lengths;
  for (std::size_t i = begin; i < end; ++i) {
    if (i == begin || (samples[i] > 0) != (samples[i - 1] > 0)) lengths.push_back(0);
    ++lengths.back();
  }
  return lengths;
}

// Each tone starts and ends on the frame nearest its due time on the run's
// clock: 226.567660 ms is 10875.25 frames, and the three tones end at
// frames 10875, 19032 and 24469 (not 10875 + 8156 + 5438 of lengths rounded
// one by one).
TEST(SquareWaves, TonesEndOnTheFrameNearestTheirDueTime) {
  for (const nanoseconds origin : {nanoseconds{0}, nanoseconds{1'234'567'891'011}}) {
    SquareWaveStream waves(kRate, 1000);
    const Laid chirp = Lay(waves, kBadKeyChirp, origin);
    const std::vector<std::size_t> starts = {0, 10875, 19032};
    EXPECT_EQ(chirp.toneStarts, starts);
    EXPECT_EQ(chirp.samples.size(), 24469u);
    ASSERT_TRUE(waves.End().has_value());
    EXPECT_EQ(*waves.End() - origin, ToneLength(4) + ToneLength(3) + ToneLength(2));
  }
}

// No silent frame anywhere, every half period whole (48000 / 2f frames), and
// each tone starting with a fresh one of the opposite polarity, so its first
// edge falls where it is due.
TEST(SquareWaves, ChainedTonesFollowWithoutAGap) {
  SquareWaveStream waves(kRate, 1000);
  const Laid chirp = Lay(waves, kBadKeyChirp, milliseconds(5));
  EXPECT_EQ(std::count(chirp.samples.begin(), chirp.samples.end(), 0), 0);
  const std::size_t wantHalf[] = {120, 60, 40};
  for (std::size_t t = 0; t < 3; ++t) {
    const std::size_t begin = chirp.toneStarts[t];
    const std::size_t end = t + 1 < 3 ? chirp.toneStarts[t + 1] : chirp.samples.size();
    const std::vector<std::size_t> halves = HalfPeriods(chirp.samples, begin, end);
    // All but the last, which the tone's end may cut short.
    for (std::size_t h = 0; h + 1 < halves.size(); ++h) {
      EXPECT_EQ(halves[h], wantHalf[t]) << "tone " << t << " half period " << h;
    }
    if (begin > 0) {
      EXPECT_NE(chirp.samples[begin] > 0, chirp.samples[begin - 1] > 0) << "tone " << t;
    }
  }
}

// A long chain never drifts: a hundred warnings end exactly where the clock says.
TEST(SquareWaves, ALongChainNeverDrifts) {
  SquareWaveStream waves(kRate, 1000);
  std::vector<std::int16_t> samples;
  nanoseconds start{0};
  for (int i = 0; i < 100; ++i) {
    for (const ToneStep& tone : kNotYesOrNo) {
      ASSERT_TRUE(samples.empty() || waves.Continues(start));
      waves.Append({tone.frequency, start, ToneLength(tone.units)}, samples);
      start += ToneLength(tone.units);
    }
  }
  EXPECT_EQ(samples.size(), static_cast<std::size_t>(waves.FramesSince(nanoseconds{0}, start)));
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 0);
}

// A tone due after the run has ended begins a run of its own, on a clock of
// its own, once the caller has played the old one out.
TEST(SquareWaves, ALaterToneStartsANewRun) {
  SquareWaveStream waves(kRate, 1000);
  std::vector<std::int16_t> first;
  waves.Append({400, milliseconds(0), ToneLength(3)}, first);
  EXPECT_TRUE(waves.Continues(ToneLength(3)));
  EXPECT_FALSE(waves.Continues(ToneLength(3) + nanoseconds{1}));
  std::vector<std::int16_t> second;
  waves.Append({400, milliseconds(1000), ToneLength(3)}, second);
  EXPECT_EQ(second, first);
  EXPECT_EQ(*waves.End(), milliseconds(1000) + ToneLength(3));
  waves.Reset();
  EXPECT_FALSE(waves.End().has_value());
  EXPECT_FALSE(waves.Continues(milliseconds(0)));
}

}  // namespace
}  // namespace quad3
