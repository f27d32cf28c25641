// The built program in a real pseudo-terminal, as a person at a terminal
// meets it: what the emulator shows, the exit status, and the terminal
// settings the shell gets back. Every wait is bounded; a stuck program is killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/support/alsa_config.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::SameSettings;
using testing::ScreenText;
using testing::Session;
using testing::SessionOptions;
using testing::TempDir;
using testing::VirtualTerminal;

// Every mode off, as a signal sends it: the cursor's own shape, shown, SGR's
// reset and autowrap, each in its shortest form.
constexpr std::string_view kModesOff = "\x1b[ q\x1b[?25h\x1b[m\x1b[?7h";

TEST(Terminal, AnswerNoLeavesTheFarewellAndTheSettingsAsTheyWere) {
  Session session;
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << session.terminal().Text();
  EXPECT_EQ(session.Settings().c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw while running";
  EXPECT_FALSE(session.terminal().cursorVisible());

  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(session.terminal().Text(), ScreenText("farewell"));
  EXPECT_TRUE(session.terminal().cursorVisible());
  EXPECT_EQ(session.terminal().cursorRow(), 13);
  EXPECT_EQ(session.terminal().cursorColumn(), 1);
  // The farewell shows the cursor again; its shape was never changed.
  EXPECT_TRUE(session.output().ends_with("\x1b[?25h\x1b[m\x1b[?7h"));
  EXPECT_EQ(session.output().find(" q"), std::string::npos) << "a shape given back, none asked for";
  EXPECT_EQ(session.terminal().scrolledLines(), 0);
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// Whether `output` holds any SGR sequence: ESC [, digits and semicolons, m.
bool HasColourSequence(const std::string& output) {
  for (auto at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 1)) {
    const auto end = output.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && output[end] == 'm') return true;
  }
  return false;
}

// NO_COLOR set and not empty leaves the terminal's own colours: not one SGR
// sequence, the cursor as always.
TEST(Terminal, NoColorLeavesTheTerminalsOwnColours) {
  struct Case {
    std::optional<std::string> noColour;
    bool colour;
  };
  for (const Case& c : {Case{std::nullopt, true}, Case{"", true}, Case{"1", false}}) {
    const std::string name = c.noColour ? "NO_COLOR=" + *c.noColour : "NO_COLOR unset";
    Session session(SessionOptions{.environment = {{"NO_COLOR", c.noColour}}});
    ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << name;
    session.Type("y");
    ASSERT_TRUE(session.WaitForScreen(ScreenText("entry"))) << name;
    session.Type("14.2\rn");
    ASSERT_TRUE(session.WaitExit().has_value()) << name;
    EXPECT_EQ(session.output().find("\x1b[0;37;40m") != std::string::npos, c.colour) << name;
    EXPECT_EQ(HasColourSequence(session.output()), c.colour) << name;
    EXPECT_NE(session.output().find("\x1b[2 q"), std::string::npos) << name << ": block cursor";
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << name;
  }
}

// Alt with Enter, Backspace, Escape or a punctuation key is no key on the
// PC: at the question and in the field, nothing changes and nothing sounds.
TEST(Terminal, AltWithKeysThePcDoesNotPassOnGivesNothing) {
  const std::string_view altKeys[] = {"\x1b\r", "\x1b\x7f", "\x1b\x1b", "\x1b[", "\x1b]", "\x1b;",
                                      "\x1b'",  "\x1b`",    "\x1b\\",   "\x1b,", "\x1b.", "\x1b/"};
  Session session;
  for (const auto& [opening, fixture] : {std::pair{"", "introduction"}, std::pair{"y", "entry"}}) {
    session.Type(opening);
    ASSERT_TRUE(session.WaitForScreen(ScreenText(fixture))) << session.terminal().Text();
    for (std::string_view keys : altKeys) {
      ASSERT_TRUE(session.TypeAndWaitRead(keys));
      // Past the time that tells a lone Escape from Alt.
      session.WaitFor([] { return false; }, 100ms);
      EXPECT_EQ(session.terminal().Text(), ScreenText(fixture)) << fixture << ", Alt+" << +keys[1];
      EXPECT_EQ(session.terminal().bells(), 0) << fixture << ", Alt+" << +keys[1];
    }
  }
  session.Type("14.2\r");
  EXPECT_TRUE(session.WaitForScreen(ScreenText("results_14_2"))) << session.terminal().Text();
  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

// Guards keys that would stop or suspend the program in a cooked terminal.
TEST(Terminal, SignalKeysAreWrongKeysThatOnlySoundTones) {
  Session session;
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  for (std::string_view key : {"\x03", "\x1a", "\x1c"}) {
    const int bells = session.terminal().bells();
    session.Type(key);
    // A wrong key sounds two tones, 170 ms apart: one bell, as terminals drop closer ones.
    EXPECT_TRUE(session.WaitFor([&] { return session.terminal().bells() == bells + 1; }))
        << "key " << +key[0];
    EXPECT_TRUE(session.Running()) << "key " << +key[0];
  }
  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

std::filesystem::path DescriptorTarget(pid_t pid, int fd) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd),
                                       error);
}

