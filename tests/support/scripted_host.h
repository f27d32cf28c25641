#pragma once
// A host for tests: keys come from a script, time is virtual and advances only
// when the program waits, and every tone is logged with its start time.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"

namespace quad3 {

struct ToneRecord {
  int frequency = 0;
  Duration start{0};
  Duration length{0};
  bool operator==(const ToneRecord&) const = default;
};

// Thrown when the program waits with no end for a key that the script will
// never give: the test has seen all it scripted.
struct ScriptEnded {};

class ScriptedHost : public Host {
 public:
  // `keyboard` false makes the input behave like a pipe: it ends with the script.
  explicit ScriptedHost(bool keyboard = true) : keyboard_(keyboard) {}

  // Bytes the user types once the program waits for input, `gap` after the previous ones.
  ScriptedHost& Type(std::string_view bytes, Duration gap = std::chrono::milliseconds(1));
  // Bytes already typed before the program first looks at the keyboard.
  ScriptedHost& TypeAhead(std::string_view bytes);

  const std::vector<ToneRecord>& tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  bool finished() const { return finished_; }
  // What the display showed last (the final screen once finished).
  const Screen& shown() const { return shown_; }
  int silenced() const { return silenced_; }

  bool InputIsKeyboard() const override { return keyboard_; }
  void Clear() override {}
  void Show(const Screen& screen) override { shown_ = screen; }
  ReadStatus Read(std::string& out, Duration timeout) override;
  Duration Now() override { return now_; }
  void WaitUntil(Duration time) override;
  void StartTone(int frequency, Duration start, Duration length) override;
  void SilenceTone() override { ++silenced_; }
  void Finish(const Screen& screen) override;

 private:
  struct Chunk {
    std::string bytes;
    Duration gap;
  };

  bool keyboard_;
  Duration now_{0};
  Duration lastDelivery_{0};
  std::string typedAhead_;
  std::deque<Chunk> script_;
  std::vector<ToneRecord> tones_;
  Screen shown_;
  bool finished_ = false;
  int silenced_ = 0;
};

}  // namespace quad3
