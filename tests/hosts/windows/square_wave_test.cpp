// The tone samples the Windows host queues: pitch, lengths and joins.
#include "hosts/windows/square_wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/tone.h"

namespace quad3::windows {
namespace {

using std::chrono::milliseconds;
using Samples = std::vector<std::int16_t>;

constexpr std::size_t kLeadInSamples = 1920;  // 40 ms at 48 kHz

// Lengths of the runs of equal samples, in order.
std::vector<std::size_t> Runs(const Samples& samples) {
  std::vector<std::size_t> runs;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (i == 0 || samples[i] != samples[i - 1]) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

Samples Without(const Samples& samples, std::size_t leading) {
  return Samples(samples.begin() + static_cast<std::ptrdiff_t>(leading), samples.end());
}

bool AllAre(const Samples& samples, std::int16_t value) {
  return std::all_of(samples.begin(), samples.end(), [&](std::int16_t s) { return s == value; });
}

TEST(SquareWave, EachFrequencyHasItsHalfPeriodsAndFullAmplitude) {
  // The program's tones divide the rate evenly; 37 Hz, the lowest, does not.
  for (int frequency : {200, 300, 400, 500, 600, 37}) {
    SquareWaveStream stream;
    const Samples tone =
        Without(stream.Next({frequency, milliseconds(500), milliseconds(1000)}), kLeadInSamples);
    ASSERT_EQ(tone.size(), 48000u) << frequency;
    EXPECT_EQ(tone.front(), kAmplitude) << frequency;
    EXPECT_TRUE(std::all_of(tone.begin(), tone.end(), [](std::int16_t s) {
      return s == kAmplitude || s == -kAmplitude;
    })) << frequency;
    const std::vector<std::size_t> runs = Runs(tone);
    // 2f half periods in one second, the last one complete.
    EXPECT_EQ(runs.size(), static_cast<std::size_t>(2 * frequency)) << frequency;
    const double halfPeriod = 48000.0 / (2 * frequency);
    for (std::size_t run : runs) {
      EXPECT_GE(run, static_cast<std::size_t>(halfPeriod)) << frequency;
      EXPECT_LE(run, static_cast<std::size_t>(halfPeriod) + 1) << frequency;
    }
  }
}

TEST(SquareWave, AFreshStreamLeadsInWithSilenceThenLastsExactlyTheToneLength) {
  struct Case {
    double units;
    std::size_t samples;  // the tone's length at 48 kHz, rounded to nearest
  };
  for (const Case c : {Case{4, 10875}, Case{3, 8156}, Case{2, 5438}}) {
    SquareWaveStream stream;
    const Samples out = stream.Next({600, milliseconds(2000), ToneLength(c.units)});
    ASSERT_EQ(out.size(), kLeadInSamples + c.samples) << c.units;
    EXPECT_TRUE(AllAre(Samples(out.begin(), out.begin() + kLeadInSamples), 0)) << c.units;
    EXPECT_EQ(out[kLeadInSamples], kAmplitude) << c.units;
  }
}

// The wrong-key chirp: each tone is due when the one before ends.
TEST(SquareWave, ChainedTonesFollowWithoutGapOrDrift) {
  SquareWaveStream stream;
  Duration start = milliseconds(3000);
  Samples chirp;
  std::vector<std::size_t> joins;
  for (const auto& [frequency, units] : {std::pair{200, 4.0}, {400, 3.0}, {600, 2.0}}) {
    const Samples part = stream.Next({frequency, start, ToneLength(units)});
    if (!chirp.empty()) {
      EXPECT_NE(part.front(), 0) << frequency << " Hz starts at once";
      EXPECT_EQ(part.front(), -chirp.back()) << frequency << " Hz starts with a fresh half period";
    }
    joins.push_back(chirp.size());
    chirp.insert(chirp.end(), part.begin(), part.end());
    start += ToneLength(units);
  }
  // 509.777235 ms in all, rounded once: the three lengths rounded one by one
  // could drift apart from it.
  ASSERT_EQ(chirp.size(), kLeadInSamples + 24469);
  EXPECT_TRUE(AllAre(Samples(chirp.begin(), chirp.begin() + kLeadInSamples), 0));
  EXPECT_TRUE(std::none_of(chirp.begin() + kLeadInSamples, chirp.end(),
                           [](std::int16_t s) { return s == 0; }));
  EXPECT_EQ(joins, (std::vector<std::size_t>{0, kLeadInSamples + 10875, kLeadInSamples + 19032}));
}

TEST(SquareWave, APauseIsSilenceAndALateToneOrARestartLeadsInAfresh) {
  SquareWaveStream stream;
  const Duration length = ToneLength(2);
  stream.Next({500, milliseconds(1000), length});
  // 10 ms later than the previous tone's end: the stream goes on, silent
  // meanwhile. Both ends are rounded from the stream's start, so this tone
  // has 5437 samples where a fresh one has 5438.
  const Samples paused = stream.Next({500, milliseconds(1010) + length, length});
  ASSERT_EQ(paused.size(), 480u + 5437u);
  EXPECT_TRUE(AllAre(Samples(paused.begin(), paused.begin() + 480), 0));
  EXPECT_NE(paused[480], 0);
  // A second later the device has long run dry.
  const Samples late = stream.Next({500, milliseconds(3000), length});
  EXPECT_EQ(late.size(), kLeadInSamples + 5438u);
  stream.Restart();
  const Samples restarted = stream.Next({500, milliseconds(3000) + length, length});
  EXPECT_EQ(restarted.size(), kLeadInSamples + 5438u);
}

}  // namespace
}  // namespace quad3::windows
