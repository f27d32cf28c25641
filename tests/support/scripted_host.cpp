/*
 * Plays a scripted user against the program on a clock that moves only when the program waits.
 * Scripted chunks queue up in order, and the key read takes the next one when its time falls
 * within the wait. Typed bytes then pass through the decoder while pressed keys go to a buffer of
 * their own, and both are drained one key at a time. Tones are logged as they start, for
 * comparison afterwards.
 */
#include "tests/support/scripted_host.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "console/pc_keys.h"
#include "hosts/terminal/terminal_keyboard.h"

namespace quad3 {

ScriptedHost::ScriptedHost(bool keyboard)
    : keyboard_(keyboard),
      typed_(MakeByteInput(keyboard, std::numeric_limits<std::size_t>::max())),
      pressed_(std::numeric_limits<std::size_t>::max()) {}

ScriptedHost& ScriptedHost::Press(std::vector<KeyText> keys, Duration gap) {
  script_.push_back({{}, std::move(keys), gap});
  return *this;
}

ScriptedHost& ScriptedHost::Type(std::string_view bytes, Duration gap) {
  script_.push_back({std::string(bytes), {}, gap});
  return *this;
}

KeyText ScriptedHost::NextKey() {
  // Pressed keys go out before typed ones, whichever arrived first; an empty key means none is
  // ready.
  KeyText key = pressed_.Pop();
  return key.empty() ? typed_->NextKey(now_) : key;
}

void ScriptedHost::Deliver(Chunk chunk) {
  typed_->Feed(chunk.bytes, now_);
  for (KeyText& key : chunk.pressed) pressed_.Push(PassedByPc(std::move(key)));
}

ScriptedHost& ScriptedHost::TypeAhead(std::string_view bytes) {
  typedAhead_.append(bytes);
  return *this;
}

// A zero timeout only looks, a negative one waits without limit. With 10 ms from time 0, a chunk
// due at 4 is delivered at 4; one due at 20 stays queued, and the read returns an empty key at 10.
ReadStatus ScriptedHost::ReadKey(KeyText& key, Duration timeout) {
  typed_->Feed(typedAhead_, now_);
  typedAhead_.clear();
  const Duration deadline = now_ + timeout;
  while (true) {
    key = NextKey();
    // A look at what is already there never picks up keys still to be typed:
    // the user types them while the program waits.
    if (!key.empty() || timeout == Duration{0}) return ReadStatus::kOk;
    if (timeout > Duration{0} && now_ >= deadline) return ReadStatus::kOk;
    std::optional<Duration> until;
    if (timeout > Duration{0}) until = deadline;
    // The decoder's own deadline can cut the wait short; the loop then asks it again at that time.
    if (const auto resolves = typed_->Deadline()) {
      until = std::min(until.value_or(*resolves), *resolves);
    }
    if (!script_.empty()) {
      // A chunk overdue because the program was busy arrives now, and the next gap counts from
      // there.
      const Duration due = std::max(now_, lastDelivery_ + script_.front().gap);
      if (!until || due <= *until) {
        now_ = due;
        lastDelivery_ = due;
        Deliver(std::move(script_.front()));
        script_.pop_front();
        continue;
      }
    } else if (!keyboard_) {
      return ReadStatus::kEndOfInput;
    } else if (!until) {
      // Nothing due and nothing left to type: the program would wait for good.
      throw ScriptEnded{};
    }
    now_ = std::max(now_, *until);
  }
}

void ScriptedHost::WaitUntil(Duration time) {
  now_ = std::max(now_, time);
}

void ScriptedHost::StartTone(const ScheduledTone& tone) {
  tones_.push_back(tone);
}

std::vector<ToneStep> ScriptedHost::ToneSteps() const {
  // Far beyond any length the program uses.
  constexpr int kLongest = 100;
  std::vector<ToneStep> steps;
  for (const ScheduledTone& tone : tones_) {
    // Tries 0 to 100 units; running past 100 means no match, hence -1.
    int units = 0;
    while (units <= kLongest && ToneLength(units) != tone.length) ++units;
    steps.push_back({tone.frequency, units <= kLongest ? units : -1});
  }
  return steps;
}

std::vector<ToneStep> Heard(std::initializer_list<ToneSignal> signals) {
  std::vector<ToneStep> steps;
  for (const ToneSignal signal : signals) steps.insert(steps.end(), signal.begin(), signal.end());
  return steps;
}

void PrintTo(const ToneStep& tone, std::ostream* os) {
  *os << tone.frequency << " Hz x " << tone.units;
}

int ScriptedHost::Finish(const Screen& screen) {
  shown_ = screen;
  finished_ = true;
  return 0;
}

}  // namespace quad3