// A desktop terminal whose default sound device opens (a recording here):
// the tones go there and not to the bell, nothing but the picture reaches the
// screen, and standard error, where a crash would be reported, is the
// terminal again once the device is open.
TEST(Terminal, ToneOnASoundDeviceLeavesStandardErrorOnTheTerminal) {
  const TempDir dir;
  const std::filesystem::path recording = dir.path() / "tones.raw";
  const std::filesystem::path config = dir.path() / "asound.conf";
  std::ofstream(config) << testing::RecordingAlsaConfig(recording);
  Session session(SessionOptions{.environment = {{"ALSA_CONFIG_PATH", config.string()}}});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << session.terminal().Text();

  session.Type("x");
  ASSERT_TRUE(session.WaitFor([&] { return !testing::ReadRecording(recording).empty(); }))
      << "nothing played on the device";
  EXPECT_EQ(DescriptorTarget(session.pid(), 2), DescriptorTarget(session.pid(), 1));

  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(session.terminal().Text(), ScreenText("farewell"));
  EXPECT_EQ(session.terminal().bells(), 0);
  const std::vector<std::int16_t> samples = testing::ReadRecording(recording);
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; }));
}

// A signal that ends the program first puts the terminal back, then ends it
// by that same signal so that the shell sees what happened.
TEST(Terminal, EndingSignalsRestoreTheTerminalAndEndTheProgramByThemselves) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Session session;
    ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
    kill(session.pid(), sig);
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value()) << strsignal(sig) << ": still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << strsignal(sig) << *status;
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << strsignal(sig);
    EXPECT_TRUE(session.terminal().cursorVisible()) << strsignal(sig);
    EXPECT_NE(session.output().find(kModesOff), std::string::npos) << strsignal(sig);
  }
}

// Guards a way out that leaves something changed: the cursor hidden or a
// steady block, the screen's colours, lines that no longer wrap. The field
// shows the block; each way out after it is compared with a terminal the
// program never ran in.
TEST(Terminal, EveryWayOutFromTheFieldLeavesTheModesAsAFreshTerminalHasThem) {
  const TempDir dir;
  struct Case {
    const char* name;
    const char* keysFile;   // every key, from a file whose end ends the program; or
    std::string_view keys;  // typed in the field
    int sig;                // then sent, or 0
  };
  const Case cases[] = {
      {"N after a design", nullptr, "14.2\rn", 0},
      {"the keys' end in the field", "y14", "", 0},
      {"the keys' end at the results", "y14.2\r", "", 0},
      {"SIGTERM", nullptr, "", SIGTERM},
      {"SIGSEGV, a crash", nullptr, "", SIGSEGV},
      {"SIGTSTP, stopped", nullptr, "", SIGTSTP},
  };
  for (const Case& c : cases) {
    SessionOptions options{.asJob = c.sig == SIGTSTP};
    if (c.keysFile != nullptr) options.stdinFile = dir.Write("keys", c.keysFile);
    Session session(options);
    if (c.keysFile == nullptr) {
      session.Type("y");
      ASSERT_TRUE(session.WaitForScreen(ScreenText("entry"))) << c.name;
      ASSERT_FALSE(session.terminal().cursorBlink()) << c.name << ": the field's steady block";
      session.Type(c.keys);
    }
    if (c.sig != 0) kill(session.pid(), c.sig);
    if (c.sig == SIGTSTP) {
      ASSERT_TRUE(session.WaitStopped()) << c.name;
      // Read on until the hand-back: the cursor no longer the steady block.
      session.WaitFor([&] { return session.terminal().cursorBlink(); });
    } else {
      ASSERT_TRUE(session.WaitExit().has_value()) << c.name << ": still running";
    }
    EXPECT_EQ(session.terminal().Modes(), VirtualTerminal().Modes()) << c.name;
  }
}

