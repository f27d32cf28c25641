#include "hosts/terminal/tone_output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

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

struct ToneRequest {
  int frequency;
  Duration start;
  Duration length;
};

class WhenDue final : public ToneOutput {
 public:
  explicit WhenDue(std::unique_ptr<ToneOutput> output) : output_(std::move(output)) {}

  void Start(int frequency, Duration start, Duration length) override {
    waiting_.push_back({frequency, start, length});
  }
  void Update(Duration now) override {
    while (!waiting_.empty() && waiting_.front().start <= now) {
      const ToneRequest tone = waiting_.front();
      waiting_.pop_front();
      output_->Start(tone.frequency, tone.start, tone.length);
    }
    output_->Update(now);
  }
  void Silence() override {
    waiting_.clear();
    output_->Silence();
  }
  ToneKind Kind() const override { return output_->Kind(); }

 private:
  std::unique_ptr<ToneOutput> output_;
  std::deque<ToneRequest> waiting_;
};

class DeviceOrBell final : public ToneOutput {
 public:
  DeviceOrBell(std::unique_ptr<ToneOutput> device, std::unique_ptr<ToneOutput> bell)
      : device_(std::move(device)), bell_(std::move(bell)) {}

  void Start(int frequency, Duration start, Duration length) override {
    if (!device_) {
      bell_->Start(frequency, start, length);
      return;
    }
    device_->Start(frequency, start, length);
    handed_.push_back({frequency, start, length});
  }
  // A device that failed lost what it was given; the bell rings for whatever
  // of it has not ended yet, now.
  void Update(Duration now) override {
    if (device_ && device_->Failed()) {
      device_.reset();
      for (const ToneRequest& tone : handed_) {
        if (tone.start + tone.length > now) {
          bell_->Start(tone.frequency, std::max(tone.start, now), tone.length);
        }
      }
    }
    std::erase_if(handed_,
                  [&](const ToneRequest& tone) { return tone.start + tone.length <= now; });
    if (device_) {
      device_->Update(now);
    } else {
      bell_->Update(now);
    }
  }
  void Silence() override {
    handed_.clear();
    if (device_) {
      device_->Silence();
    } else {
      bell_->Silence();
    }
  }
  ToneKind Kind() const override { return device_ ? device_->Kind() : bell_->Kind(); }

 private:
  std::unique_ptr<ToneOutput> device_;
  std::unique_ptr<ToneOutput> bell_;
  // Tones given to the device that have not ended yet.
  std::vector<ToneRequest> handed_;
};

class ChosenOnFirstTone final : public ToneOutput {
 public:
  ChosenOnFirstTone(int outputFd, BellSink& bell) : outputFd_(outputFd), bell_(bell) {}

  void Start(int frequency, Duration start, Duration length) override {
    if (!chosen_) chosen_ = ChooseToneOutput(SystemToneProbes(outputFd_), bell_);
    chosen_->Start(frequency, start, length);
  }
  void Update(Duration now) override {
    if (chosen_) chosen_->Update(now);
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
  if (auto beeper = probes.openConsoleBeeper()) return StartedWhenDue(std::move(beeper));
  if (auto device = probes.openSoundDevice()) {
    return std::make_unique<DeviceOrBell>(std::move(device), MakeBellToneOutput(bell));
  }
  return MakeBellToneOutput(bell);
}

std::unique_ptr<ToneOutput> MakeToneOutputChosenOnFirstTone(int outputFd, BellSink& bell) {
  return std::make_unique<ChosenOnFirstTone>(outputFd, bell);
}

std::unique_ptr<ToneOutput> MakeSilentToneOutput() {
  return std::make_unique<SilentToneOutput>();
}

std::unique_ptr<ToneOutput> MakeBellToneOutput(BellSink& bell) {
  return StartedWhenDue(std::make_unique<BellToneOutput>(bell));
}

std::unique_ptr<ToneOutput> StartedWhenDue(std::unique_ptr<ToneOutput> output) {
  return std::make_unique<WhenDue>(std::move(output));
}

}  // namespace quad3
