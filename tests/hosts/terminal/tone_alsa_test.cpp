#include "hosts/terminal/tone_alsa.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "hosts/common/square_wave.h"
#include "hosts/terminal/tone_chooser.h"
#include "tests/hosts/terminal/tone_fakes.h"
#include "tests/support/alsa_config.h"
#include "tests/support/temp_dir.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::Chirp;
using testing::RecordingBell;
using testing::TempDir;
using testing::Warning;

constexpr double kSampleRate = kToneSampleRate;

// Points ALSA at a configuration of the test's own for the test's duration.
class AlsaConfig {
 public:
  AlsaConfig(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    if (const char* old = std::getenv("ALSA_CONFIG_PATH")) saved_ = old;
    setenv("ALSA_CONFIG_PATH", file.c_str(), 1);
  }
  ~AlsaConfig() {
    if (saved_) {
      setenv("ALSA_CONFIG_PATH", saved_->c_str(), 1);
    } else {
      unsetenv("ALSA_CONFIG_PATH");
    }
  }

 private:
  std::optional<std::string> saved_;
};

// Sends standard error to a file for the test's duration.
class CapturedStderr {
 public:
  explicit CapturedStderr(const fs::path& file) : file_(file), saved_(dup(STDERR_FILENO)) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CapturedStderr() { Restore(); }
  std::string Restore() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    std::ifstream in(file_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  fs::path file_;
  int saved_;
};

// A host on the real clock, so the console really waits between tones while
// the sound device's worker plays them.
class RealClockHost final : public Host {
 public:
  explicit RealClockHost(ToneOutput& output) : output_(output) {}
  bool InputIsKeyboard() const override { return true; }
  void Clear() override {}
  void Show(const Screen&) override {}
  ReadStatus ReadKey(KeyText&, Duration) override { return ReadStatus::kEndOfInput; }
  // The steady clock's own time, as the terminal host's.
  Duration Now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
  void WaitUntil(Duration time) override {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(time));
  }
  void StartTone(const ScheduledTone& tone) override {
    output_.Start(tone);
    lastEnd_ = tone.start + tone.length;
  }
  void SilenceTone() override { output_.Silence(); }
  void Record(const Screen&) override {}
  int Finish(const Screen&) override { return 0; }
  Duration lastEnd() const { return lastEnd_; }

 private:
  ToneOutput& output_;
  Duration lastEnd_{0};
};

struct MeasuredTone {
  double frequency;  // Hz, from the half periods inside the tone
  double beginMs;    // from the first sound in the recording
};

struct Recording {
  std::vector<MeasuredTone> tones;
  double totalMs = 0;
  std::size_t silentFramesInside = 0;
};

// Runs of equal sign: the square wave's half periods.
struct HalfPeriod {
  std::size_t begin;
  std::size_t length;
};

// Splits the recorded wave into the expected tones. A tone begins with the
// first of three half periods that all have the next tone's length; its
// frequency comes from counting the half periods between its first and last
// edge, which a truncated half period at either end cannot skew.
Recording Measure(const std::vector<std::int16_t>& samples, const std::vector<int>& frequencies) {
  Recording result;
  const auto first = std::find_if(samples.begin(), samples.end(), [](auto s) { return s != 0; });
  const auto last = std::find_if(samples.rbegin(), samples.rend(), [](auto s) { return s != 0; });
  if (first == samples.end()) return result;
  const std::vector<std::int16_t> sound(first, last.base());
  result.totalMs = 1000.0 * static_cast<double>(sound.size()) / kSampleRate;
  result.silentFramesInside = static_cast<std::size_t>(std::count(sound.begin(), sound.end(), 0));

  std::vector<HalfPeriod> halves;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    if (i == 0 || (sound[i] > 0) != (sound[i - 1] > 0)) halves.push_back({i, 0});
    ++halves.back().length;
  }
  const auto fits = [&](std::size_t h, int frequency) {
    const double want = kSampleRate / (2.0 * frequency);
    return h < halves.size() && std::abs(static_cast<double>(halves[h].length) - want) <= 2.0;
  };
  std::vector<std::size_t> toneStart = {0};  // index into halves
  for (std::size_t k = 1; k < frequencies.size(); ++k) {
    std::size_t h = toneStart.back() + 3;
    while (h < halves.size() && !(fits(h, frequencies[k]) && fits(h + 1, frequencies[k]) &&
                                  fits(h + 2, frequencies[k]))) {
      ++h;
    }
    toneStart.push_back(h);
  }
  toneStart.push_back(halves.size());
  for (std::size_t k = 0; k < frequencies.size(); ++k) {
    const std::size_t from = toneStart[k];
    const std::size_t to = std::min(toneStart[k + 1], halves.size());
    MeasuredTone tone{0, 0};
    if (from < halves.size()) tone.beginMs = 1000.0 * halves[from].begin / kSampleRate;
    // Edges strictly inside the tone: the starts of its second to last half periods.
    if (to > from + 2) {
      const double span = static_cast<double>(halves[to - 1].begin - halves[from + 1].begin);
      tone.frequency = static_cast<double>(to - from - 2) * kSampleRate / (2.0 * span);
    }
    result.tones.push_back(tone);
  }
  return result;
}