// Guards a stop that leaves the shell a raw terminal with no cursor, and a
// return that keeps the picture the shell drew over.
TEST(Terminal, StoppedProgramGivesTheTerminalBackAndRedrawsWhenContinued) {
  Session session(SessionOptions{.asJob = true});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  const std::string drawn = session.terminal().Text();

  kill(session.pid(), SIGTSTP);
  ASSERT_TRUE(session.WaitStopped());
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << "cooked while stopped";
  EXPECT_TRUE(session.WaitFor([&] { return session.terminal().cursorVisible(); }));
  EXPECT_NE(session.output().find(kModesOff), std::string::npos);

  // The shell writes its prompt and the user's "fg" over the picture.
  session.terminal().Feed("$ fg\r\n\x1b[2J");
  session.Continue();
  EXPECT_TRUE(session.WaitFor([&] { return session.terminal().Text() == drawn; }))
      << session.terminal().Text();
  EXPECT_FALSE(session.terminal().cursorVisible());
  EXPECT_EQ(session.Settings().c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw again";

  session.Type("n");
  ASSERT_TRUE(session.WaitForScreen(ScreenText("farewell"))) << session.terminal().Text();
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

std::string RowText(const std::string& text, int row) {
  std::size_t start = 0;
  for (int i = 1; i < row; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// `fixture` as a window of `window` shows it: its rows and columns that fit.
std::string Clipped(const std::string& fixture, WindowSize window) {
  Screen screen = testing::ScreenFromText(ScreenText(fixture));
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (row > window.rows || column > window.columns) screen.Set(row, column, ' ');
    }
  }
  return screen.Text();
}

// The windows most terminals open with, and the smallest that holds the screen.
TEST(Terminal, WindowsDownTo78By23ShowTheWholeProgramWithoutScrolling) {
  for (const WindowSize window : {WindowSize{80, 24}, WindowSize{79, 24}, kDrawnArea}) {
    const std::string name = std::to_string(window.columns) + " x " + std::to_string(window.rows);
    Session session(SessionOptions{.rows = static_cast<unsigned short>(window.rows),
                                   .columns = static_cast<unsigned short>(window.columns)});
    for (const auto& [keys, fixture] :
         {std::pair{"", "introduction"}, std::pair{"y", "entry"},
          std::pair{"14.2\r", "results_14_2"}, std::pair{"n", "farewell"}}) {
      session.Type(keys);
      EXPECT_TRUE(session.WaitForScreen(Clipped(fixture, window)))
          << name << ", " << fixture << ":\n"
          << session.terminal().Text();
      // The entry screen's frame reaches the bottom-right cell of 78 x 23.
      EXPECT_EQ(session.terminal().scrolledLines(), 0) << name << ", " << fixture;
    }
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value()) << name;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << name << *status;
    EXPECT_EQ(session.terminal().cursorRow(), 13) << name;
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << name;
  }
}

// Guards a shell prompt written into the drawing when piped keys end the
// program at a question, with its cursor below a 78 x 23 window.
TEST(Terminal, PipedKeysEndingAtAQuestionLeaveThePromptBelowTheDrawing) {
  const TempDir dir;
  struct Case {
    WindowSize window;
    int promptRow;
    int scrolled;
  };
  for (const Case& c : {Case{{80, 24}, 24, 0}, Case{kDrawnArea, 23, 1}}) {
    const std::string name =
        std::to_string(c.window.columns) + " x " + std::to_string(c.window.rows);
    Session session(SessionOptions{.rows = static_cast<unsigned short>(c.window.rows),
                                   .columns = static_cast<unsigned short>(c.window.columns),
                                   .stdinFile = dir.Write("keys", "y14.2\r")});
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value()) << name;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << name << *status;
    EXPECT_TRUE(session.terminal().cursorVisible()) << name;
    EXPECT_EQ(session.terminal().cursorRow(), c.promptRow) << name;
    EXPECT_EQ(session.terminal().cursorColumn(), 1) << name;
    EXPECT_EQ(RowText(session.terminal().Text(), c.promptRow), "") << name;
    EXPECT_EQ(session.terminal().scrolledLines(), c.scrolled) << name;
  }
}

