#pragma once
// The host that runs the program on a real terminal: raw keyboard input, the
// screen drawn with UTF-8 glyphs (ASCII look-alikes where the locale is not
// UTF-8) and only changed cells sent, and the terminal put back exactly as it
// was on every way out.

#include <sys/ioctl.h>
#include <termios.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/byte_input.h"
#include "hosts/common/host_session.h"
#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_profile.h"
#include "hosts/terminal/terminal_render.h"
#include "hosts/terminal/tone_output.h"

namespace quad3 {

// Makes the tone output of a host writing to `outputFd`; `bell` rings in the
// host's own output and outlives what is made. The program passes
// MakeToneOutputChosenOnFirstTone; tests pass a silent or recording output.
using ToneOutputFactory = std::function<std::unique_ptr<ToneOutput>(int outputFd, BellSink& bell)>;

// Where the host takes keys from and shows what the program draws.
struct TerminalStreams {
  int keys = 0;
  // The terminal the screen is drawn on live and tones sound for, or -1.
  int screen = 1;
  // Gets the record of the session as text (the screens the program
  // records), or -1.
  int text = -1;
  // `text` was closed at start and stands in on /dev/null: the record is
  // lost, which is a failed write.
  bool textClosed = false;
  // The host closes `screen` when it is done with it.
  bool closeScreen = false;
};

// Keys from `inputFd`; an `outputFd` that is a terminal shows the screen
// live, any other gets it as text at the end.
TerminalStreams StreamsFor(int inputFd, int outputFd);

// Writes `message` as it is to standard error; a failure there has nowhere
// left to be told.
void SayOnStandardError(std::string_view message);

class TerminalHost final : public HostSession {
 public:
  // The locale and TERM decide the profile unless one is given. Of `ready`,
  // the first picture made for the profile and the window is written at
  // once, before anything else is built; the program's own drawing of it
  // then finds it there.
  TerminalHost(const TerminalStreams& streams, const ToneOutputFactory& makeTones,
               const TerminalProfile& profile = ProfileFromEnvironment(),
               std::span<const ReadyScreen> ready = {});
  ~TerminalHost() override;

  bool InputIsKeyboard() const override;
  void Clear() override;
  ReadStatus ReadKey(KeyText& key, Duration timeout) override;
  Duration Now() override;
  void WaitUntil(Duration time) override;
  void StartTone(const ScheduledTone& tone) override;
  void SilenceTone() override;

 private:
  // Closes a descriptor the host opened when it goes.
  struct OwnedFd {
    int fd;
    ~OwnedFd();
  };
  // Where keys come from and the screen goes.
  struct Streams {
    explicit Streams(const TerminalStreams& streams);
    // Closed last, after everything that writes to it.
    OwnedFd ownedScreen;
    int in;
    // The terminal the screen is drawn on, or -1.
    int out;
    // Where the record goes as text, or -1.
    int text;
    // The input terminal's settings as found, read once: they also tell that it is one.
    termios keySettings{};
    bool inputTty;
    bool outputTty;
    OwnedFd privateScreen;
    // Where the screen's bytes are written.
    int screenOut;
  };
  // What the waits collect.
  struct Waiting {
    std::unique_ptr<ByteInput> keys;
    bool inputEnded = false;
    // Resizes and returns from a stop seen while a write waited, handled after it.
    TerminalEvents missedEvents{};
  };
  // How far the way out has come.
  struct Ending {
    // Whether the signal handlers were told there are modes to switch off.
    bool modesMarked = false;
    bool finished = false;
    bool displayGivenBack = false;
    bool done = false;
  };
  // The bell goes into the screen's own buffer, on this thread, so that it
  // never lands inside an escape sequence.
  struct Bell final : BellSink {
    explicit Bell(std::string& pending) : pending(pending) {}
    void Ring() override { pending += '\a'; }
    std::string& pending;
  };

  std::optional<WindowSize> WindowToDraw() override { return window_; }
  void DrawScreen(const Screen& screen) override;
  void DrawNotice(const std::vector<std::string>& lines) override;
  std::string RecordText(const Screen& screen) const override;
  SystemError WriteRecordText(std::string_view text) override;
  void GiveDisplayBack() override;
  void LetGo() override;
  std::string Reason(SystemError error) const override;
  bool ReaderWentAway(SystemError error) const override;
  void SayOnStandardError(std::string_view message) override;

  // One wait for input, a signal or `until` (none: for good). Reads at most
  // `wanted` bytes of input into the type-ahead; 0 leaves the input alone.
  void Pump(std::optional<Duration> until, std::size_t wanted);
  // What a wake-up brings: a signal that ends the program, a resize or a
  // return from a stop, tones falling due. `woken`: the signal handlers'
  // pipe has something to read, which is only looked at then.
  void AfterWake(bool woken);
  void HandleSignalEvents(bool woken);
  // Ends the program at once when a signal asked for it.
  void EndIfSignalled();
  // Writes out everything buffered for the screen.
  void Flush();
  // Writes all of `bytes` to `fd`, waiting as long as it takes unless a
  // signal ends the program; the error that stopped it (errno), or 0.
  int WriteOut(int fd, std::string_view bytes);
  // Waits until `fd` takes more, or a signal comes.
  void WaitWritable(int fd);
  // The steady clock, read once per wake-up.
  static Duration ReadClock();
  Duration LatestWake() const;
  // Tells the signal handlers whether there are modes to switch off.
  void MarkModes();
  // Writes as much of the record as the output takes without waiting.
  void WriteRecordWithoutWaiting();
  // The window's size, read afresh from the terminal.
  void ReadWindowSize();
  // Writes the picture of `ready` made for this terminal, if there is one.
  const ReadyScreen* WriteReadyScreen(std::span<const ReadyScreen> ready);
  // The terminal as it was found; safe to call twice.
  void PutDisplayBack();
  // Everything switched on, switched off again; safe to call twice.
  void Teardown();

  const Streams streams_;
  const TerminalProfile profile_;
  TerminalGuard guard_;
  WindowSize window_;
  // The ready picture on the display, until the program first clears the
  // screen, which it already shows cleared and drawn.
  const ReadyScreen* ready_;
  Waiting wait_;
  // The steady clock at the latest wake-up, which is what Now() answers.
  // A look that finds nothing is no wake-up, and nothing before the first
  // wait needs the time: the clock's code stays out of the start (a 64 kB
  // window of the C library).
  std::optional<Duration> wokeAt_;
  // The latest read of the keys took all the kernel held: a look for more
  // before the next wait would find nothing.
  bool inputDrained_ = false;
  TerminalRenderer renderer_{profile_};
  // Bytes for the screen, waiting for the next flush.
  std::string pending_;
  Ending ending_;
  Bell bell_{pending_};
  // Declared after what it rings.
  std::unique_ptr<ToneOutput> tones_;
};

}  // namespace quad3
