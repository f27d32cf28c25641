#include "hosts/terminal/tone_chooser.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "hosts/terminal/tone_alsa.h"
#include "hosts/terminal/tone_beeper.h"

namespace quad3 {
namespace {

class DeviceOrBell final : public ToneOutput {
 public:
  DeviceOrBell(std::unique_ptr<ToneOutput> device, std::unique_ptr<ToneOutput> bell)
      : device_(std::move(device)), bell_(std::move(bell)) {}

  void Start(const ScheduledTone& tone) override {
    if (!device_) {
      bell_->Start(tone);
      return;
    }
    device_->Start(tone);
    handed_.push_back(tone);
  }
  // A device that failed lost what it was given; the bell rings for whatever
  // of it has not ended yet, now. The device hears its news first, so the
  // bell comes on the very wake-up that brought word of the failure.
  void Update(Duration now) override {
    if (device_) device_->Update(now);
    if (device_ && device_->Failed()) {
      device_.reset();
      for (const ScheduledTone& tone : handed_) {
        if (tone.start + tone.length > now) {
          bell_->Start({tone.frequency, std::max(tone.start, now), tone.length});
        }
      }
    }
    std::erase_if(handed_,
                  [&](const ScheduledTone& tone) { return tone.start + tone.length <= now; });
    if (!device_) bell_->Update(now);
  }
  void Silence() override {
    handed_.clear();
    if (device_) {
      device_->Silence();
    } else {
      bell_->Silence();
    }
  }
  int NewsFd() const override { return device_ ? device_->NewsFd() : bell_->NewsFd(); }

 private:
  std::unique_ptr<ToneOutput> device_;
  std::unique_ptr<ToneOutput> bell_;
  // Tones given to the device that have not ended yet.
  std::vector<ScheduledTone> handed_;
};

class ChosenOnFirstTone final : public ToneOutput {
 public:
  ChosenOnFirstTone(std::function<ToneProbes()> probes, BellSink& bell)
      : probes_(std::move(probes)), bell_(bell) {}

  void Start(const ScheduledTone& tone) override {
    if (!chosen_) chosen_ = ChooseToneOutput(probes_(), bell_);
    chosen_->Start(tone);
  }
  void Update(Duration now) override {
    if (chosen_) chosen_->Update(now);
  }
  void Silence() override {
    if (chosen_) chosen_->Silence();
  }
  int NewsFd() const override { return chosen_ ? chosen_->NewsFd() : -1; }

 private:
  std::function<ToneProbes()> probes_;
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
  if (auto beeper = probes.openConsoleBeeper()) return StartedWhenDue(std::move(beeper));
  if (auto device = probes.openSoundDevice()) {
    return std::make_unique<DeviceOrBell>(std::move(device), MakeBellToneOutput(bell));
  }
  return MakeBellToneOutput(bell);
}

std::unique_ptr<ToneOutput> ChooseOnFirstTone(std::function<ToneProbes()> probes, BellSink& bell) {
  return std::make_unique<ChosenOnFirstTone>(std::move(probes), bell);
}

std::unique_ptr<ToneOutput> MakeToneOutputChosenOnFirstTone(int outputFd, BellSink& bell) {
  return ChooseOnFirstTone([outputFd] { return SystemToneProbes(outputFd); }, bell);
}

}  // namespace quad3
