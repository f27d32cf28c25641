// The session's rules, which every native host follows, over a fake
// platform that logs what it is asked to do.
#include "hosts/common/host_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quad3 {
namespace {

constexpr SystemError kBrokenPipe = 32;
constexpr SystemError kDiskFull = 28;

class FakeSession final : public HostSession {
 public:
  FakeSession(bool showsScreen, bool keepsRecord) : HostSession(showsScreen, keepsRecord) {}

  bool InputIsKeyboard() const override { return true; }
  void Clear() override {}
  ReadStatus ReadKey(KeyText&, Duration) override { return ReadStatus::kOk; }
  Duration Now() override { return {}; }
  void WaitUntil(Duration) override {}
  void StartTone(const ScheduledTone&) override {}
  void SilenceTone() override {}

  using HostSession::KeyAtNotice;
  using HostSession::KeysFailed;
  using HostSession::leftAtNotice;
  using HostSession::Redraw;
  using HostSession::ScreenFailed;

  std::optional<WindowSize> window = WindowSize{};
  // Everything the session asked for, in order.
  std::vector<std::string> log;
  SystemError writeFails = 0;

 private:
  std::optional<WindowSize> WindowToDraw() override { return window; }
  std::string RecordText(const Screen& screen) const override { return FirstRow(screen) + ";"; }
  void DrawScreen(const Screen& screen) override { log.push_back("screen " + FirstRow(screen)); }
  void DrawNotice(const std::vector<std::string>& lines) override {
    log.push_back("notice " + lines.front());
  }
  SystemError WriteRecordText(std::string_view text) override {
    if (writeFails != 0) return writeFails;
    if (!text.empty()) log.push_back("record " + std::string(text));
    return 0;
  }
  void GiveDisplayBack() override { log.push_back("display back"); }
  void LetGo() override { log.push_back("let go"); }
  std::string Reason(SystemError error) const override { return "error " + std::to_string(error); }
  bool ReaderWentAway(SystemError error) const override { return error == kBrokenPipe; }
  void SayOnStandardError(std::string_view message) override {
    log.push_back("said " + std::string(message));
  }

  static std::string FirstRow(const Screen& screen) {
    const std::string text = screen.Text();
    return text.substr(0, text.find('\n'));
  }
};

Screen Saying(std::string_view text) {
  Screen screen;
  for (char c : text) screen.Write(static_cast<std::uint8_t>(c));
  return screen;
}

using Log = std::vector<std::string>;

TEST(Destinations, TheScreenGoesWhereItCanBeSeenAndTheRecordWhereItCannot) {
  using enum Destinations::Screen;
  struct Case {
    bool keysTyped;
    bool outputShown;
    Destinations::Screen screen;
    bool recordOnOutput;
  };
  const Case cases[] = {
      {true, true, kOutput, false},
      {false, true, kOutput, false},
      {true, false, kKeyboard, true},
      {false, false, kNowhere, true},
  };
  for (const Case& c : cases) {
    const Destinations d = DestinationsFor(c.keysTyped, c.outputShown);
    EXPECT_EQ(d.screen, c.screen) << c.keysTyped << c.outputShown;
    EXPECT_EQ(d.recordOnOutput, c.recordOnOutput) << c.keysTyped << c.outputShown;
  }
}

TEST(SizeNotice, BreaksAtSpacesToTheWidthAndCutsOnlyForTooFewRows) {
  struct Case {
    WindowSize window;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{60, 20},
       {"quad3 needs 78 x 23; this window is 60 x 20. Enlarge it, or", "press Ctrl+C to leave."}},
      {{200, 22},
       {"quad3 needs 78 x 23; this window is 200 x 22. Enlarge it, or press Ctrl+C to leave."}},
      {{30, 2}, {"quad3 needs 78 x 23; this", "window is 30 x 2. Enlarge it,"}},
      // A word wider than the window is cut where the width ends.
      {{4, 3}, {"quad", "3", "need"}},
      {{0, 0}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeNotice(c.window), c.lines) << c.window.columns << " x " << c.window.rows;
  }
}

