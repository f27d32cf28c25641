#include "tests/support/scripted_host.h"

#include <algorithm>

namespace quad3 {

ScriptedHost& ScriptedHost::Type(std::string_view bytes, Duration gap) {
  script_.push_back({std::string(bytes), gap});
  return *this;
}

ScriptedHost& ScriptedHost::TypeAhead(std::string_view bytes) {
  typedAhead_.append(bytes);
  return *this;
}

ReadStatus ScriptedHost::Read(std::string& out, Duration timeout) {
  if (!typedAhead_.empty()) {
    out.append(typedAhead_);
    typedAhead_.clear();
    return ReadStatus::kOk;
  }
  // A look at what is already there never picks up keys still to be typed:
  // the user types them while the program waits.
  if (timeout == Duration{0}) return ReadStatus::kOk;
  if (script_.empty()) {
    if (!keyboard_) return ReadStatus::kEndOfInput;
    // Nothing due and nothing left to type: the program would wait for good.
    if (timeout < Duration{0}) throw ScriptEnded{};
    now_ += timeout;
    return ReadStatus::kOk;
  }
  const Duration due = std::max(now_, lastDelivery_ + script_.front().gap);
  if (timeout > Duration{0} && due > now_ + timeout) {
    now_ += timeout;
    return ReadStatus::kOk;
  }
  now_ = due;
  lastDelivery_ = due;
  out.append(script_.front().bytes);
  script_.pop_front();
  return ReadStatus::kOk;
}

void ScriptedHost::WaitUntil(Duration time) {
  now_ = std::max(now_, time);
}

void ScriptedHost::StartTone(int frequency, Duration start, Duration length) {
  tones_.push_back({frequency, start, length});
}

std::vector<ToneStep> ScriptedHost::ToneSteps() const {
  // Far beyond any length the program uses.
  constexpr int kLongest = 100;
  std::vector<ToneStep> steps;
  for (const ToneRecord& tone : tones_) {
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

void ScriptedHost::Finish(const Screen& screen) {
  shown_ = screen;
  finished_ = true;
}

}  // namespace quad3
