#pragma once
// The built program on the slave side of a fresh pseudo-terminal in cooked
// mode, with everything it writes kept and fed to an emulator. Every wait is
// bounded; whatever is still running at the end is killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/terminal_settings.h"
#include "tests/support/virtual_terminal.h"

extern char** environ;

namespace quad3::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The sessions' ALSA configuration unless a test gives its own: no device,
// so every tone rings the terminal's bell.
inline constexpr const char* kNoSoundDeviceConfig = QUAD3_E2E_DIR "/no_sound_device.conf";

struct SessionOptions {
  unsigned short rows = kRows;
  unsigned short columns = kColumns;
  // Over the test's own environment and the defaults below; nullopt unsets.
  std::map<std::string, std::optional<std::string>> environment = {};
  // Signals the program finds ignored at start, as under nohup.
  std::vector<int> ignoredSignals = {};
  // Started the way a shell starts a job: its own process group in the
  // foreground, under a parent that waits for it to stop. A program that
  // forkpty starts directly leads an orphaned process group, whose stops the
  // kernel refuses.
  bool asJob = false;
  // Files that take the place of the terminal as standard input, output or
  // error; the terminal stays the controlling one.
  std::string stdinFile = {};
  std::string stdoutFile = {};
  std::string stderrFile = {};
  // Standard input or output closed, as by `quad3 <&-` or `quad3 >&-`.
  bool closedStdin = false;
  bool closedStdout = false;
  // A file-size limit, as `ulimit -f` sets, in bytes.
  std::optional<rlim_t> fileSizeLimit = {};
  // Started in a session of its own, as by `setsid -w`: the terminal is still
  // its standard descriptors but no longer its controlling terminal.
  bool detached = false;
  // The terminal can no longer be opened by its name once the program has it.
  bool lockedTerminal = false;
};

class Session {
 public:
  explicit Session(SessionOptions options = {})
      : options_(std::move(options)), terminal_(options_.rows, options_.columns) {
    const std::vector<std::string> environment = Environment();
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = options_.rows;
    size.ws_col = options_.columns;
    int go[2];
    EXPECT_EQ(pipe(go), 0);
    EXPECT_EQ(pipe2(report_, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(control_, O_CLOEXEC), 0);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // Held until the parent has recorded the settings the program found.
      char byte;
      close(go[1]);
      if (read(go[0], &byte, 1) != 1) _exit(126);
      close(go[0]);
      if (options_.asJob) RunAsJob(envp.data());
      if (options_.detached) RunDetached(envp.data());
      Exec(envp.data());
    }
    close(go[0]);
    close(report_[1]);
    close(control_[0]);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    tcgetattr(master_, &initial_);
    if (options_.lockedTerminal) {
      int locked = 1;
      EXPECT_EQ(ioctl(master_, TIOCSPTLCK, &locked), 0);
    }
    EXPECT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    if (options_.asJob) {
      EXPECT_TRUE(Report(&job_, sizeof job_)) << "no job started";
    }
  }