class RecordedTones : public ::testing::Test {
 protected:
  std::vector<std::int16_t> Record(void (*play)(Console&)) {
    const fs::path raw = dir_.path() / "tones.raw";
    const AlsaConfig config(dir_.path() / "asound.conf", testing::RecordingAlsaConfig(raw));
    {
      const auto device = OpenSoundDevice();
      if (device == nullptr) {
        ADD_FAILURE() << "ALSA (libasound2) could not open the file plugin; run scripts/setup.sh";
        return {};
      }
      RealClockHost host(*device);
      Console console(host);
      play(console);
      // Teardown drops whatever the worker has not handed to the device yet.
      // The stream runs a lead-in behind the program's clock, and under
      // sanitizers or a loaded machine the worker may wake late: a second
      // more lets the last tone reach the recording whatever the load.
      host.WaitUntil(host.lastEnd() + 1s);
    }
    return testing::ReadRecording(raw);
  }

  static void ExpectTone(const MeasuredTone& tone, int frequency, double beginMs,
                         double toleranceMs) {
    EXPECT_NEAR(tone.frequency, frequency, 0.005 * frequency) << frequency << " Hz";
    EXPECT_NEAR(tone.beginMs, beginMs, toleranceMs) << frequency << " Hz";
    std::cout << "[ measured ] " << frequency << " Hz tone: " << tone.frequency << " Hz from "
              << tone.beginMs << " ms\n";
  }

  // Half a period of a tone, in milliseconds.
  static double HalfPeriodMs(int frequency) { return 500.0 / frequency; }

  TempDir dir_;
};

TEST_F(RecordedTones, ChirpRisesWithoutGapsAndKeepsItsLength) {
  const Recording r = Measure(Record(Chirp), {200, 400, 600});
  ASSERT_EQ(r.tones.size(), 3u);
  ExpectTone(r.tones[0], 200, 0.0, HalfPeriodMs(200));
  ExpectTone(r.tones[1], 400, 226.6, HalfPeriodMs(400));
  ExpectTone(r.tones[2], 600, 396.5, HalfPeriodMs(600));
  EXPECT_NEAR(r.totalMs, 509.8, HalfPeriodMs(600));
  EXPECT_EQ(r.silentFramesInside, 0u);
  std::cout << "[ measured ] chirp total " << r.totalMs << " ms\n";
}

// Every tone is queued whole the moment it is handed over, so the device
// needs no silence in front: the recording is the chirp's frames exactly,
// from its first frame to its last, without a gap or a frame too many.
TEST_F(RecordedTones, ChirpIsRecordedFrameForFrameWithNoSilenceInFront) {
  const std::vector<std::int16_t> recorded = Record(Chirp);
  SquareWaveStream waves(kToneSampleRate, 1);
  std::vector<std::int16_t> want;
  Duration start{0};
  for (const ToneStep& tone : kBadKeyChirp) {
    waves.Append({tone.frequency, start, ToneLength(tone.units)}, want);
    start += ToneLength(tone.units);
  }
  ASSERT_EQ(recorded.size(), want.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < want.size(); ++i) differing += (recorded[i] > 0) != (want[i] > 0);
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), 0), 0);
}

TEST_F(RecordedTones, WarningFallsIntoPlace) {
  const Recording r = Measure(Record(Warning), {300, 500});
  ASSERT_EQ(r.tones.size(), 2u);
  ExpectTone(r.tones[0], 300, 0.0, HalfPeriodMs(300));
  ExpectTone(r.tones[1], 500, 169.9, HalfPeriodMs(500));
  EXPECT_NEAR(r.totalMs, 283.2, HalfPeriodMs(500));
  EXPECT_EQ(r.silentFramesInside, 0u);
  std::cout << "[ measured ] warning total " << r.totalMs << " ms\n";
}

// ---------------------------------------------------------------------------
// No sound device at all

struct MissingDevice {
  const char* name;
  const char* alsaConfig;
  const char* library;
};

