// The built program in a pseudo-terminal while something outside goes wrong:
// a sound device that hangs, a flood of keys, a terminal that stops reading.
// None of it may freeze the program or leave the terminal raw.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/support/alsa_config.h"
#include "tests/support/temp_dir.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::SameSettings;
using testing::ScreenText;
using testing::Session;
using testing::SessionOptions;

bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The default device writes into a FIFO that nobody opens (the device never
// opens), or that is held open and never read (it takes a little and then
// no more). Wrong keys, a bad key in the field, a design and N all go
// through, and the program ends at once, leaving the device behind.
TEST(StuckSoundDevice, HoldsUpNeitherTheSessionNorTheExit) {
  for (const bool readerOpen : {false, true}) {
    const testing::TempDir dir;
    const std::filesystem::path fifo = dir.path() / "speaker";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = readerOpen ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const std::filesystem::path config = dir.path() / "asound.conf";
    std::ofstream(config) << testing::RecordingAlsaConfig(fifo);
    Session session(SessionOptions{.environment = {{"ALSA_CONFIG_PATH", config.string()}}});
    ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << readerOpen;

    // More sound than a FIFO holds.
    session.Type("xxxxxxy");
    ASSERT_TRUE(session.WaitForScreen(ScreenText("entry"))) << readerOpen;
    session.Type("14X");
    ASSERT_TRUE(session.WaitForScreen(ScreenText("entry_bad_key"))) << readerOpen;
    session.Type("14.2\r");
    ASSERT_TRUE(session.WaitForScreen(ScreenText("results_after_bad_key"))) << readerOpen;
    session.Type("n");
    const auto typed = Clock::now();
    const std::optional<int> status = session.WaitExit(5s);
    ASSERT_TRUE(status.has_value()) << readerOpen << ": still running";
    EXPECT_LT(Clock::now() - typed, 2s) << readerOpen;
    EXPECT_TRUE(ExitedWith(status, 0)) << readerOpen << " " << *status;
    EXPECT_EQ(session.terminal().Text(), ScreenText("farewell")) << readerOpen;
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << readerOpen;
    if (reader >= 0) close(reader);
  }
}

std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The sound device is driven from a process of its own: the library, its
// threads and its memory never enter the program, even while the worker is
// stuck in a device.
TEST(SoundWorker, KeepsTheLibraryOutOfTheProgram) {
  const testing::TempDir dir;
  const std::filesystem::path fifo = dir.path() / "speaker";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path config = dir.path() / "asound.conf";
  std::ofstream(config) << testing::RecordingAlsaConfig(fifo);
  Session session(SessionOptions{.environment = {{"ALSA_CONFIG_PATH", config.string()}}});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  session.Type("x");

  const pid_t program = session.pid();
  pid_t worker = 0;
  ASSERT_TRUE(session.WaitFor([&] {
    std::istringstream(ProcFile(program, "task/" + std::to_string(program) + "/children")) >>
        worker;
    return worker > 0 && ProcFile(worker, "maps").find("libasound") != std::string::npos;
  })) << "no sound worker with the library loaded";
  EXPECT_EQ(ProcFile(program, "maps").find("libasound"), std::string::npos);
  const auto tasks = std::filesystem::path("/proc") / std::to_string(program) / "task";
  const auto threads = std::distance(std::filesystem::directory_iterator(tasks),
                                     std::filesystem::directory_iterator{});
  session.Type("n");
  EXPECT_TRUE(ExitedWith(session.WaitExit(2s), 0));
  if (testing::kEmulated) GTEST_SKIP() << "the thread count under emulation: qemu adds a thread";
  EXPECT_EQ(threads, 1);
}

// A held key or a paste at the question: the type-ahead keeps 15 keys and
// drops the rest, so N, pressed once the user lets go, is answered at once
// and not after minutes of warnings.
TEST(KeyFlood, NAfterTwoHundredWrongKeysIsAnsweredPromptly) {
  Session session;
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  session.Type(std::string(200, 'x'));
  session.WaitFor([] { return false; }, 6s);
  ASSERT_TRUE(session.Running());
  session.Type("n");
  const std::optional<int> status = session.WaitExit(1500ms);
  ASSERT_TRUE(status.has_value()) << "still warning";
  EXPECT_TRUE(ExitedWith(status, 0)) << *status;
  EXPECT_EQ(session.terminal().Text(), ScreenText("farewell"));
}

// A terminal that stops reading (XOFF, a stalled link) while redraws pile up
// until the program's write can go no further: TERM still ends it at once,
// with the terminal's settings put back.
TEST(StuckTerminal, TermEndsAProgramWhoseWriteIsHeldUp) {
  Session session;
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  session.StopReading();
  int unread = -1;
  int unchanged = 0;
  for (int resize = 0; resize < 2000 && unchanged < 40; ++resize) {
    // Every resize redraws the whole screen.
    session.Resize(kRows + resize % 2, kColumns);
    std::this_thread::sleep_for(5ms);
    const int now = session.Unread();
    unchanged = now == unread ? unchanged + 1 : 0;
    unread = now;
  }
  // The master's own buffer holds 4095 bytes; the kernel queues more behind it.
  ASSERT_EQ(unchanged, 40) << "the terminal's buffer never filled";
  ASSERT_GE(unread, 4095);
  ASSERT_TRUE(session.Running());

  kill(session.pid(), SIGTERM);
  const auto sent = Clock::now();
  std::optional<int> status;
  while (!status && Clock::now() - sent < 1500ms) {
    int raw = 0;
    if (waitpid(session.pid(), &raw, WNOHANG) == session.pid()) status = raw;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(status.has_value()) << "still running 1.5 s after TERM";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// Standard input closed at a terminal reads as the end of the input: the
// program ends at once, as when a script runs out, instead of waiting for good.
TEST(ClosedStandardInput, EndsAtOnceWithStatusZero) {
  Session session(SessionOptions{.closedStdin = true});
  const std::optional<int> status = session.WaitExit(3s);
  ASSERT_TRUE(status.has_value()) << "still waiting";
  EXPECT_TRUE(ExitedWith(status, 0)) << *status;
  EXPECT_EQ(session.terminal().Text(), ScreenText("introduction"));
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// A file-size limit makes the write fail instead of ending the program.
TEST(FileSizeLimit, IsStatusOneAndAMessageWithTheTerminalPutBack) {
  const testing::TempDir dir;
  Session session(SessionOptions{.stdoutFile = dir.Path("out"), .fileSizeLimit = 0});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWith(status, 1)) << *status;
  // After the terminal is put back, on standard error: the terminal here.
  EXPECT_TRUE(session.output().ends_with("quad3: cannot write the screen: File too large\r\n"))
      << session.output().substr(session.output().size() - 80);
  EXPECT_TRUE(session.terminal().cursorVisible());
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// Y, then a frequency once the field is open (it drains keys typed before it).
bool Design(Session& session, const std::string& frequency, const std::string& results) {
  session.Type("y");
  if (!session.WaitForScreen(ScreenText("entry"))) return false;
  session.Type(frequency + "\r");
  return session.WaitForScreen(ScreenText(results));
}

// Fills a pipe until it takes no more; the bytes written.
std::string Fill(int fd) {
  const std::string block(4096, '.');
  std::string written;
  while (write(fd, block.data(), block.size()) > 0) written += block;
  return written;
}

// A FIFO for the program's output whose reader, held open here, has
// stalled: it is full, so the program's writes to it wait.
class StalledFifo {
 public:
  StalledFifo() {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    reader = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader, 0);
    filler = Fill(reader);
  }
  ~StalledFifo() {
    if (reader >= 0) close(reader);
  }
  StalledFifo(const StalledFifo&) = delete;
  StalledFifo& operator=(const StalledFifo&) = delete;

  const testing::TempDir dir;
  const std::string path = dir.Path("out");
  int reader = -1;
  std::string filler;  // what it holds at first
};

// Output into a pipe whose reader has stalled: the live screen and the keys
// go on, and at the end the terminal is put back before the record's write
// waits, which TERM, or Ctrl+C from the cooked terminal, still ends.
TEST(StalledOutput, HoldsUpNeitherTheScreenNorTheTerminal) {
  struct Case {
    const char* name;
    std::function<void(Session&)> end;
    int sig;
  };
  for (const Case& c : {Case{"TERM", [](Session& s) { kill(s.pid(), SIGTERM); }, SIGTERM},
                        Case{"Ctrl+C", [](Session& s) { s.Type("\x03"); }, SIGINT}}) {
    const StalledFifo fifo;
    Session session(SessionOptions{.stdoutFile = fifo.path});
    ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << c.name;
    ASSERT_TRUE(Design(session, "14.2", "results_14_2")) << c.name;
    ASSERT_TRUE(Design(session, "500", "results_500")) << c.name;
    session.Type("n");
    ASSERT_TRUE(session.WaitForScreen(ScreenText("farewell"))) << c.name;
    EXPECT_TRUE(session.WaitFor([&] {
      return SameSettings(session.Settings(), session.initial());
    })) << c.name
        << ": the terminal waits for the record";
    EXPECT_TRUE(session.terminal().cursorVisible()) << c.name;
    ASSERT_TRUE(session.Running()) << c.name;
    c.end(session);
    const std::optional<int> status = session.WaitExit(2s);
    ASSERT_TRUE(status.has_value()) << c.name << ": still waiting";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) << c.name << " " << *status;
  }
}

// Asleep in a write to a pipe.
bool BlockedInAPipeWrite(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  wchan >> where;
  return where.find("pipe_write") != std::string::npos;
}

// The record's final write held up by a stalled reader, the terminal already
// given back: each stop signal stops the program there at once, as any
// program stops, CONT resumes the write, and TERM still ends it.
TEST(StalledOutput, StopSignalsStopTheBlockedFinalWriteAndContResumesIt) {
  const StalledFifo fifo;
  Session session(SessionOptions{.asJob = true, .stdoutFile = fifo.path});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  ASSERT_TRUE(Design(session, "14.2", "results_14_2"));
  session.Type("n");
  ASSERT_TRUE(session.WaitForScreen(ScreenText("farewell")));
  const auto writing = [&] { return BlockedInAPipeWrite(session.pid()); };
  ASSERT_TRUE(session.WaitFor(writing)) << "not waiting in the record's write";
  ASSERT_TRUE(SameSettings(session.Settings(), session.initial()));

  for (const int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    kill(session.pid(), sig);
    ASSERT_TRUE(session.WaitStopped()) << strsignal(sig) << " held off";
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << strsignal(sig);
    session.Continue();
    EXPECT_TRUE(session.WaitFor(writing)) << strsignal(sig) << ": the write not resumed";
  }
  kill(session.pid(), SIGTERM);
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still waiting after TERM";
  EXPECT_TRUE(ExitedWith(status, 128 + SIGTERM)) << *status;
}

// A reader that only falls behind gets every design and the farewell in the end.
TEST(StalledOutput, AReaderThatCatchesUpGetsTheWholeRecord) {
  const StalledFifo fifo;
  const int reader = fifo.reader;
  const std::string& filler = fifo.filler;
  Session session(SessionOptions{.stdoutFile = fifo.path});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  ASSERT_TRUE(Design(session, "14.2", "results_14_2"));
  ASSERT_TRUE(Design(session, "500", "results_500"));
  session.Type("n");
  ASSERT_TRUE(session.WaitForScreen(ScreenText("farewell")));
  std::string got;
  std::optional<int> status;
  const auto deadline = Clock::now() + 5s;
  while (!status && Clock::now() < deadline) {
    char bytes[4096];
    for (ssize_t n; (n = read(reader, bytes, sizeof bytes)) > 0;) got.append(bytes, n);
    if (!session.Running()) status = session.WaitExit(0s);
    std::this_thread::sleep_for(5ms);
  }
  char bytes[4096];
  for (ssize_t n; (n = read(reader, bytes, sizeof bytes)) > 0;) got.append(bytes, n);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWith(status, 0)) << *status;
  EXPECT_EQ(got, filler + ScreenText("results_14_2") + ScreenText("results_500") +
                     ScreenText("farewell"));
}

// `setsid -w quad3 > out`: no controlling terminal, so the screen is drawn
// on the terminal standard input names; where that cannot be opened,
// nothing is touched and the program says why.
TEST(NoControllingTerminal, DrawsOnStandardInputsTerminalOrSaysThereIsNone) {
  const testing::TempDir dir;
  {
    Session session(SessionOptions{.stdoutFile = dir.Path("out"), .detached = true});
    ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction"))) << session.terminal().Text();
    session.Type("n");
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(ExitedWith(status, 0)) << *status;
    EXPECT_EQ(dir.Read("out"), ScreenText("farewell"));
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
  }
  Session session(SessionOptions{.stdoutFile = dir.Path("out"),
                                 .stderrFile = dir.Path("err"),
                                 .detached = true,
                                 .lockedTerminal = true});
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(ExitedWith(status, 1)) << *status;
  EXPECT_EQ(dir.Read("err"), "quad3: no terminal to draw the screen on\n");
  EXPECT_EQ(dir.Read("out"), "");
  EXPECT_TRUE(session.output().empty()) << session.output().size() << " bytes";
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// `quad3 > results.txt` at a terminal: each design is in the file as soon as
// it shows, so a kill keeps the ones made.
TEST(Redirected, EveryDesignIsInTheFileAsItShowsAndAKillKeepsThem) {
  const testing::TempDir dir;
  Session session(SessionOptions{.stdoutFile = dir.Path("out")});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  ASSERT_TRUE(Design(session, "14.2", "results_14_2")) << session.terminal().Text();
  EXPECT_TRUE(session.WaitFor([&] { return dir.Read("out") == ScreenText("results_14_2"); }));
  ASSERT_TRUE(Design(session, "500", "results_500"));
  const std::string both = ScreenText("results_14_2") + ScreenText("results_500");
  EXPECT_TRUE(session.WaitFor([&] { return dir.Read("out") == both; })) << dir.Read("out");
  kill(session.pid(), SIGTERM);
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
  EXPECT_EQ(dir.Read("out"), both);
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

}  // namespace
}  // namespace quad3
