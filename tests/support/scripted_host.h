#pragma once
// A host for tests: keys come from a script, time is virtual and advances only
// when the program waits, and every tone is logged with its start time.

#include <deque>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/tone.h"
#include "console/type_ahead.h"
#include "hosts/common/byte_input.h"

namespace quad3 {

// Thrown when the program waits with no end for a key that the script will
// never give: the test has seen all it scripted.
struct ScriptEnded {};

// The signals one after another, as a run of the program sounds them.
std::vector<ToneStep> Heard(std::initializer_list<ToneSignal> signals);
// How a failing test shows a tone.
void PrintTo(const ToneStep& tone, std::ostream* os);

class ScriptedHost : public Host {
 public:
  // `keyboard` false makes the input behave like a pipe: it ends with the script.
  explicit ScriptedHost(bool keyboard = true);

  // Bytes the user types once the program waits for input, `gap` after the previous ones.
  ScriptedHost& Type(std::string_view bytes, Duration gap = std::chrono::milliseconds(1));
  // Bytes already typed before the program first looks at the keyboard.
  ScriptedHost& TypeAhead(std::string_view bytes);
  // Keys pressed once the program waits for input, as a host told of each
  // key press hands them on: the PC swallows some, and nothing is decoded.
  ScriptedHost& Press(std::vector<KeyText> keys, Duration gap = std::chrono::milliseconds(1));

  const std::vector<ScheduledTone>& tones() const { return tones_; }
  // The same tones as frequency and the length in Tone's units (-1 for a
  // length no whole number of units gives).
  std::vector<ToneStep> ToneSteps() const;
  void ClearTones() { tones_.clear(); }
  bool finished() const { return finished_; }
  // What the display showed last (the final screen once finished).
  const Screen& shown() const { return shown_; }
  int silenced() const { return silenced_; }
  // Every screen put on the record, in order.
  const std::vector<Screen>& recorded() const { return recorded_; }
  // Every text spoken, in order.
  const std::vector<std::string>& spoken() const { return spoken_; }

  bool InputIsKeyboard() const override { return keyboard_; }
  void Clear() override {}
  void Show(const Screen& screen) override { shown_ = screen; }
  ReadStatus ReadKey(KeyText& key, Duration timeout) override;
  Duration Now() override { return now_; }
  void WaitUntil(Duration time) override;
  void StartTone(const ScheduledTone& tone) override;
  void SilenceTone() override { ++silenced_; }
  void Record(const Screen& screen) override { recorded_.push_back(screen); }
  void Speak(std::string_view words) override { spoken_.emplace_back(words); }
  int Finish(const Screen& screen) override;

 private:
  struct Chunk {
    std::string bytes;
    std::vector<KeyText> pressed;
    Duration gap;
  };

  // The oldest key waiting, pressed or typed.
  KeyText NextKey();
  void Deliver(Chunk chunk);

  bool keyboard_;
  Duration now_{0};
  Duration lastDelivery_{0};
  std::string typedAhead_;
  std::deque<Chunk> script_;
  // Typed bytes are decoded as the terminal host decodes them, pressed keys
  // kept as a key-event host keeps them, but neither with a bound: a script
  // is no typist outrunning the program.
  std::unique_ptr<ByteInput> typed_;
  TypeAheadBuffer pressed_;
  std::vector<ScheduledTone> tones_;
  Screen shown_;
  std::vector<Screen> recorded_;
  std::vector<std::string> spoken_;
  bool finished_ = false;
  int silenced_ = 0;
};

}  // namespace quad3
