// Every signal the program takes, sent to the built program in a
// pseudo-terminal at each state a user can be in: it ends (or stops) by that
// signal, and the terminal is as it was before the start.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/terminal/terminal_guard.h"
#include "tests/e2e/pty_session.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::SameSettings;
using testing::ScreenText;
using testing::Session;
using testing::SessionOptions;

// qemu-user keeps the two highest real-time signals for itself: a program it
// runs can neither be sent them nor raise them.
constexpr const char* kUndeliverable =
    "under emulation: qemu-user cannot deliver the two highest real-time signals";
bool Undeliverable(int sig) {
  return testing::kEmulated && sig > SIGRTMAX - 2;
}

// What the system does with `sig` by default, found by raising it in a child.
enum class Default { kEnds, kStops, kNothing };

Default DefaultOf(int sig) {
  const pid_t child = fork();
  if (child == 0) {
    // A group of its own beside ours in the same session is never orphaned,
    // and the kernel discards TSTP, TTIN and TTOU sent to an orphaned group:
    // the test may run under a parent that has already gone, as in CI.
    setpgid(0, 0);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return Default::kStops;
  }
  return WIFSIGNALED(status) ? Default::kEnds : Default::kNothing;
}

// The real-time signals the C library keeps for itself, below SIGRTMIN.
bool LibrarysOwn(int sig) {
#ifdef SIGRTMIN
  return sig > 31 && sig < SIGRTMIN;
#else
  (void)sig;
  return false;
#endif
}

// Guards a signal the table leaves out: each one the C library lets a program
// catch, of all the system defines, is in it if its default would end or
// stop the program.
TEST(SignalTable, HoldsEverySignalWhoseDefaultEndsOrStopsTheProgram) {
  const std::vector<SignalRule> table = SignalTable();
  std::set<int> seen;
  for (const SignalRule& rule : table) {
    EXPECT_TRUE(seen.insert(rule.sig).second) << strsignal(rule.sig) << " twice";
  }
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    const bool catchable =
        sig != SIGKILL && sig != SIGSTOP && sigaction(sig, nullptr, &current) == 0;
    const auto rule =
        std::find_if(table.begin(), table.end(), [&](const SignalRule& r) { return r.sig == sig; });
    if (!catchable) {
      // Only KILL, STOP and the C library's own below SIGRTMIN.
      EXPECT_TRUE(sig == SIGKILL || sig == SIGSTOP || LibrarysOwn(sig)) << sig;
      EXPECT_EQ(rule, table.end()) << sig;
      continue;
    }
    if (Undeliverable(sig)) continue;
    switch (DefaultOf(sig)) {
      case Default::kEnds:
        ASSERT_NE(rule, table.end()) << strsignal(sig) << " (" << sig << ") is not taken";
        EXPECT_TRUE(rule->role == SignalRole::kEnd || rule->role == SignalRole::kCrash ||
                    ((sig == SIGPIPE || sig == SIGXFSZ) && rule->role == SignalRole::kIgnore))
            << strsignal(sig);
        break;
      case Default::kStops:
        ASSERT_NE(rule, table.end()) << strsignal(sig);
        EXPECT_EQ(rule->role, SignalRole::kStop) << strsignal(sig);
        break;
      case Default::kNothing:
        EXPECT_TRUE(rule == table.end() || rule->role == SignalRole::kContinue ||
                    rule->role == SignalRole::kResize)
            << strsignal(sig);
        break;
    }
  }
  if (testing::kEmulated) GTEST_SKIP() << kUndeliverable;
}

enum class State { kQuestion, kField, kTone, kNotice };
constexpr State kStates[] = {State::kQuestion, State::kField, State::kTone, State::kNotice};
const char* Name(State state) {
  switch (state) {
    case State::kQuestion:
      return "first question";
    case State::kField:
      return "field";
    case State::kTone:
      return "tone";
    case State::kNotice:
      return "notice";
  }
  return "";
}

// Brings a fresh session to `state`; false (with a failure) if it never gets there.
bool Reach(Session& session, State state) {
  if (state == State::kNotice) {
    return session.WaitFor([&] { return session.terminal().Text().starts_with("quad3 needs"); });
  }
  if (!session.WaitForScreen(ScreenText("introduction"))) return false;
  if (state == State::kField) {
    session.Type("y");
    return session.WaitForScreen(ScreenText("entry"));
  }
  if (state == State::kTone) {
    // The warning's two tones last some 280 ms; the first one's bell shows they started.
    session.Type("x");
    return session.WaitFor([&] { return session.terminal().bells() > 0; });
  }
  return true;
}