// The notice's lines from the top of the display, read as one text.
bool ShowsNotice(Session& session, std::string_view size) {
  const std::string notice = "quad3 needs 78 x 23; this window is " + std::string(size) +
                             ". Enlarge it, or press Ctrl+C to leave.";
  return session.WaitFor([&] {
    const std::string text = session.terminal().Text();
    std::string joined = text.substr(0, text.find("\n\n"));
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    return joined == notice;
  });
}

// Guards an answer given to a question nobody could see, and a notice that
// keeps the size the window had first.
TEST(Terminal, SmallWindowShowsANoticeAndThrowsKeysAwayUntilItIsLargeEnough) {
  Session session;
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  const std::string drawn = session.terminal().Text();
  EXPECT_EQ(drawn, ScreenText("introduction"));

  session.Resize(20, 60);
  EXPECT_TRUE(ShowsNotice(session, "60 x 20")) << session.terminal().Text();
  ASSERT_TRUE(session.TypeAndWaitRead("yx"));
  session.Resize(22, 70);
  EXPECT_TRUE(ShowsNotice(session, "70 x 22")) << session.terminal().Text();
  session.Resize(kRows, kColumns);
  EXPECT_TRUE(session.WaitForScreen(drawn)) << session.terminal().Text();
  EXPECT_EQ(session.terminal().bells(), 0) << "a key thrown away sounds nothing";

  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(session.terminal().Text(), ScreenText("farewell"));
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// Guards a shell prompt written onto the end of the notice, whether a
// signal, Ctrl+C or the end of piped keys ends the program. Ctrl+C is the
// way out the notice names (status 1: nothing was shown); piped keys are
// neither thrown away nor taken for it, so a piped Ctrl+C is a wrong key.
TEST(Terminal, EndingWhileTheNoticeShowsLeavesTheCursorOnAFreshLine) {
  const TempDir dir;
  const std::string keys = dir.Write("keys", "\x03n");
  struct Case {
    const char* name;
    std::string stdinFile;
    std::string typed;
    int exitStatus;  // -1: ended by SIGTERM
  };
  for (const Case& c : {Case{"signal", "", "", -1}, Case{"Ctrl+C", "", "x\x03", 1},
                        Case{"piped keys", keys, "", 0}}) {
    Session session(SessionOptions{.rows = 20, .columns = 60, .stdinFile = c.stdinFile});
    ASSERT_TRUE(ShowsNotice(session, "60 x 20")) << c.name << "\n" << session.terminal().Text();
    if (c.exitStatus < 0) kill(session.pid(), SIGTERM);
    session.Type(c.typed);
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value()) << c.name;
    if (c.exitStatus >= 0) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.exitStatus) << c.name << *status;
      EXPECT_TRUE(session.terminal().cursorVisible()) << c.name;
    }
    EXPECT_EQ(session.terminal().cursorColumn(), 1) << c.name;
    EXPECT_EQ(RowText(session.terminal().Text(), session.terminal().cursorRow()), "") << c.name;
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << c.name;
  }
}

// Guards a program that spins or hangs on a terminal that is gone: the kernel's
// hang-up ends it, and where that signal is ignored (nohup) the failed read
// does, with status 1 since the final screen could not be written.
TEST(Terminal, ClosedTerminalEndsTheProgramPromptly) {
  struct Case {
    const char* name;
    std::vector<int> ignored;
  };
  for (const Case& c : {Case{"hang-up signal", {}}, Case{"hang-up ignored", {SIGHUP}}}) {
    Session session(SessionOptions{.ignoredSignals = c.ignored});
    ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << c.name;
    session.HangUp();
    const std::optional<int> status = session.WaitExit(3s);
    ASSERT_TRUE(status.has_value()) << c.name << ": still running";
    if (c.ignored.empty()) {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << c.name << *status;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.name << *status;
    }
  }
}

