#include "console/console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console/rounding.h"
#include "console/tone.h"
#include "hosts/terminal/key_decoder.h"
#include "tests/support/scripted_host.h"

namespace quad3 {
namespace {

using std::chrono::milliseconds;

struct CursorMove {
  const char* name;
  int row;
  int column;
  std::string text;  // written with PutText
  bool endLine;      // then PutLine's end of line
  int wantRow;
  int wantColumn;
};

TEST(ConsoleWriting, CursorMovesFollowThePcRules) {
  const std::vector<CursorMove> cases = {
      {"29 at column 1 goes to column 80 of the row above", 12, 1, "\x1D", false, 11, 80},
      {"29 at column 1 of row 1 stays", 1, 1, "\x1D", false, 1, 1},
      {"29 at column 1 of row 25 stays", 25, 1, "\x1D", false, 25, 1},
      {"29 within a row", 4, 65, "\x1D", false, 4, 64},
      {"code 8 is a glyph, not a backspace", 4, 10, "\x08", false, 4, 11},
      {"writing at column 80 wraps", 5, 80, "A", false, 6, 1},
      {"PutLine on row 23 ends on row 24", 23, 5, "X", true, 24, 1},
      {"PutLine on row 24 scrolls and stays on 24", 24, 5, "X", true, 24, 1},
      {"PutLine on row 25 scrolls and goes to 24", 25, 5, "X", true, 24, 1},
  };
  for (const CursorMove& c : cases) {
    ScriptedHost host;
    Console console(host);
    console.Locate(c.row, c.column);
    if (c.endLine) {
      console.PutLine(c.text);
    } else {
      console.PutText(c.text);
    }
    EXPECT_EQ(console.screen().cursor().row, c.wantRow) << c.name;
    EXPECT_EQ(console.screen().cursor().column, c.wantColumn) << c.name;
  }
}

TEST(ConsoleWriting, EndOfLineScrollsOnlyTheTextWindow) {
  ScriptedHost host;
  Console console(host);
  console.Locate(1, 1);
  console.PutText("TOP");
  console.Locate(24, 1);
  console.PutText("BOTTOM");
  console.Locate(25, 1);
  console.PutText("STATUS");
  console.Locate(23, 1);
  console.PutLine("");  // row 23: no scroll
  EXPECT_EQ(console.screen().At(1, 1), 'T');
  console.PutLine("");  // row 24: scroll rows 1-24
  const Screen& s = console.screen();
  EXPECT_EQ(s.At(1, 1), ' ') << "row 1 scrolled away";
  EXPECT_EQ(s.At(23, 1), 'B') << "row 24 moved up";
  EXPECT_EQ(s.At(24, 1), ' ') << "row 24 blank after the scroll";
  EXPECT_EQ(s.At(25, 1), 'S') << "row 25 never scrolls";
}

TEST(ConsoleWriting, RubOutLeavesSquareUnderTheCursor) {
  ScriptedHost host;
  Console console(host);
  console.Locate(4, 65);
  console.PutText("\x1D\xFE\x1D");
  EXPECT_EQ(console.screen().At(4, 64), 0xFE);
  EXPECT_EQ(console.screen().cursor().column, 64);
}

TEST(ConsoleWriting, EveryNonControlCodeIsStoredAsItIs) {
  ScriptedHost host;
  Console console(host);
  for (int code = 0; code < 256; ++code) {
    const bool control = code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
    if (control) continue;
    console.Locate(3, 40);
    console.PutText(std::string(1, static_cast<char>(code)));
    EXPECT_EQ(console.screen().At(3, 40), code);
    EXPECT_EQ(console.screen().cursor().column, 41) << code;
  }
}

// The integer rounding stands in for nearbyint in the default rounding mode:
// every half, its neighbours on both sides, and values too large to have a fraction.
TEST(WholeNumbers, RoundToNearestWithTiesToEven) {
  std::vector<double> values = {0.0,        -0.0,        0.49999999999999994,
                                0x1p52 + 1, -0x1p52 - 1, 0x1p53 + 2,
                                0x1p61,     22.0 * 4,    22.0 * 0.1};
  for (int i = -70000; i <= 70000; ++i) {
    const double half = i + 0.5;
    for (double v : {half, std::nextafter(half, -1e9), std::nextafter(half, 1e9), double(i)}) {
      values.push_back(v);
      values.push_back(static_cast<float>(v));
    }
  }
  for (double v : values) {
    ASSERT_EQ(RoundHalfEven(v), static_cast<std::int64_t>(std::nearbyint(v))) << std::hexfloat << v;
  }
  static_assert(RoundHalfEven(2.5) == 2 && RoundHalfEven(3.5) == 4 && RoundHalfEven(-2.5) == -2);
  EXPECT_EQ(Whole(62.5f), 62);
  EXPECT_EQ(Whole(63.5f), 64);
}

TEST(ToneTiming, LengthsFollowTheTimerFormula) {
  EXPECT_EQ(ToneLength(4), std::chrono::nanoseconds{226567660});
  EXPECT_EQ(ToneLength(3), std::chrono::nanoseconds{169925745});
  EXPECT_EQ(ToneLength(2), std::chrono::nanoseconds{113283830});
}

TEST(ToneTiming, ChirpTonesFollowEachOtherWithoutGap) {
  ScriptedHost host;
  Console console(host);
  console.Tone(200, 4);
  console.Tone(400, 3);
  console.Tone(600, 2);
  const auto& tones = host.tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0], (ScheduledTone{200, {}, ToneLength(4)}));
  EXPECT_EQ(tones[1], (ScheduledTone{400, ToneLength(4), ToneLength(3)}));
  EXPECT_EQ(tones[2], (ScheduledTone{600, ToneLength(4) + ToneLength(3), ToneLength(2)}));
  using Milliseconds = std::chrono::duration<double, std::milli>;
  EXPECT_NEAR(Milliseconds(tones[2].start).count(), 396.5, 0.05);
  // The caller goes on as soon as the last tone starts, not when it ends.
  EXPECT_EQ(host.Now(), tones[2].start);
}

