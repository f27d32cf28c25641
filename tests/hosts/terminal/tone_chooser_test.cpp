/*
 * Checks which output sounds a tone on a given machine, and when that choice is made. Probes that
 * answer for an invented machine are handed to the chooser, a tone is started and updated, and a
 * shared log together with the recording bell shows what was heard. The later tests put off the
 * choice until a first tone, ask the real process about a pipe, and play a whole chirp through the
 * bell.
 */
#include "hosts/terminal/tone_chooser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/hosts/terminal/tone_fakes.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::Chirp;
using testing::RecordingBell;
using testing::ToneForwardingHost;

// An output that notes in the test's log that it sounded a tone.
class FakeOutput final : public ToneOutput {
 public:
  FakeOutput(std::string name, std::vector<std::string>& heard)
      : name_(std::move(name)), heard_(heard) {}
  void Start(const ScheduledTone&) override { heard_.push_back(name_); }
  void Silence() override {}

 private:
  std::string name_;
  // Held by reference, so the log must outlive the output; the tests declare it first.
  std::vector<std::string>& heard_;
};

struct Machine {
  const char* name;
  bool terminal;
  bool ssh;
  bool linuxConsole;
  // True in the piped, SSH and console rows too, so a wrong turn to the device would be heard
  // there.
  bool deviceOpens;
  const char* heard;  // which output sounds the first tone; empty: none
};

TEST(ToneChooser, PicksTheFirstOutputThatFits) {
  const std::vector<Machine> machines = {
      {"output piped, even over SSH on a console", false, true, true, true, ""},
      {"SSH session", true, true, false, true, "bell"},
      {"SSH wins over a Linux console", true, true, true, true, "bell"},
      {"Linux console", true, false, true, true, "beeper"},
      {"desktop terminal with a sound device", true, false, false, true, "device"},
      {"desktop terminal whose device fails", true, false, false, false, "bell"},
  };
  for (const Machine& m : machines) {
    std::vector<std::string> heard;
    bool deviceAsked = false;
    const ToneProbes probes{
        .outputIsTerminal = [&] { return m.terminal; },
        .remoteSession = [&] { return m.ssh; },
        .openConsoleBeeper = [&]() -> std::unique_ptr<ToneOutput> {
          // A null beeper sends the chooser on to the sound device, and a null device on to the
          // bell.
          if (!m.linuxConsole) return nullptr;
          return std::make_unique<FakeOutput>("beeper", heard);
        },
        .openSoundDevice = [&]() -> std::unique_ptr<ToneOutput> {
          // Set before the failing return, so a device that was asked but did not open still
          // counts as asked.
          deviceAsked = true;
          if (!m.deviceOpens) return nullptr;
          return std::make_unique<FakeOutput>("device", heard);
        },
    };
    RecordingBell bell;
    const auto output = ChooseToneOutput(probes, bell);
    ASSERT_NE(output, nullptr) << m.name;
    output->Start({440, 0ms, 100ms});
    output->Update(0ms);
    // One entry for each ring, so a bell sounding as well as a beeper or device gives two entries
    // and fails the comparison.
    heard.insert(heard.end(), bell.rings.size(), "bell");
    const std::vector<std::string> want =
        *m.heard == '\0' ? std::vector<std::string>{} : std::vector<std::string>{m.heard};
    EXPECT_EQ(heard, want) << m.name;
    // Guards against opening a sound device nobody will hear (a pipe, the far end of SSH).
    EXPECT_EQ(deviceAsked, m.terminal && !m.ssh && !m.linuxConsole) << m.name;
  }
}

// Guards against probing (and opening a sound device) at start-up.
TEST(ToneChooser, ChoosesOnlyWhenTheFirstToneIsDue) {
  int probed = 0;
  RecordingBell bell;
  const auto output = ChooseOnFirstTone(
      [&] {
        ++probed;
        return ToneProbes{.outputIsTerminal = [] { return true; },
                          .remoteSession = [] { return true; },
                          .openConsoleBeeper = [] { return nullptr; },
                          .openSoundDevice = [] { return nullptr; }};
      },
      bell);
  // Updates and silencing can arrive before any tone, and neither may trigger the probes.
  output->Update(0ms);
  output->Silence();
  EXPECT_EQ(probed, 0);
  output->Start({200, 0ms, 100ms});
  output->Update(0ms);
  EXPECT_EQ(probed, 1);
  EXPECT_EQ(bell.rings.size(), 1u);
  output->Start({200, 1s, 100ms});
  output->Update(1s);
  EXPECT_EQ(probed, 1) << "chosen once, not for every tone";
}

// The host's factory asks the running process: output to a pipe is silent.
TEST(ToneChooser, SystemProbesKeepAPipeSilent) {
  // The write end serves as the program's output, and both ends stay open until the bell has been
  // checked.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  RecordingBell bell;
  const auto output = MakeToneOutputChosenOnFirstTone(pipeEnds[1], bell);
  output->Start({200, 0ms, 100ms});
  output->Update(1s);
  EXPECT_TRUE(bell.rings.empty());
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(BellOutput, ChosenForSshRingsThroughTheSink) {
  ToneForwardingHost host;
  RecordingBell bell(&host);
  const auto output = ChooseToneOutput({.outputIsTerminal = [] { return true; },
                                        .remoteSession = [] { return true; },
                                        .openConsoleBeeper = [] { return nullptr; },
                                        .openSoundDevice = [] { return nullptr; }},
                                       bell);
  // The bell takes the host's address and the output takes the bell, so the host gets its output
  // last, but before the console plays.
  host.SetOutput(output.get());
  Console console(host);
  Chirp(console);
  // The chirp's three tones start at 0, 226.6 and 396.5 ms. The third comes 169.9 ms after the
  // second ring, under the 200 ms gap, so it stays silent.
  EXPECT_EQ(bell.rings.size(), 2u);
}

}  // namespace
}  // namespace quad3
