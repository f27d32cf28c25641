#pragma once
// The console services every screen of the program is built from: a PC text
// screen, its keyboard and its speaker, over a Host.

#include <optional>
#include <string_view>

#include "console/host.h"
#include "console/rounding.h"
#include "console/screen_buffer.h"
#include "console/tone.h"

namespace quad3 {

// Thrown by ExitProgram so that everything on the way out unwinds and
// restores what it changed; main() turns it into the exit status.
struct ProgramExit {
  int status = 0;
};

// Screen positions, codes and lengths travel as singles and are used as whole
// numbers: rounded to nearest, ties to even.
inline int Whole(float value) {
  return static_cast<int>(RoundHalfEven(value));
}

class Console {
 public:
  explicit Console(Host& host);

  void ClearScreen();
  void Locate(int row, int column);
  void ShowCursor(int start, int stop);
  void HideCursor();
  void PutText(std::string_view text);
  void PutLine(std::string_view text);
  KeyText PollKey();
  void Tone(double frequency, double duration);
  // Each tone of `signal` in turn, through Tone.
  void Sound(ToneSignal signal);
  // Puts the screen on the host's record of the session.
  void Record();
  // Says `words` to a listener who cannot see the screen (Host::Speak).
  void Speak(std::string_view words) { host_.Speak(words); }
  [[noreturn]] void ExitProgram();

  const Screen& screen() const { return screen_; }
  // False when keys come from a pipe or file rather than a person.
  bool InputIsKeyboard() const { return host_.InputIsKeyboard(); }

 private:
  // The host's next key within `timeout`; the end of the input ends the program.
  KeyText ReadKeyOrExit(Duration timeout);
  // How long an empty poll may wait for input.
  Duration IdleWait();
  void Present();

  Host& host_;
  Screen screen_;
  Cursor initialCursor_;
  // When the last tone started is due to end; the next one starts there.
  Duration toneEnd_{0};
  // Only an empty poll after an empty one waits for input.
  bool lastPollWasEmpty_ = false;
  // What the host was last shown; none since a clear it has yet to draw.
  std::optional<Screen> presented_;
  // What was recorded last, if anything.
  std::optional<Screen> recorded_;
};

}  // namespace quad3
