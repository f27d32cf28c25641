#pragma once
// What the tone outputs' tests share: a bell that notes when it rang, a host
// on virtual time that hands its tones to a real output, and the signals.

#include <vector>

#include "console/console.h"
#include "hosts/terminal/tone_output.h"
#include "tests/support/scripted_host.h"

namespace quad3::testing {

class RecordingBell final : public BellSink {
 public:
  explicit RecordingBell(Host* clock = nullptr) : clock_(clock) {}
  void Ring() override { rings.push_back(clock_ ? clock_->Now() : Duration{0}); }
  std::vector<Duration> rings;

 private:
  Host* clock_;
};

// A host on virtual time whose tones go to a real output, as the terminal host's do.
class ToneForwardingHost final : public ScriptedHost {
 public:
  explicit ToneForwardingHost(ToneOutput* output = nullptr) : output_(output) {}
  void SetOutput(ToneOutput* output) { output_ = output; }
  void StartTone(const ScheduledTone& tone) override {
    ScriptedHost::StartTone(tone);
    output_->Start(tone);
    output_->Update(Now());
  }
  void WaitUntil(Duration time) override {
    ScriptedHost::WaitUntil(time);
    output_->Update(Now());
  }
  void SilenceTone() override { output_->Silence(); }

 private:
  ToneOutput* output_;
};

inline void Chirp(Console& console) {
  console.Sound(kBadKeyChirp);
}

inline void Warning(Console& console) {
  console.Sound(kNotYesOrNo);
}

}  // namespace quad3::testing
