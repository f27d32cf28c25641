#include "hosts/terminal/tone_alsa.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/square_wave.h"
#include "hosts/terminal/poll_with_mask.h"
#include "hosts/terminal/private_descriptor.h"

namespace quad3 {
namespace {

// The buffer asked of the device. The longest tone (226.6 ms) fits, so a tone
// goes in whole the moment it is handed over; the console hands the next one
// over while it plays, so the stream never runs dry between them and needs
// no silence in front.
constexpr unsigned kBufferUs = 250'000;
// How long leaving waits for the worker to let go of the device before it is
// ended without that.
constexpr int kStopWaitMs = 100;

// The library prints its errors on standard error, which is the screen.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct AlsaLibrary {
  void* handle = nullptr;
  decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
  decltype(&snd_config_update_free_global) freeConfiguration = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_sw_params_malloc) swParamsMalloc = nullptr;
  decltype(&snd_pcm_sw_params_free) swParamsFree = nullptr;
  decltype(&snd_pcm_sw_params_current) swParamsCurrent = nullptr;
  decltype(&snd_pcm_sw_params_set_start_threshold) setStartThreshold = nullptr;
  decltype(&snd_pcm_sw_params) swParams = nullptr;
  decltype(&snd_pcm_nonblock) nonblock = nullptr;
  decltype(&snd_pcm_poll_descriptors_count) pollCount = nullptr;
  decltype(&snd_pcm_poll_descriptors) pollDescriptors = nullptr;
  decltype(&snd_pcm_poll_descriptors_revents) pollRevents = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_drain) drain = nullptr;
  decltype(&snd_pcm_prepare) prepare = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

bool Load(const std::string& name, AlsaLibrary& alsa) {
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  const bool complete =
      Bind(library, "snd_lib_error_set_handler", alsa.setErrorHandler) &&
      Bind(library, "snd_config_update_free_global", alsa.freeConfiguration) &&
      Bind(library, "snd_pcm_open", alsa.open) &&
      Bind(library, "snd_pcm_set_params", alsa.setParams) &&
      Bind(library, "snd_pcm_sw_params_malloc", alsa.swParamsMalloc) &&
      Bind(library, "snd_pcm_sw_params_free", alsa.swParamsFree) &&
      Bind(library, "snd_pcm_sw_params_current", alsa.swParamsCurrent) &&
      Bind(library, "snd_pcm_sw_params_set_start_threshold", alsa.setStartThreshold) &&
      Bind(library, "snd_pcm_sw_params", alsa.swParams) &&
      Bind(library, "snd_pcm_nonblock", alsa.nonblock) &&
      Bind(library, "snd_pcm_poll_descriptors_count", alsa.pollCount) &&
      Bind(library, "snd_pcm_poll_descriptors", alsa.pollDescriptors) &&
      Bind(library, "snd_pcm_poll_descriptors_revents", alsa.pollRevents) &&
      Bind(library, "snd_pcm_writei", alsa.writei) &&
      Bind(library, "snd_pcm_recover", alsa.recover) && Bind(library, "snd_pcm_drop", alsa.drop) &&
      Bind(library, "snd_pcm_drain", alsa.drain) &&
      Bind(library, "snd_pcm_prepare", alsa.prepare) && Bind(library, "snd_pcm_close", alsa.close);
  if (!complete) {
    dlclose(library);
    return false;
  }
  alsa.handle = library;
  // Before any other call into the library, whose default handler prints.
  alsa.setErrorHandler(IgnoreAlsaMessage);
  return true;
}

// What the program tells the worker, and the one thing the worker tells the
// program: that the device would not open.
struct Message {
  enum Kind : char { kTone = 'T', kSilence = 'S', kFailed = 'F' } kind;
  ScheduledTone tone;
};

// The worker, in a process of its own: everything that touches the library
// runs there, and only messages on `channel` pass between it and the program.
class Worker {
 public:
  Worker(int channel, const SoundDeviceOptions& options)
      : channel_(channel), library_(options.library), device_(options.device) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Run() {
    if (Load(library_, alsa_) && Open()) {
      Serve();
    } else {
      const Message failed{Message::kFailed, {}};
      (void)!send(channel_, &failed, sizeof failed, MSG_NOSIGNAL);
    }
    Stop();
  }

 private:
  struct Mail {
    std::deque<ScheduledTone> tones;
    bool silence = false;
    bool quit = false;
  };

  void Serve() {
    while (true) {
      Mail mail = CollectMail();
      if (mail.quit) return;
      if (mail.silence) Stop();
      for (const ScheduledTone& tone : mail.tones) Queue(tone);
      Write();
      if (pending_.empty() && waves_.End() && Clock() >= *waves_.End()) PlayOut();
      Wait();
    }
  }

