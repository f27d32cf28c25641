#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/type_ahead.h"
#include "hosts/terminal/terminal_guard.h"
#include "tests/hosts/terminal/pseudo_terminal.h"
#include "tests/support/terminal_settings.h"
#include "tests/support/virtual_terminal.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;
using testing::SameSettings;
using testing::VirtualTerminal;

class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void Send(std::string_view bytes) const {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Drain() {
    CloseWrite();
    std::string all;
    char bytes[4096];
    for (ssize_t n; (n = ::read(fds_[0], bytes, sizeof bytes)) > 0;) all.append(bytes, n);
    return all;
  }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

std::unique_ptr<ToneOutput> Silent(int, BellSink&) {
  return MakeSilentToneOutput();
}
std::unique_ptr<ToneOutput> Bell(int, BellSink& bell) {
  return MakeBellToneOutput(bell);
}

struct ToneLog {
  std::vector<ScheduledTone> started;
  int silenced = 0;
  bool gone = false;
};

class RecordingOutput final : public ToneOutput {
 public:
  explicit RecordingOutput(ToneLog& log) : log_(log) {}
  ~RecordingOutput() override { log_.gone = true; }
  RecordingOutput(const RecordingOutput&) = delete;
  RecordingOutput& operator=(const RecordingOutput&) = delete;
  void Start(const ScheduledTone& tone) override { log_.started.push_back(tone); }
  void Silence() override { ++log_.silenced; }

