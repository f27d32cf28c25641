/*
 * One output drops every tone, another rings a bell at once, and a wrapper queues tones for the
 * output it owns. The bell is always built inside that wrapper, so Start only queues and nothing
 * rings before the next Update.
 */
#include "hosts/terminal/tone_output.h"

#include <deque>
#include <optional>

namespace quad3 {
namespace {

class SilentToneOutput final : public ToneOutput {
 public:
  void Start(const ScheduledTone&) override {}
  void Silence() override {}
};

class BellToneOutput final : public ToneOutput {
 public:
  explicit BellToneOutput(BellSink& bell) : bell_(bell) {}

  void Start(const ScheduledTone& tone) override {
    // The gap runs from the last bell rung, not the last tone dropped: starts at 0, 150 and 250 ms
    // ring, drop and ring.
    if (lastBell_ && tone.start - *lastBell_ < kMinBellGap) return;
    bell_.Ring();
    lastBell_ = tone.start;
  }
  // A bell cannot be stopped once rung.
  void Silence() override {}

 private:
  // Not owned: the sink must outlive this output.
  BellSink& bell_;
  std::optional<Duration> lastBell_;
};

class WhenDue final : public ToneOutput {
 public:
  explicit WhenDue(std::unique_ptr<ToneOutput> output) : output_(std::move(output)) {}

  void Start(const ScheduledTone& tone) override { waiting_.push_back(tone); }
  void Update(Duration now) override {
    // Only the front is tested, so tones must arrive in start order: one due at 500 ms holds back
    // a 300 ms tone queued behind it.
    while (!waiting_.empty() && waiting_.front().start <= now) {
      const ScheduledTone tone = waiting_.front();
      waiting_.pop_front();
      output_->Start(tone);
    }
    output_->Update(now);
  }
  void Silence() override {
    // Without this, a later Update would still start the queued tones.
    waiting_.clear();
    output_->Silence();
  }
  int NewsFd() const override { return output_->NewsFd(); }

 private:
  std::unique_ptr<ToneOutput> output_;
  std::deque<ScheduledTone> waiting_;
};

}  // namespace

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