  ~Session() {
    if (!status_) {
      if (job_ > 0) kill(-job_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    HangUp();
    close(report_[0]);
    close(control_[1]);
  }

  VirtualTerminal& terminal() { return terminal_; }
  const std::string& output() const { return output_; }
  // The program's process: the job itself when started as one.
  pid_t pid() const { return options_.asJob ? job_ : pid_; }
  const termios& initial() const { return initial_; }
  termios Settings() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }

  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Types `keys` and returns once the program has read them: its count of
  // bytes read goes up by their number.
  bool TypeAndWaitRead(std::string_view keys) {
    const long before = BytesRead();
    Type(keys);
    return WaitFor([&] { return BytesRead() >= before + static_cast<long>(keys.size()); });
  }

  void Resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    terminal_.Resize(rows, columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // The terminal stops taking what the program writes, as one that got XOFF
  // or sits at the end of a stalled link; what is already written stays unread.
  void StopReading() { reading_ = false; }
  // Bytes the program wrote that the terminal has not taken yet.
  int Unread() const {
    int count = 0;
    return ioctl(master_, FIONREAD, &count) == 0 ? count : -1;
  }

  // The terminal's far side goes away, as when its window is closed.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // Reads the program's output until `done` holds for what it shows.
  bool WaitFor(const std::function<bool()>& done, Clock::duration timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Pump();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  bool WaitForScreen(const std::string& text) {
    return WaitFor([&] { return terminal_.Text() == text; });
  }
  bool Running() {
    Pump();
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    return false;
  }

  // The wait status once the program has ended, or nothing after `timeout`.
  // A job's status comes as an exit code: its own, or 128 + the signal.
  std::optional<int> WaitExit(Clock::duration timeout = 10s) {
    WaitFor([&] { return !Running(); }, timeout);
    Pump();
    return status_;
  }

  // For a job: true once its parent saw it stop and took the terminal back.
  bool WaitStopped() {
    char event = 0;
    return Report(&event, 1) && event == 'S';
  }
  // For a job: gives it the terminal again and continues it.
  void Continue() { ASSERT_EQ(write(control_[1], "c", 1), 1); }
  // For a job: continues it while the parent keeps the terminal, as a
  // launcher might that knows nothing of job control.
  void ContinueInTheBackground() { ASSERT_EQ(write(control_[1], "b", 1), 1); }

 private:
  std::vector<std::string> Environment() const {
    std::map<std::string, std::optional<std::string>> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      const std::size_t equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      variables[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
    }
    // A UTF-8 xterm unless a test says otherwise, whatever the tests run under.
    variables["TERM"] = "xterm-256color";
    variables["LC_ALL"] = "C.UTF-8";
    // Tones go where the tests say, never to the machine's speakers: not a
    // remote session, and the sessions' own sound configuration.
    variables["SSH_CONNECTION"] = std::nullopt;
    variables["SSH_TTY"] = std::nullopt;
    variables["ALSA_CONFIG_PATH"] = kNoSoundDeviceConfig;
    for (const auto& [name, value] : options_.environment) variables[name] = value;
    std::vector<std::string> environment;
    for (const auto& [name, value] : variables) {
      if (value) environment.push_back(name + "=" + *value);
    }
    return environment;
  }

  [[noreturn]] void Exec(char** envp) {
    // Whatever the test runner blocked or ignored, the program finds only what the test asks for.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig <= SIGRTMAX; ++sig) signal(sig, SIG_DFL);
    for (int sig : options_.ignoredSignals) signal(sig, SIG_IGN);
    if (options_.fileSizeLimit) {
      const rlimit limit{*options_.fileSizeLimit, *options_.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    Redirect(options_.stdinFile, O_RDONLY, STDIN_FILENO);
    Redirect(options_.stdoutFile, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    Redirect(options_.stderrFile, O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
    if (options_.closedStdin) close(STDIN_FILENO);
    if (options_.closedStdout) close(STDOUT_FILENO);
    const std::array<const char*, 3> argv{testing::kProgramArgv[0], testing::kProgramArgv[1],
                                          nullptr};
    execve(argv[0], const_cast<char**>(argv.data()), envp);
    _exit(127);
  }

  static void Redirect(const std::string& file, int flags, int fd) {
    if (file.empty()) return;
    const int opened = open(file.c_str(), flags, 0600);
    if (opened < 0 || dup2(opened, fd) < 0) _exit(122);
    close(opened);
  }

  // In the forkpty child: what a job-control shell does for one foreground job.
  [[noreturn]] void RunAsJob(char** envp) {
    // Taking the terminal back from the background must not stop this parent.
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      tcsetpgrp(STDIN_FILENO, getpid());
      for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP}) signal(sig, SIG_DFL);
      Exec(envp);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    if (write(report_[1], &job, sizeof job) != sizeof job) _exit(125);
    while (true) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED) != job) _exit(124);
      if (!WIFSTOPPED(status)) {
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      tcsetpgrp(STDIN_FILENO, getpgrp());
      char byte = 'S';
      if (write(report_[1], &byte, 1) != 1 || read(control_[0], &byte, 1) != 1) _exit(123);
      if (byte == 'c') tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
    }
  }

  // In the forkpty child: the program in a new session, its status passed on.
  [[noreturn]] void RunDetached(char** envp) {
    const pid_t program = fork();
    if (program == 0) {
      setsid();
      Exec(envp);
    }
    int status = 0;
    if (waitpid(program, &status, 0) != program) _exit(124);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }

  // All the program has read so far, from any descriptor.
  long BytesRead() const {
    std::ifstream io("/proc/" + std::to_string(pid()) + "/io");
    std::string name;
    long count = -1;
    while (io >> name >> count) {
      if (name == "rchar:") return count;
    }
    return -1;
  }

  // Reads `size` bytes the job's parent reports, keeping the emulator fed meanwhile.
  bool Report(void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    const auto deadline = Clock::now() + 10s;
    while (size > 0 && Clock::now() < deadline) {
      Pump();
      pollfd ready{report_[0], POLLIN, 0};
      if (poll(&ready, 1, 5) <= 0) continue;
      const ssize_t count = read(report_[0], bytes, size);
      if (count <= 0) return false;
      bytes += count;
      size -= static_cast<std::size_t>(count);
    }
    return size == 0;
  }

  void Pump() {
    if (master_ < 0 || !reading_) return;
    char bytes[4096];
    for (ssize_t n; (n = read(master_, bytes, sizeof bytes)) > 0;) {
      output_.append(bytes, n);
      terminal_.Feed(std::string_view(bytes, n));
    }
  }

  SessionOptions options_;
  VirtualTerminal terminal_;
  int master_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;
  int report_[2] = {-1, -1};
  int control_[2] = {-1, -1};
  termios initial_{};
  std::string output_;
  std::optional<int> status_;
  bool reading_ = true;
};

}  // namespace quad3::testing