 private:
  ToneLog& log_;
};

Screen Greeting() {
  Screen screen;
  screen.MoveTo(12, 22);
  for (char c : std::string_view("73 AND GOOD DX")) screen.Write(c);
  screen.MoveTo(13, 1);
  return screen;
}

// From a pipe every byte is one key, escape sequences included, and none is
// ever dropped however many wait.
TEST(TerminalHostOnPipes, EveryByteIsOneKeyUntilTheInputEnds) {
  Pipe input;
  Pipe output;
  TerminalHost host(StreamsFor(input.read(), output.write()), Silent);
  EXPECT_FALSE(host.InputIsKeyboard());

  KeyText key;
  EXPECT_EQ(host.ReadKey(key, 0ms), ReadStatus::kOk);
  EXPECT_EQ(key, "");
  const std::string script = "n\x1b[A" + std::string(40, '7');
  input.Send(script);
  // A tone wait leaves a script's bytes where they are.
  host.WaitUntil(host.Now() + 5ms);
  std::string keys;
  while (keys.size() < script.size()) {
    ASSERT_EQ(host.ReadKey(key, kWaitForever), ReadStatus::kOk);
    ASSERT_EQ(key.size(), 1u);
    keys += key;
  }
  EXPECT_EQ(keys, script);
  input.CloseWrite();
  EXPECT_EQ(host.ReadKey(key, kWaitForever), ReadStatus::kEndOfInput);
}

// Guards a read that sleeps out its whole timeout instead of waking on input.
TEST(TerminalHostOnPipes, WakesTheMomentInputArrives) {
  Pipe input;
  Pipe output;
  TerminalHost host(StreamsFor(input.read(), output.write()), Silent);
  std::thread typist([&] {
    std::this_thread::sleep_for(30ms);
    input.Send("y");
  });
  const auto before = std::chrono::steady_clock::now();
  KeyText key;
  EXPECT_EQ(host.ReadKey(key, 5s), ReadStatus::kOk);
  typist.join();
  EXPECT_EQ(key, "y");
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

TEST(TerminalHostOnPipes, WritesOnlyTheRecordAsText) {
  Pipe input;
  Pipe output;
  {
    TerminalHost host(StreamsFor(input.read(), output.write()), Silent);
    host.Clear();
    host.Show(Greeting());
    host.StartTone({300, host.Now(), 170ms});
    KeyText key;
    host.ReadKey(key, 0ms);
    host.Record(Greeting());
    EXPECT_EQ(host.Finish(Greeting()), 0);
  }
  EXPECT_EQ(output.Drain(), Greeting().Text());
}

// Whoever reads the record has gone away and no screen shows: the program
// ends by SIGPIPE, as a filter does.
TEST(TerminalHostOnPipes, AReaderThatWentAwayEndsItBySigpipe) {
  EXPECT_EXIT(
      {
        Pipe input;
        Pipe output;
        output.CloseRead();
        TerminalHost host(StreamsFor(input.read(), output.write()), Silent);
        host.Record(Greeting());
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGPIPE), "");
}

// Where SIGPIPE was ignored at the start, the record's failure ends the keys
// at once, however many more there are, and the exit status is 1.
TEST(TerminalHostOnPipes, AReaderThatWentAwayWithSigpipeIgnoredEndsTheKeys) {
  const auto found = signal(SIGPIPE, SIG_IGN);
  {
    Pipe input;
    input.Send("y14.2\r");
    Pipe output;
    output.CloseRead();
    TerminalHost host(StreamsFor(input.read(), output.write()), Silent);
    host.Record(Greeting());
    KeyText key;
    EXPECT_EQ(host.ReadKey(key, Duration{-1}), ReadStatus::kEndOfInput);
    EXPECT_EQ(host.Finish(Greeting()), 1);
  }
  signal(SIGPIPE, found);
}

TEST(TerminalHostOnTerminal, RunsRawAndPutsTheSettingsBack) {
  PseudoTerminal pty;
  {
    TerminalHost host(StreamsFor(pty.slave(), pty.slave()), Silent);
    EXPECT_TRUE(host.InputIsKeyboard());
    EXPECT_TRUE(SameSettings(pty.Current(), pty.initial()))
        << "raw mode waits for the handlers that undo it, which go in after the first picture";
    // Raw from the first wait on.
    KeyText key;
    host.ReadKey(key, 1ms);
    const termios raw = pty.Current();
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(pty.Output(), "") << "nothing is drawn before the first clear";
  }
  EXPECT_TRUE(SameSettings(pty.Current(), pty.initial()));
  EXPECT_EQ(pty.Output(), "");
}

TEST(TerminalHostOnTerminal, DrawsWhenTheProgramWaitsAndRestoresAtTheEnd) {
  PseudoTerminal pty;
  VirtualTerminal terminal;
  // An xterm-like terminal whatever TERM the tests run under.
  TerminalHost host(StreamsFor(pty.slave(), pty.slave()), Bell, TerminalProfile{});
  host.Clear();
  host.Show(Greeting());
  EXPECT_EQ(pty.Output(), "") << "drawing is buffered until the program waits";

  KeyText key;
  host.ReadKey(key, 0ms);
  terminal.Feed(pty.Output());
  EXPECT_EQ(terminal.Text(), Greeting().Text());

  host.StartTone({300, host.Now(), 170ms});
  terminal.Feed(pty.Output());
  EXPECT_EQ(terminal.bells(), 1);

  Screen last = Greeting();
  last.SetCursorVisible(true);
  EXPECT_EQ(host.Finish(last), 0);
  const std::string tail = pty.Output();
  terminal.Feed(tail);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 13);
  EXPECT_EQ(terminal.cursorColumn(), 1);
  EXPECT_TRUE(tail.ends_with("\x1b[?25h\x1b[m\x1b[?7h")) << "modes off, in reverse order";
  EXPECT_TRUE(SameSettings(pty.Current(), pty.initial()));
}

// A first picture made ready from Greeting at the whole screen's size.
struct ReadyGreeting {
  ReadyGreeting() {
    TerminalRenderer renderer;
    renderer.Clear();
    renderer.Render(Greeting(), bytes);
    const TerminalRenderer::Display& display = renderer.display();
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column)
        cells += static_cast<char>(display.shown.At(row, column));
    }
    screen = {.profile = {},
              .leastWindow = {kColumns, kRows},
              .bytes = bytes,
              .cells = cells,
              .at = display.at,
              .cursorVisible = display.cursorVisible,
              .cursorStyle = display.cursorStyle,
              .cursorBeyondWindow = display.cursorBeyondWindow};
  }
  std::string bytes;
  std::string cells;
  ReadyScreen screen;
};