// The program's children, the sound worker among them.
std::vector<pid_t> Children(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

// Gone, or a zombie that nobody in this container reaps.
bool Gone(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
}

// Modes put back: the last wrap-off comes before a wrap-on, the cursor shows.
bool ModesPutBack(Session& session) {
  const std::string& output = session.output();
  const std::size_t wrapOn = output.rfind("\x1b[?7h");
  const std::size_t wrapOff = output.rfind("\x1b[?7l");
  return session.terminal().cursorVisible() && wrapOn != std::string::npos &&
         (wrapOff == std::string::npos || wrapOff < wrapOn);
}

void ExpectTerminalAsItWas(Session& session, const std::string& where) {
  EXPECT_TRUE(session.WaitFor([&] { return ModesPutBack(session); }, 2s)) << where;
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << where;
}

class EverySignal : public ::testing::TestWithParam<SignalRule> {};

TEST_P(EverySignal, EndsOrStopsTheProgramWithTheTerminalAsItWas) {
  const SignalRule rule = GetParam();
  if (Undeliverable(rule.sig)) GTEST_SKIP() << kUndeliverable;
  const bool stops = rule.role == SignalRole::kStop;
  for (State state : kStates) {
    const std::string where = std::string(strsignal(rule.sig)) + " at the " + Name(state);
    SessionOptions options{.asJob = stops};
    if (state == State::kNotice) {
      options.rows = 20;
      options.columns = 60;
    }
    Session session(options);
    ASSERT_TRUE(Reach(session, state)) << where << "\n" << session.terminal().Text();
    const std::vector<pid_t> children = Children(session.pid());
    kill(session.pid(), rule.sig);
    int ending = rule.sig;
    if (stops) {
      ASSERT_TRUE(session.WaitStopped()) << where;
      ExpectTerminalAsItWas(session, where + ", stopped");
      session.Continue();
      EXPECT_TRUE(session.WaitFor([&] {
        return (session.Settings().c_lflag & (ECHO | ICANON | ISIG)) == 0;
      })) << where
          << ": raw again";
      ending = SIGTERM;
      kill(session.pid(), ending);
    }
    const std::optional<int> status = session.WaitExit(5s);
    ASSERT_TRUE(status.has_value()) << where << ": still running";
    if (stops) {
      // A job's status is passed on as an exit code.
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + ending) << where << *status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == ending) << where << " " << *status;
    }
    ExpectTerminalAsItWas(session, where);
    for (pid_t child : children) {
      EXPECT_TRUE(session.WaitFor([&] { return Gone(child); }, 2s)) << where << ": " << child;
    }
  }
}

// Built with AddressSanitizer, as the program then is too (g++ says so by a
// macro, clang by a feature).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUAD3_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QUAD3_ADDRESS_SANITIZER)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Waits until the child runs a program other than this one: before its
// exec it is a copy of the test, with the test's dispositions.
bool Execed(pid_t pid) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  for (int tries = 0; tries < 200000; ++tries) {
    std::error_code error;
    const std::filesystem::path running = std::filesystem::read_symlink(exe, error);
    if (!error && running != self) return true;
    std::this_thread::sleep_for(10us);
  }
  return false;
}

// Right after the start, before the first wait: the first picture may be out
// already, with only the handlers of a crash in and every other signal held
// off until the rest go in. Sent at a spread of moments from the exec on,
// one of each role that ends the program (and a real-time one) ends it there
// too, the terminal as it was: untouched, or its modes put back.
TEST(SignalsAtTheStart, EndTheProgramWithTheTerminalAsItWas) {
  std::vector<int> signals{SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGRTMIN};
  // Until the program's own handlers go in, a sanitizer's runtime or the
  // emulator takes a crash itself and says so on the terminal.
  if (!kSanitized && !testing::kEmulated) signals.insert(signals.end(), {SIGSEGV, SIGABRT});
  for (const int sig : signals) {
    for (auto delay = 0us; delay <= 3000us; delay += 75us) {
      const std::string where =
          std::string(strsignal(sig)) + " " + std::to_string(delay.count()) + " us after the exec";
      Session session;
      ASSERT_TRUE(Execed(session.pid())) << where;
      std::this_thread::sleep_for(delay);
      kill(session.pid(), sig);
      const std::optional<int> status = session.WaitExit(5s);
      ASSERT_TRUE(status.has_value()) << where << ": still running";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << where << " " << *status;
      EXPECT_TRUE(session.output().empty() || ModesPutBack(session)) << where;
      EXPECT_TRUE(SameSettings(session.Settings(), session.initial())) << where;
    }
  }
}

std::string SignalName(const ::testing::TestParamInfo<SignalRule>& info) {
  const char* abbreviation = sigabbrev_np(info.param.sig);
  return abbreviation ? abbreviation : "RT" + std::to_string(info.param.sig - SIGRTMIN);
}

// The rules whose signal ends or stops the program.
std::vector<SignalRule> EndingOrStopping() {
  std::vector<SignalRule> rules = SignalTable();
  std::erase_if(rules, [](const SignalRule& rule) {
    return rule.role != SignalRole::kEnd && rule.role != SignalRole::kCrash &&
           rule.role != SignalRole::kStop;
  });
  return rules;
}

INSTANTIATE_TEST_SUITE_P(Table, EverySignal, ::testing::ValuesIn(EndingOrStopping()), SignalName);

}  // namespace
}  // namespace quad3
