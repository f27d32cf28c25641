#include "console/console.h"

#include <algorithm>

#include "console/tone.h"

namespace quad3 {

Console::Console(Host& host) : host_(host), initialCursor_(screen_.cursor()) {}

void Console::ClearScreen() {
  screen_.Clear();
  host_.Clear();
  presented_.reset();
}

void Console::Locate(int row, int column) {
  screen_.MoveTo(row, column);
}

void Console::ShowCursor(int start, int stop) {
  screen_.SetCursorShape(start, stop);
  screen_.SetCursorVisible(true);
}

void Console::HideCursor() {
  screen_.SetCursorVisible(false);
}

void Console::PutText(std::string_view text) {
  for (char c : text) screen_.Write(static_cast<std::uint8_t>(c));
}

void Console::PutLine(std::string_view text) {
  PutText(text);
  screen_.EndLine();
}

// Every poll that finds no key presents the screen; the host only hears of
// it when it changed (or was cleared) since it last saw it.
void Console::Present() {
  if (presented_ == screen_) return;
  host_.Show(screen_);
  presented_ = screen_;
}

// A look that does not wait takes what was typed before it shows the latest
// screen, so that a key typed once the screen is seen is never thrown away
// with those typed before it (the entry field drains those). Working
// through keys typed ahead draws nothing in between. At a keyboard an empty
// poll after an empty one goes straight to its wait, which takes a key that
// is already there all the same.
KeyText Console::PollKey() {
  const bool look = !host_.InputIsKeyboard() || !lastPollWasEmpty_;
  const Duration wait = IdleWait();
  KeyText key;
  if (look) key = ReadKeyOrExit(Duration{0});
  if (key.empty()) {
    Present();
    if (wait != Duration{0}) key = ReadKeyOrExit(wait);
  }
  lastPollWasEmpty_ = key.empty();
  return key;
}

KeyText Console::ReadKeyOrExit(Duration timeout) {
  KeyText key;
  if (host_.ReadKey(key, timeout) == ReadStatus::kEndOfInput) ExitProgram();
  return key;
}

// From a pipe every poll waits for its byte, as if typed. At a keyboard the
// first empty poll only looks, so draining typed keys stays instant. A waiting
// loop then sleeps until a key comes (the host itself times a lone Escape) or
// the sounding tone ends, which a host that times its own sound needs to see.
// With nothing due it sleeps for good and the process costs nothing while the
// user thinks.
Duration Console::IdleWait() {
  if (!host_.InputIsKeyboard()) return kWaitForever;
  if (!lastPollWasEmpty_) return Duration{0};
  // No tone has sounded yet: the clock need not be asked.
  if (toneEnd_ == Duration{0}) return kWaitForever;
  const Duration now = host_.Now();
  if (toneEnd_ > now) return toneEnd_ - now;
  return kWaitForever;
}

void Console::Tone(double frequency, double duration) {
  const Duration length = ToneLength(duration);
  const Duration now = host_.Now();
  // Due when the previous tone ends, not when we wake, so a chirp never
  // drifts. Handed over before the wait, so a sound device can queue it right
  // behind the previous tone and the two follow without a gap.
  const Duration start = std::max(now, toneEnd_);
  host_.StartTone({static_cast<int>(RoundHalfEven(frequency)), start, length});
  toneEnd_ = start + length;
  if (start > now) {
    Present();
    host_.WaitUntil(start);
  }
}

void Console::Sound(ToneSignal signal) {
  for (const ToneStep& tone : signal) Tone(tone.frequency, tone.units);
}

void Console::Record() {
  host_.Record(screen_);
  recorded_ = screen_;
}

// The final screen goes on the record too, unless it is the one recorded last.
void Console::ExitProgram() {
  if (!recorded_ || !recorded_->SameCells(screen_)) host_.Record(screen_);
  screen_.SetCursorShape(initialCursor_.start, initialCursor_.stop);
  screen_.SetCursorVisible(true);
  host_.SilenceTone();
  throw ProgramExit{host_.Finish(screen_)};
}

}  // namespace quad3