// Everything a short session writes, from the host's start to its end.
std::string Session(PseudoTerminal& pty, const TerminalProfile& profile,
                    std::span<const ReadyScreen> ready, std::string* atStart = nullptr) {
  std::string written;
  {
    TerminalHost host(StreamsFor(pty.slave(), pty.slave()), Silent, profile, ready);
    written = pty.Output();
    if (atStart) *atStart = written;
    KeyText key;
    host.Clear();
    host.Show(Greeting());
    host.ReadKey(key, 0ms);
    Screen next = Greeting();
    next.MoveTo(5, 5);
    next.Write('Q');
    next.SetCursorVisible(true);
    host.Show(next);
    host.ReadKey(key, 0ms);
    host.Clear();
    host.Show(Greeting());
    host.Finish(Greeting());
  }
  return written + pty.Output();
}

// The ready picture goes out before the program draws anything, only where
// it was made for the profile and the window; every session writes what
// one drawn from a cold start writes.
TEST(TerminalHostOnTerminal, WritesAReadyPictureOnlyWhereItHoldsAndGoesOnAsFromAColdStart) {
  const ReadyGreeting greeting;
  const struct {
    const char* name;
    TerminalProfile profile;
    WindowSize window;
    bool readyAtStart;
  } cases[] = {
      {"made for it", {}, {kColumns, kRows}, true},
      {"a larger window", {}, {132, 50}, true},
      {"a window with a row fewer", {}, {kColumns, kRows - 1}, false},
      {"another profile", {.colour = false}, {kColumns, kRows}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const winsize size{static_cast<unsigned short>(c.window.rows),
                       static_cast<unsigned short>(c.window.columns), 0, 0};
    PseudoTerminal cold;
    ASSERT_EQ(ioctl(cold.master(), TIOCSWINSZ, &size), 0);
    const std::string fromColdStart = Session(cold, c.profile, {});
    PseudoTerminal readied;
    ASSERT_EQ(ioctl(readied.master(), TIOCSWINSZ, &size), 0);
    std::string atStart;
    const std::string fromReady =
        Session(readied, c.profile, std::span(&greeting.screen, 1), &atStart);
    EXPECT_EQ(atStart, c.readyAtStart ? greeting.bytes : "");
    EXPECT_EQ(fromReady, fromColdStart);
  }
}

TEST(TerminalHostOnTerminal, HandsTonesToTheOutputItWasGivenAndEndsItFirst) {
  PseudoTerminal pty;
  ToneLog log;
  TerminalHost host(StreamsFor(pty.slave(), pty.slave()), [&](int outputFd, BellSink&) {
    EXPECT_EQ(outputFd, pty.slave());
    return std::make_unique<RecordingOutput>(log);
  });
  host.Clear();
  host.StartTone({300, 5ms, 170ms});
  host.SilenceTone();
  const std::vector<ScheduledTone> want = {{300, 5ms, 170ms}};
  EXPECT_EQ(log.started, want);
  EXPECT_EQ(log.silenced, 1);
  EXPECT_EQ(pty.Output().find('\a'), std::string::npos) << "no bell beside the output";
  EXPECT_FALSE(log.gone);
  host.Finish(Greeting());
  EXPECT_TRUE(log.gone) << "a tone outlived the program's end";
}

// An output whose news comes through a pipe, as a sound worker's word does.
class OutputWithNews final : public ToneOutput {
 public:
  explicit OutputWithNews(int news, std::optional<Duration>& heardAt)
      : news_(news), heardAt_(heardAt) {}
  void Start(const ScheduledTone&) override {}
  void Update(Duration now) override {
    char byte;
    if (!heardAt_ && read(news_, &byte, 1) == 1) heardAt_ = now;
  }
  void Silence() override {}
  int NewsFd() const override { return heardAt_ ? -1 : news_; }

 private:
  int news_;
  std::optional<Duration>& heardAt_;
};

// Guards the first wrong key's bell ringing late without a sound card: the
// device's failure must be heard during the wait for the next tone, not
// when that wait is over.
TEST(TerminalHostOnTerminal, HearsTheToneOutputsNewsWhileItWaits) {
  PseudoTerminal pty;
  Pipe news;
  fcntl(news.read(), F_SETFL, O_NONBLOCK);
  std::optional<Duration> heardAt;
  TerminalHost host(StreamsFor(pty.slave(), pty.slave()), [&](int, BellSink&) {
    return std::make_unique<OutputWithNews>(news.read(), heardAt);
  });
  const Duration start = host.Now();
  std::thread worker([&] {
    std::this_thread::sleep_for(20ms);
    news.Send("F");
  });
  host.WaitUntil(start + 1s);
  worker.join();
  ASSERT_TRUE(heardAt.has_value());
  EXPECT_LT(*heardAt - start, 500ms) << "heard only when the wait was over";
}

// Guards a restore sequence cut short, which would leave a mode on after a signal.
TEST(TerminalGuard, RestoreThatDoesNotFitIsAnErrorAtStart) {
  const std::string tooLong(TerminalGuard::kMaxRestoreLength + 1, 'x');
  EXPECT_THROW(TerminalGuard(-1, -1, tooLong), std::length_error);
  // Nothing was taken: a host can still start, and every profile's restore fits.
  for (const bool utf8 : {true, false}) {
    for (const char* term : {"xterm-256color", "linux", "vt220"}) {
      Pipe input;
      Pipe output;
      EXPECT_NO_THROW(
          TerminalHost(StreamsFor(input.read(), output.write()), Silent, ProfileFor(term, utf8)))
          << term;
    }
  }
}

// Guards a program that spins or dies when its terminal disappears.
TEST(TerminalHostOnTerminal, EndsTheInputWhenTheTerminalHangsUp) {
  PseudoTerminal pty;
  TerminalHost host(StreamsFor(pty.slave(), pty.slave()), Silent);
  host.Clear();
  host.Show(Greeting());
  pty.HangUp();
  KeyText key;
  EXPECT_EQ(host.ReadKey(key, 1s), ReadStatus::kEndOfInput);
  EXPECT_EQ(host.ReadKey(key, 1s), ReadStatus::kEndOfInput);
  EXPECT_EQ(host.Finish(Greeting()), 1) << "the final screen could not be written";
}

// The type-ahead is the host's: keys typed while a tone wait runs are read
// and decoded at once, the oldest kTypeAheadKeys are kept and the rest are
// dropped, so the next key the user presses is never minutes away.
TEST(TerminalHostOnTerminal, KeepsTheOldestKeysTypedDuringAWait) {
  PseudoTerminal pty;
  TerminalHost host(StreamsFor(pty.slave(), pty.slave()), Silent);
  KeyText key;
  host.ReadKey(key, 1ms);  // raw from here on, so that typed bytes are readable at once
  std::string typed;
  for (char c = 'a'; c < 'a' + 20; ++c) typed += c;
  // Each a key of its own: an arrow's sequence counts once.
  const std::string first = "\x1b[A" + typed;
  pty.Type(first);
  ASSERT_TRUE(pty.Readable(static_cast<int>(first.size())));
  host.WaitUntil(host.Now() + 20ms);
  pty.Type("Z");
  ASSERT_TRUE(pty.Readable(1));
  host.WaitUntil(host.Now() + 20ms);
  std::vector<KeyText> keys;
  while (host.ReadKey(key, 0ms) == ReadStatus::kOk && !key.empty()) keys.push_back(key);
  std::vector<KeyText> want = {KeyText("\0H", 2)};
  for (std::size_t i = 0; i + 1 < kTypeAheadKeys; ++i) want.emplace_back(1, typed[i]);
  EXPECT_EQ(keys, want);
  // With room again, a key is taken as usual.
  pty.Type("Y");
  EXPECT_EQ(host.ReadKey(key, 1s), ReadStatus::kOk);
  EXPECT_EQ(key, "Y");
}

// While the program asks for keys, it reads only as many as the type-ahead
// has room for: a burst (a paste) is never cut short.
TEST(TerminalHostOnTerminal, KeepsEveryKeyWhileTheProgramAsksForThem) {
  PseudoTerminal pty;
  TerminalHost host(StreamsFor(pty.slave(), pty.slave()), Silent);
  const std::string typed(100, '5');
  pty.Type(typed);
  std::string keys;
  KeyText key;
  while (keys.size() < typed.size() && host.ReadKey(key, 1s) == ReadStatus::kOk && !key.empty()) {
    keys += key;
  }
  EXPECT_EQ(keys, typed);
}

}  // namespace
}  // namespace quad3