// The notice is drawn once however often the program shows a screen, keys
// at it answer nothing, and a window large enough again gets the latest picture.
TEST(HostSession, ATooSmallWindowShowsTheNoticeOnceUntilItIsLargeAgain) {
  FakeSession session(true, false);
  session.window.reset();
  session.Show(Saying("early"));
  EXPECT_EQ(session.log, Log{}) << "nothing is drawn before the platform may draw";
  session.window = WindowSize{60, 20};
  session.Show(Saying("one"));
  session.Show(Saying("two"));
  EXPECT_TRUE(session.KeyAtNotice(false));
  EXPECT_FALSE(session.leftAtNotice());
  session.Redraw();
  session.window = WindowSize{};
  session.Redraw();
  EXPECT_FALSE(session.KeyAtNotice(true)) << "a key with the picture shown is the program's";
  EXPECT_EQ(session.log, (Log{"notice quad3 needs 78 x 23; this window is 60 x 20. Enlarge it, or",
                              "notice quad3 needs 78 x 23; this window is 60 x 20. Enlarge it, or",
                              "screen two"}));
}

// Leaving the notice is no answer: the last screen stays off the record, and
// the program ends with status 1 and says nothing.
TEST(HostSession, CtrlCAtTheNoticeEndsWithStatusOneAndNoFinalRecord) {
  FakeSession session(true, true);
  session.Record(Saying("asked"));
  session.window = WindowSize{40, 10};
  session.Show(Saying("asked"));
  EXPECT_TRUE(session.KeyAtNotice(true));
  EXPECT_TRUE(session.leftAtNotice());
  session.Record(Saying("final"));
  session.log.clear();
  EXPECT_EQ(session.Finish(Saying("final")), 1);
  EXPECT_EQ(session.log, (Log{"display back", "record asked;", "let go"}));
}

// Where no screen shows, each record goes out at once; behind a live screen
// the rest goes out once the display is given back, before the platform lets go.
TEST(HostSession, TheRecordGoesAtOnceOnlyWhereNoScreenShows) {
  FakeSession script(false, true);
  script.Record(Saying("a"));
  EXPECT_EQ(script.log, Log{"record a;"});
  EXPECT_EQ(script.Finish(Saying("b")), 0);
  EXPECT_EQ(script.log, (Log{"record a;", "display back", "let go"}));

  FakeSession live(true, true);
  live.Record(Saying("a"));
  live.Record(Saying("b"));
  live.log.clear();
  EXPECT_EQ(live.Finish(Saying("b")), 0);
  EXPECT_EQ(live.log, (Log{"screen b", "display back", "record a;b;", "let go"}));
}

// The first failure wins and is said once; a reader that went away needs no
// telling, but the status still says the record is incomplete.
TEST(HostSession, FailuresSetStatusOneAndAreSaidOnce) {
  struct Case {
    const char* name;
    SystemError record;
    SystemError screen;
    SystemError keys;
    // Nothing more goes to the record after it failed.
    Log written;
    Log said;
  };
  const Case cases[] = {
      {"disk full", kDiskFull, 0, 0, {}, {"said quad3: cannot write the screen: error 28\n"}},
      {"reader gone", kBrokenPipe, 0, 0, {}, {}},
      {"screen first", kDiskFull, 5, 0, {}, {"said quad3: cannot write the screen: error 5\n"}},
      {"keys",
       0,
       0,
       5,
       {"record a;", "record b;"},
       {"said quad3: cannot read the keys: error 5\n"}},
  };
  for (const Case& c : cases) {
    FakeSession session(false, true);
    session.writeFails = c.record;
    session.Record(Saying("a"));
    session.writeFails = 0;
    session.Record(Saying("b"));
    if (c.screen != 0) {
      session.ScreenFailed(c.screen);
      session.ScreenFailed(c.screen + 1);
    }
    session.KeysFailed(c.keys);
    EXPECT_EQ(session.Finish(Saying("b")), 1) << c.name;
    Log want = c.written;
    want.emplace_back("display back");
    want.insert(want.end(), c.said.begin(), c.said.end());
    want.emplace_back("let go");
    EXPECT_EQ(session.log, want) << c.name;
  }
}

}  // namespace
}  // namespace quad3
