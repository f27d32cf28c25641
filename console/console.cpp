#include "console/console.h"

#include <algorithm>

#include "console/key_table.h"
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

// An idle poll comes by twenty times a second; the host only hears of the
// screen when it changed (or was cleared) since it last saw it.
void Console::Present() {
  if (presented_ == screen_) return;
  host_.Show(screen_);
  presented_ = screen_;
}

KeyText Console::PollKey() {
  return host_.InputIsKeyboard() ? PollKeyboard() : PollPipe();
}

KeyText Console::PollKeyboard() {
  KeyText key = NextKey();
  if (!key.empty()) {
    lastPollWasEmpty_ = false;
    return key;
  }
  // A look that does not wait takes what was typed before it shows the
  // latest screen, so that a key typed once the screen is seen is never
  // thrown away with those typed before it (the entry field drains those).
  const Duration wait = IdleWait();
  if (wait != Duration{0}) Present();
  std::string bytes;
  if (host_.Read(bytes, wait) == ReadStatus::kEndOfInput) ExitProgram();
  if (host_.ReadsKeyTexts()) {
    keyTexts_ += bytes;
  } else {
    decoder_.Feed(bytes, host_.Now());
  }
  key = NextKey();
  if (key.empty() && wait == Duration{0}) Present();
  lastPollWasEmpty_ = key.empty();
  return key;
}

// The first empty poll only looks, so draining typed keys stays instant. A
// waiting loop then sleeps until a key comes or something falls due: a lone
// Escape turning into the key, or the sounding tone ending, which a host that
// times its own sound needs to see. With nothing due it sleeps for good and
// the process costs nothing while the user thinks.
Duration Console::IdleWait() {
  if (!lastPollWasEmpty_) return Duration{0};
  const Duration now = host_.Now();
  std::optional<Duration> due = decoder_.Deadline();
  if (toneEnd_ > now) due = std::min(due.value_or(toneEnd_), toneEnd_);
  if (!due) return kWaitForever;
  return std::max(*due - now, Duration{0});
}

KeyText Console::NextKey() {
  if (!host_.ReadsKeyTexts()) return decoder_.Next(host_.Now());
  while (!keyTexts_.empty()) {
    const std::size_t length = keyTexts_.front() == '\0' ? 2 : 1;
    if (keyTexts_.size() < length) break;
    KeyText key = PassedByPc(keyTexts_.substr(0, length));
    keyTexts_.erase(0, length);
    if (!key.empty()) return key;
  }
  return {};
}

// From a pipe every byte is one key, as typed; waiting is all there is to do.
KeyText Console::PollPipe() {
  while (pipeBytes_.empty()) {
    Present();
    if (host_.Read(pipeBytes_, kWaitForever) == ReadStatus::kEndOfInput) ExitProgram();
  }
  KeyText key(1, pipeBytes_.front());
  pipeBytes_.erase(0, 1);
  return key;
}

void Console::Tone(double frequency, double duration) {
  const Duration length = ToneLength(duration);
  Duration start = host_.Now();
  if (start < toneEnd_) {
    Present();
    host_.WaitUntil(toneEnd_);
    // Due when the previous tone ends, not when we woke, so a chirp never drifts.
    start = toneEnd_;
  }
  host_.StartTone(static_cast<int>(RoundHalfEven(frequency)), start, length);
  toneEnd_ = start + length;
}

void Console::Sound(ToneSignal signal) {
  for (const ToneStep& tone : signal) Tone(tone.frequency, tone.units);
}

void Console::ExitProgram() {
  screen_.SetCursorShape(initialCursor_.start, initialCursor_.stop);
  screen_.SetCursorVisible(true);
  host_.SilenceTone();
  host_.Finish(screen_);
  throw ProgramExit{0};
}

}  // namespace quad3
