#include "hosts/terminal/tone_output.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "hosts/terminal/tone_alsa.h"
#include "hosts/terminal/tone_beeper.h"

namespace quad3 {
namespace {

class SilentToneOutput final : public ToneOutput {
 public:
  void Start(int, Duration, Duration) override {}
  void Silence() override {}
  ToneKind Kind() const override { return ToneKind::kSilent; }
};

class BellToneOutput final : public ToneOutput {
 public:
  explicit BellToneOutput(BellSink& bell) : bell_(bell) {}

  void Start(int, Duration start, Duration) override {
    if (lastBell_ && start - *lastBell_ < kMinBellGap) return;
    bell_.Ring();
    lastBell_ = start;
  }
  // A bell cannot be stopped once rung.
  void Silence() override {}
  ToneKind Kind() const override { return ToneKind::kBell; }

 private:
  BellSink& bell_;
  std::optional<Duration> lastBell_;
};

class ChosenOnFirstTone final : public ToneOutput {
 public:
  ChosenOnFirstTone(int outputFd, BellSink& bell) : outputFd_(outputFd), bell_(bell) {}

  void Start(int frequency, Duration start, Duration length) override {
    if (!chosen_) chosen_ = ChooseToneOutput(SystemToneProbes(outputFd_), bell_);
    chosen_->Start(frequency, start, length);
  }
  void Silence() override {
    if (chosen_) chosen_->Silence();
  }
  ToneKind Kind() const override { return chosen_ ? chosen_->Kind() : ToneKind::kUndecided; }

 private:
  int outputFd_;
  BellSink& bell_;
  std::unique_ptr<ToneOutput> chosen_;
};

bool EnvironmentHas(const char* name) {
  return std::getenv(name) != nullptr;
}

}  // namespace

ToneProbes SystemToneProbes(int outputFd) {
  return {
      .outputIsTerminal = [outputFd] { return isatty(outputFd) == 1; },
      .remoteSession = [] { return EnvironmentHas("SSH_CONNECTION") || EnvironmentHas("SSH_TTY"); },
      .openConsoleBeeper = [outputFd] { return OpenConsoleBeeper(outputFd); },
      .openSoundDevice = [outputFd] { return OpenSoundDevice({.screenFd = outputFd}); },
  };
}

std::unique_ptr<ToneOutput> ChooseToneOutput(const ToneProbes& probes, BellSink& bell) {
  if (!probes.outputIsTerminal()) return MakeSilentToneOutput();
  // A sound device over SSH would sound at the far end, not where the user sits.
  if (probes.remoteSession()) return MakeBellToneOutput(bell);
  if (auto beeper = probes.openConsoleBeeper()) return beeper;
  if (auto device = probes.openSoundDevice()) return device;
  return MakeBellToneOutput(bell);
}

std::unique_ptr<ToneOutput> MakeToneOutputChosenOnFirstTone(int outputFd, BellSink& bell) {
  return std::make_unique<ChosenOnFirstTone>(outputFd, bell);
}

std::unique_ptr<ToneOutput> MakeSilentToneOutput() {
  return std::make_unique<SilentToneOutput>();
}

std::unique_ptr<ToneOutput> MakeBellToneOutput(BellSink& bell) {
  return std::make_unique<BellToneOutput>(bell);
}

}  // namespace quad3