// Guards against drift: a tone due while the program overslept starts where
// the previous one ended, not at the late wake-up time.
TEST(ToneTiming, LateWakeUpDoesNotShiftTheNextTone) {
  ScriptedHost host;
  Console console(host);
  console.Tone(300, 3);
  host.WaitUntil(ToneLength(3) - milliseconds(1));
  console.Tone(500, 2);
  EXPECT_EQ(host.tones()[1].start, ToneLength(3));
}

TEST(ToneTiming, ToneAfterSilenceStartsNow) {
  ScriptedHost host;
  Console console(host);
  console.Tone(400, 3);
  host.WaitUntil(milliseconds(500));
  console.Tone(400, 3);
  EXPECT_EQ(host.tones()[1].start, milliseconds(500));
}

TEST(PipedInput, EachByteIsOneKeyAndTheEndExits) {
  ScriptedHost host(/*keyboard=*/false);
  host.Type("y\x1B[A");
  Console console(host);
  EXPECT_EQ(console.PollKey(), "y");
  EXPECT_EQ(console.PollKey(), "\x1B") << "no decoding of sequences from a pipe";
  EXPECT_EQ(console.PollKey(), "[");
  EXPECT_EQ(console.PollKey(), "A");
  try {
    console.PollKey();
    FAIL() << "end of input must end the program";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_TRUE(host.finished());
  EXPECT_TRUE(host.shown().cursor().visible) << "cursor visible again at exit";
}

// A waiting loop sleeps in the host until a key comes or something falls due;
// with nothing due it waits for good, which ends a script that has run out.
TEST(KeyboardInput, AnIdlePollWaitsOnlyForWhatIsDue) {
  {
    ScriptedHost host;
    Console console(host);
    EXPECT_EQ(console.PollKey(), "");
    EXPECT_THROW(console.PollKey(), ScriptEnded) << "nothing due: the wait has no end";
    EXPECT_EQ(host.Now(), Duration{0}) << "and no time passed looking";
  }
  {
    ScriptedHost host;
    host.Type("\x1B", milliseconds(5));
    Console console(host);
    EXPECT_EQ(console.PollKey(), "");
    EXPECT_EQ(console.PollKey(), "\x1B") << "the host waits out a lone Escape's deadline";
    EXPECT_EQ(host.Now(), milliseconds(5) + KeyDecoder::kEscapeTimeout);
  }
  {
    ScriptedHost host;
    Console console(host);
    console.Tone(200, 4);
    EXPECT_EQ(console.PollKey(), "");
    EXPECT_EQ(console.PollKey(), "");
    EXPECT_EQ(host.Now(), ToneLength(4)) << "the end of the sounding tone is due";
    EXPECT_THROW(console.PollKey(), ScriptEnded);
  }
}

// The poll that waits goes straight to its wait: a look before it would cost
// a host call (a system call at a terminal) for every key.
TEST(KeyboardInput, AKeyTypedDuringALongWaitArrivesWhenTyped) {
  struct CountingHost : ScriptedHost {
    ReadStatus ReadKey(KeyText& key, Duration timeout) override {
      ++calls;
      return ScriptedHost::ReadKey(key, timeout);
    }
    int calls = 0;
  } host;
  host.Type("5", milliseconds(1234));
  Console console(host);
  EXPECT_EQ(console.PollKey(), "");
  EXPECT_EQ(console.PollKey(), "5");
  EXPECT_EQ(host.Now(), milliseconds(1234));
  EXPECT_EQ(host.calls, 2) << "one look, then one wait";
}

TEST(KeyboardInput, PollReturnsEmptyWhenNothingIsTyped) {
  ScriptedHost host;
  host.Type("5");
  Console console(host);
  EXPECT_EQ(console.PollKey(), "") << "the first poll never waits";
  EXPECT_EQ(console.PollKey(), "5");
  EXPECT_EQ(host.tones().size(), 0u);
}

TEST(KeyboardInput, KeyTextsFromAHostToldOfEachPress) {
  ScriptedHost host;
  using namespace std::string_literals;
  // Up, Escape, Ctrl+Up (not passed on), code 253 (swallowed), 7.
  host.Press({"\0H"s, "\x1b", "\0\x8d"s, "\xfd", "7"});
  Console console(host);
  EXPECT_EQ(console.PollKey(), "");
  EXPECT_EQ(console.PollKey(), "\0H"s);
  // Nothing can follow an Escape key text, so it needs no wait.
  EXPECT_EQ(console.PollKey(), "\x1b");
  EXPECT_EQ(console.PollKey(), "7");
}

}  // namespace
}  // namespace quad3