  // Everything the program sent meanwhile; its end (or the program's) is the quit.
  Mail CollectMail() {
    Mail mail;
    Message message{};
    ssize_t size;
    while ((size = recv(channel_, &message, sizeof message, MSG_DONTWAIT)) > 0) {
      if (message.kind == Message::kSilence) {
        mail.tones.clear();
        mail.silence = true;
      } else if (message.kind == Message::kTone) {
        mail.tones.push_back(message.tone);
      }
    }
    mail.quit = size == 0 || (errno != EAGAIN && errno != EINTR);
    return mail;
  }

  // Host time is the steady clock's own.
  static Duration Clock() { return std::chrono::steady_clock::now().time_since_epoch(); }

  bool Open() {
    snd_pcm_t* handle = nullptr;
    // Non-blocking, so that a device another program holds fails at once.
    bool ok = alsa_.open(&handle, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0;
    if (ok) {
      pcm_ = handle;
      ok = Configure();
    }
    // The device keeps what it needs of the configuration; the library's
    // copy of every file it read goes.
    alsa_.freeConfiguration();
    if (!ok) Close();
    return ok;
  }

  // 48 kHz mono 16-bit, started by its first frame rather than a full buffer.
  bool Configure() {
    if (alsa_.setParams(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kToneSampleRate,
                        1, kBufferUs) < 0) {
      return false;
    }
    snd_pcm_sw_params_t* sw = nullptr;
    if (alsa_.swParamsMalloc(&sw) < 0) return false;
    const std::unique_ptr<snd_pcm_sw_params_t, decltype(alsa_.swParamsFree)> owner(
        sw, alsa_.swParamsFree);
    if (alsa_.swParamsCurrent(pcm_, sw) < 0 || alsa_.setStartThreshold(pcm_, sw, 1) < 0 ||
        alsa_.swParams(pcm_, sw) < 0) {
      return false;
    }
    // Again, for plugins that read the start threshold only when preparing
    // (PulseAudio's turns it into the server's prebuffer).
    return alsa_.prepare(pcm_) >= 0;
  }

  void Close() {
    if (pcm_ == nullptr) return;
    alsa_.close(pcm_);
    pcm_ = nullptr;
    alsa_.freeConfiguration();
  }

  // A tone due later than the run's end begins a run of its own, once the
  // last one has been played.
  void Queue(const ScheduledTone& tone) {
    if (!waves_.Continues(tone.start)) PlayOut();
    // A device that went away loses this tone; the next one tries again.
    if (pcm_ == nullptr && !Open()) return;
    waves_.Append(tone, pending_);
  }

  // Writes what the device takes now.
  void Write() {
    while (pcm_ != nullptr && written_ < pending_.size()) {
      const snd_pcm_sframes_t result =
          alsa_.writei(pcm_, pending_.data() + written_, pending_.size() - written_);
      if (result > 0) {
        written_ += static_cast<std::size_t>(result);
        continue;
      }
      if (result == 0 || result == -EAGAIN) return;
      // An underrun or a suspend starts the stream afresh; anything else
      // means the device is gone.
      if (alsa_.recover(pcm_, static_cast<int>(result), 1) < 0) Stop();
    }
    pending_.clear();
    written_ = 0;
  }

  // The run's last frames go out and are played before the device is given
  // back; from here the worker may wait for the device.
  void PlayOut() {
    if (!waves_.End()) return;
    if (pcm_ != nullptr && alsa_.nonblock(pcm_, 0) >= 0) {
      Write();
      if (pcm_ != nullptr) alsa_.drain(pcm_);
    }
    Stop();
  }

  // Cuts the sound and gives the device back.
  void Stop() {
    if (pcm_ != nullptr) alsa_.drop(pcm_);
    Close();
    pending_.clear();
    written_ = 0;
    waves_.Reset();
  }

  // Until the program sends something, the device has room for frames that
  // wait, or the run is due to end. Nothing else wakes the worker.
  void Wait() {
    std::vector<pollfd> fds{{channel_, POLLIN, 0}};
    std::optional<Duration> until;
    if (written_ < pending_.size() && pcm_ != nullptr) {
      const int count = std::max(0, alsa_.pollCount(pcm_));
      fds.resize(1 + static_cast<std::size_t>(count));
      alsa_.pollDescriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count));
    } else if (waves_.End()) {
      until = *waves_.End();
    }
    std::optional<Duration> wait;
    if (until) wait = *until - Clock();
    if (PollWithMask(fds.data(), fds.size(), wait, nullptr) > 0 && fds.size() > 1) {
      // Some plugins only clear their descriptor here.
      unsigned short revents = 0;
      alsa_.pollRevents(pcm_, fds.data() + 1, static_cast<unsigned>(fds.size() - 1), &revents);
    }
  }

  const int channel_;
  std::string library_;
  std::string device_;
  AlsaLibrary alsa_;
  snd_pcm_t* pcm_ = nullptr;
  SquareWaveStream waves_{kToneSampleRate, kToneAmplitude};
  // Frames laid but not yet taken by the device, from `written_` on.
  std::vector<std::int16_t> pending_;
  std::size_t written_ = 0;
};