// Guards typing blind at `quad3 > results.txt`: the screen is drawn on the
// controlling terminal, and the file gets only the final screen.
TEST(Redirected, OutputToAFileDrawsOnTheTerminalAndLeavesTheFarewellInTheFile) {
  const TempDir dir;
  Session session(SessionOptions{.stdoutFile = dir.Path("out")});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << session.terminal().Text();
  EXPECT_EQ(session.Settings().c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw while running";
  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(session.terminal().Text(), ScreenText("farewell"));
  EXPECT_EQ(dir.Read("out"), ScreenText("farewell"));
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// The descriptors of `pid` open on a terminal.
int TerminalDescriptors(pid_t pid) {
  int count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry, error).string();
    if (target.starts_with("/dev/pts/") || target == "/dev/tty") ++count;
  }
  return count;
}

// Guards a script run from an interactive shell touching the user's terminal:
// keys from a pipe and output to a file never open the controlling terminal.
TEST(Redirected, KeysAndOutputBothRedirectedLeaveTheTerminalAlone) {
  const TempDir dir;
  const std::string keys = dir.Path("keys");
  ASSERT_EQ(mkfifo(keys.c_str(), 0600), 0);
  // Held open for writing so that the program waits for more keys.
  const int script = open(keys.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(script, 0);
  Session session(SessionOptions{.stdinFile = keys, .stdoutFile = dir.Path("out")});
  const std::string_view typed = "y14.2\rx";
  ASSERT_EQ(write(script, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_TRUE(session.WaitFor([&] {
    int unread = 0;
    return ioctl(script, FIONREAD, &unread) == 0 && unread == 0;
  })) << "keys not taken";
  EXPECT_EQ(TerminalDescriptors(session.pid()), 1) << "only standard error";
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << "not raw";
  close(script);

  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(dir.Read("out"), ScreenText("results_14_2"));
  EXPECT_TRUE(session.output().empty())
      << session.output().size() << " bytes to the terminal; none may go there, not even a bell";
}

// Guards a screen of escape sequences in an editor's shell buffer, wherever a
// live screen would be drawn.
TEST(Redirected, DumbTerminalGetsOneLineOnStandardErrorAndStatusOne) {
  const TempDir dir;
  const std::string keys = dir.Write("keys", "n");
  struct Case {
    const char* name;
    std::string stdinFile;
    std::string stdoutFile;
  };
  for (const Case& c :
       {Case{"at the terminal", "", ""}, Case{"output to a file", "", dir.Path("out")},
        Case{"keys from a file", keys, ""}}) {
    Session session(SessionOptions{.environment = {{"TERM", "dumb"}},
                                   .stdinFile = c.stdinFile,
                                   .stdoutFile = c.stdoutFile,
                                   .stderrFile = dir.Path("err")});
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value()) << c.name;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << c.name << *status;
    EXPECT_EQ(dir.Read("err"),
              "quad3: this terminal (TERM=dumb) cannot show a full screen;\n"
              "run it in a terminal emulator, or pipe keys in and redirect its output\n")
        << c.name;
    EXPECT_TRUE(session.output().empty()) << c.name << ": " << session.output().size() << " bytes";
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << c.name;
  }
}

// A terminal that names no type is taken for an ANSI one.
TEST(Redirected, UnsetOrEmptyTermDrawsTheScreen) {
  for (const std::optional<std::string>& term :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    Session session(SessionOptions{.environment = {{"TERM", term}}});
    EXPECT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << session.terminal().Text();
    session.Type("n");
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  }
}

// Output into a pipe: nothing live, the final screen as plain text at the end.
TEST(Pipe, AnswerNoPrintsTheFarewellScreen) {
  const auto run =
      testing::RunShell(std::string("bash -o pipefail -c \"printf n | LC_ALL=C.UTF-8 timeout 10 ") +
                        testing::kProgramCommand + " | cat\"");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("farewell"));
}

}  // namespace
}  // namespace quad3