// Wakes the output as the host would until the bell has rung for a device
// that failed in the background; false if it has not after a while.
bool BellTakesOver(ToneOutput& output, const RecordingBell& bell) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (bell.rings.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(2ms);
    output.Update(std::chrono::steady_clock::now().time_since_epoch());
  }
  return !bell.rings.empty();
}

bool AlsaLoaded() {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

// Guards against ALSA's messages reaching the screen and against a failing
// open holding up the program: the tone returns at once, the bell rings for
// it as soon as the device has failed, and the library is unloaded again.
TEST(NoSoundDevice, ToneReturnsAtOnceTheBellTakesOverAndStandardErrorStaysClean) {
  const std::vector<MissingDevice> cases = {
      {"configuration without a default device", "", "libasound.so.2"},
      {"default device on a card that is not there", "pcm.!default { type hw card 7 }\n",
       "libasound.so.2"},
      {"library not installed", "", "libasound-not-installed.so.2"},
  };
  for (const MissingDevice& c : cases) {
    TempDir dir;
    const AlsaConfig config(dir.path() / "asound.conf", c.alsaConfig);
    CapturedStderr errors(dir.path() / "stderr.txt");
    RecordingBell bell;
    const SoundDeviceOptions options{.library = c.library};
    const auto output =
        ChooseToneOutput({.outputIsTerminal = [] { return true; },
                          .remoteSession = [] { return false; },
                          .openConsoleBeeper = [] { return nullptr; },
                          .openSoundDevice = [&] { return OpenSoundDevice(options); }},
                         bell);
    const auto before = std::chrono::steady_clock::now();
    const Duration now = before.time_since_epoch();
    output->Start({440, now, 5s});
    output->Update(now);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << c.name;
    EXPECT_TRUE(BellTakesOver(*output, bell)) << c.name;
    EXPECT_EQ(bell.rings.size(), 1u) << c.name << ": the bell rings for the tone still sounding";
    EXPECT_FALSE(AlsaLoaded()) << c.name << ": nothing of the library is left behind";
    EXPECT_EQ(errors.Restore(), "") << c.name;
  }
}

// A default device that never answers: the FIFO a file device writes to is
// opened by nobody, or opened and never read. Tones still return at once,
// and giving the output up never waits for the device.
TEST(StuckSoundDevice, NeverHoldsUpTheProgram) {
  for (const bool readerOpen : {false, true}) {
    TempDir dir;
    const fs::path fifo = dir.path() / "speaker";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = readerOpen ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const AlsaConfig config(dir.path() / "asound.conf", testing::RecordingAlsaConfig(fifo));
    const auto before = std::chrono::steady_clock::now();
    {
      const auto output = OpenSoundDevice();
      ASSERT_NE(output, nullptr);
      Duration start = before.time_since_epoch();
      // More than the FIFO holds, handed over as the console would.
      for (int tone = 0; tone < 40; ++tone) {
        output->Start({400, start, 226ms});
        start += 226ms;
      }
      EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms) << readerOpen;
      std::this_thread::sleep_for(200ms);
      EXPECT_FALSE(output->Failed()) << readerOpen;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << readerOpen;
    if (reader >= 0) close(reader);
  }
}

std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid) {
  const std::string stat = ProcFile(pid, "stat");
  const std::size_t state = stat.rfind(')');
  return stat.empty() || (state != std::string::npos && stat.substr(state + 2, 1) == "Z");
}

// A worker stuck in a device never outlives the program, even a program
// killed outright, which has no chance to end it.
TEST(StuckSoundDevice, TheWorkerEndsWithTheProgram) {
  TempDir dir;
  const fs::path fifo = dir.path() / "speaker";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const AlsaConfig config(dir.path() / "asound.conf", testing::RecordingAlsaConfig(fifo));
  const pid_t program = fork();
  if (program == 0) {
    const auto output = OpenSoundDevice();
    if (output) output->Start({400, std::chrono::steady_clock::now().time_since_epoch(), 1s});
    pause();
    _exit(0);
  }
  ASSERT_GT(program, 0);
  pid_t worker = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline &&
         (worker <= 0 || ProcFile(worker, "maps").find("libasound") == std::string::npos)) {
    std::this_thread::sleep_for(5ms);
    std::istringstream(ProcFile(program, "task/" + std::to_string(program) + "/children")) >>
        worker;
  }
  EXPECT_GT(worker, 0) << "no worker opening the device";
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  bool ended = worker <= 0;
  for (int i = 0; i < 400 && !ended; ++i) {
    std::this_thread::sleep_for(5ms);
    ended = Ended(worker);
  }
  EXPECT_TRUE(ended) << "the worker outlived the program";
}

}  // namespace
}  // namespace quad3