// In the worker's process, right after the fork: nothing of the program's is
// kept but the channel, no signal of the program's reaches it, and it ends
// with the program however that ends. Never returns.
[[noreturn]] void RunWorker(int channel, pid_t program, const SoundDeviceOptions& options) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);
  sigset_t none;
  sigemptyset(&none);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Sound servers' client code prints on standard error from threads of its
  // own: where that is the screen's terminal it goes to /dev/null instead,
  // anywhere else (a log file) it stays. Asked before standard output, which
  // may be the screen, goes.
  const bool quietErrors =
      options.screenFd >= 0 && OnTheSameTerminal(STDERR_FILENO, options.screenFd);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (quietErrors) dup2(null, STDERR_FILENO);
  }
  // The channel as descriptor 3, and nothing above it: not the terminal, not
  // a pipe whose end the program watches.
  if (dup2(channel, 3) != 3) _exit(1);
  close_range(4, ~0U, 0);
  Worker(3, options).Run();
  // No exit handlers: they are the program's.
  _exit(0);
}

// The program's side: messages to the worker, which never wait, and the
// one word it may send back.
class SoundDeviceOutput final : public ToneOutput {
 public:
  SoundDeviceOutput(int channel, pid_t worker) : channel_(channel), worker_(worker) {}

  // The end of the channel tells the worker to give the device back, and it
  // gets a moment to do so; one that hangs in it is ended there and then.
  ~SoundDeviceOutput() override {
    shutdown(channel_, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    bool reaped = false;
    while (!reaped && std::chrono::steady_clock::now() < deadline) {
      // Its end of the channel closes as it exits; it is reaped a moment later.
      pollfd channel{ReadWorkerMessages() ? channel_ : -1, POLLIN, 0};
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      poll(&channel, 1, channel.fd < 0 ? 1 : static_cast<int>(std::max<long>(0, left.count())));
      reaped = waitpid(worker_, nullptr, WNOHANG) == worker_;
    }
    close(channel_);
    if (!reaped) {
      kill(worker_, SIGKILL);
      waitpid(worker_, nullptr, WNOHANG);
    }
  }
  SoundDeviceOutput(const SoundDeviceOutput&) = delete;
  SoundDeviceOutput& operator=(const SoundDeviceOutput&) = delete;

  // A worker too stuck to read loses what it is sent.
  void Start(const ScheduledTone& tone) override { Send({Message::kTone, tone}); }
  void Silence() override { Send({Message::kSilence, {}}); }

  // A worker that died (a plugin crashed it) makes no more sound either.
  void Update(Duration) override {
    if (!ReadWorkerMessages()) failed_ = true;
  }

  bool Failed() const override { return failed_; }
  // The worker's word, or its end of the channel closing, wakes the host.
  int NewsFd() const override { return failed_ ? -1 : channel_; }

 private:
  void Send(const Message& message) {
    (void)!send(channel_, &message, sizeof message, MSG_DONTWAIT | MSG_NOSIGNAL);
  }

  // Reads what the worker said; false once its end of the channel is closed.
  bool ReadWorkerMessages() {
    Message message{};
    ssize_t size;
    while ((size = recv(channel_, &message, sizeof message, MSG_DONTWAIT)) > 0) {
      failed_ = failed_ || message.kind == Message::kFailed;
    }
    return size < 0 && (errno == EAGAIN || errno == EINTR);
  }

  const int channel_;
  const pid_t worker_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ToneOutput> OpenSoundDevice(const SoundDeviceOptions& options) {
  int channel[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) return nullptr;
  const pid_t program = getpid();
  const pid_t worker = fork();
  if (worker == 0) {
    close(channel[0]);
    RunWorker(channel[1], program, options);
  }
  close(channel[1]);
  if (worker < 0) {
    close(channel[0]);
    return nullptr;
  }
  return std::make_unique<SoundDeviceOutput>(channel[0], worker);
}

}  // namespace quad3
