#include "hosts/terminal/tone_alsa.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "console/square_wave.h"
#include "hosts/terminal/standard_error.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kSampleRate = 48000;
// About -12 dBFS (32768 x 10^(-12/20)); a square wave's RMS is its peak.
constexpr std::int16_t kAmplitude = 8231;
// The buffer asked of the device. The longest tone (226.6 ms) fits, so a tone
// goes in whole the moment it is handed over; the console hands the next one
// over while it plays, so the stream never runs dry between them and needs
// no silence in front.
constexpr unsigned kBufferUs = 250'000;
// How long leaving waits for the worker to let go of the device before the
// process goes on without it.
constexpr auto kStopWait = 100ms;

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

// Whether one of the library's plugins (PulseAudio's, PipeWire's, JACK's) is
// loaded. Plugins can leave threads and exit handlers behind that must not
// outlive the library's code, so after one the library stays loaded.
bool PluginLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const bool plugin =
            info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libasound_module_");
        if (plugin) *static_cast<bool*>(data) = true;
        return plugin ? 1 : 0;
      },
      &found);
  return found;
}

// Threads started meanwhile (ours and any a sound library starts from it)
// never take a signal meant for the program.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

struct ToneRequest {
  int frequency;
  Duration start;
  Duration length;
};

// What the program and the worker share. The worker holds it too, so that it
// stays valid for a worker the program had to leave behind.
struct Mailbox {
  Mailbox() : wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Mailbox() {
    if (wake >= 0) close(wake);
  }
  Mailbox(const Mailbox&) = delete;
  Mailbox& operator=(const Mailbox&) = delete;

  // Wakes the worker; never blocks.
  void Ring() const {
    const std::uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
  }

  const int wake;
  std::mutex mutex;
  std::condition_variable stopped;
  std::deque<ToneRequest> tones;
  bool silence = false;
  bool quit = false;
  // The worker has let go of the device and the library.
  bool done = false;
  std::atomic<bool> failed{false};
};

// The worker's side: everything that touches the library runs here, and
// only the mailbox is shared.
class Worker {
 public:
  Worker(std::shared_ptr<Mailbox> mail, const SoundDeviceOptions& options)
      : mail_(std::move(mail)),
        library_(options.library),
        device_(options.device),
        screenFd_(options.screenFd) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Run() {
    const bool opened = Load(library_, alsa_) && Open();
    if (opened) Serve();
    Stop();
    // The library's own code may only go once nothing of it runs any more.
    if (alsa_.handle != nullptr && !pluginUsed_) dlclose(alsa_.handle);
    const std::lock_guard lock(mail_->mutex);
    mail_->failed = !opened;
    mail_->done = true;
    mail_->stopped.notify_all();
  }

 private:
  struct Mail {
    std::deque<ToneRequest> tones;
    bool silence = false;
    bool quit = false;
  };

  void Serve() {
    while (true) {
      Mail mail = TakeMail();
      if (mail.quit) return;
      if (mail.silence) Stop();
      for (const ToneRequest& tone : mail.tones) Queue(tone);
      Write();
      if (pending_.empty() && waves_.End() && Clock() >= *waves_.End()) PlayOut();
      Wait();
    }
  }

  Mail TakeMail() {
    std::uint64_t rings = 0;
    (void)!read(mail_->wake, &rings, sizeof rings);
    const std::lock_guard lock(mail_->mutex);
    Mail mail{std::move(mail_->tones), std::exchange(mail_->silence, false), mail_->quit};
    mail_->tones.clear();
    return mail;
  }

  // Host time is the steady clock's own.
  static Duration Clock() { return std::chrono::steady_clock::now().time_since_epoch(); }

  bool Open() {
    snd_pcm_t* handle = nullptr;
    bool ok = false;
    {
      const QuietStandardErrorOnScreen quiet(screenFd_);
      // Non-blocking, so that a device another program holds fails at once.
      ok = alsa_.open(&handle, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) >= 0;
      if (ok) {
        pcm_ = handle;
        ok = Configure();
      }
    }
    pluginUsed_ = pluginUsed_ || PluginLoaded();
    // The device keeps what it needs of the configuration; the library's
    // copy of every file it read goes.
    alsa_.freeConfiguration();
    if (!ok) Close();
    return ok;
  }

  // 48 kHz mono 16-bit, started by its first frame rather than a full buffer.
  bool Configure() {
    if (alsa_.setParams(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                        kBufferUs) < 0) {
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
  void Queue(const ToneRequest& tone) {
    if (!waves_.Continues(tone.start)) PlayOut();
    // A device that went away loses this tone; the next one tries again.
    if (pcm_ == nullptr && !Open()) return;
    waves_.Append(tone.frequency, tone.start, tone.length, pending_);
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

  // Until the mailbox rings, the device has room for frames that wait, or
  // the run is due to end. Nothing else wakes the worker.
  void Wait() {
    std::vector<pollfd> fds{{mail_->wake, POLLIN, 0}};
    std::optional<Duration> until;
    if (written_ < pending_.size() && pcm_ != nullptr) {
      const int count = std::max(0, alsa_.pollCount(pcm_));
      fds.resize(1 + static_cast<std::size_t>(count));
      alsa_.pollDescriptors(pcm_, fds.data() + 1, static_cast<unsigned>(count));
    } else if (waves_.End()) {
      until = *waves_.End();
    }
    timespec wait{};
    if (until) {
      const auto left = std::max(Duration{0}, *until - Clock()).count();
      wait = {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    }
    if (ppoll(fds.data(), fds.size(), until ? &wait : nullptr, nullptr) > 0 && fds.size() > 1) {
      // Some plugins only clear their descriptor here.
      unsigned short revents = 0;
      alsa_.pollRevents(pcm_, fds.data() + 1, static_cast<unsigned>(fds.size() - 1), &revents);
    }
  }

  std::shared_ptr<Mailbox> mail_;
  std::string library_;
  std::string device_;
  int screenFd_;
  AlsaLibrary alsa_;
  bool pluginUsed_ = false;
  snd_pcm_t* pcm_ = nullptr;
  SquareWaveStream waves_{kSampleRate, kAmplitude};
  // Frames laid but not yet taken by the device, from `written_` on.
  std::vector<std::int16_t> pending_;
  std::size_t written_ = 0;
};

class SoundDeviceOutput final : public ToneOutput {
 public:
  explicit SoundDeviceOutput(std::shared_ptr<Mailbox> mail) : mail_(std::move(mail)) {}

  // A device that hangs keeps its worker: the process goes on without it.
  ~SoundDeviceOutput() override {
    if (!worker_.joinable()) return;
    std::unique_lock lock(mail_->mutex);
    mail_->quit = true;
    mail_->tones.clear();
    mail_->Ring();
    const bool done = mail_->stopped.wait_for(lock, kStopWait, [this] { return mail_->done; });
    lock.unlock();
    if (done) {
      worker_.join();
    } else {
      worker_.detach();
    }
  }
  SoundDeviceOutput(const SoundDeviceOutput&) = delete;
  SoundDeviceOutput& operator=(const SoundDeviceOutput&) = delete;

  bool Begin(const SoundDeviceOptions& options) {
    try {
      const AllSignalsBlocked blocked;
      worker_ = std::thread([mail = mail_, options] { Worker(mail, options).Run(); });
    } catch (const std::system_error&) {
      return false;  // no thread to spare: the bell will do
    }
    return true;
  }

  void Start(int frequency, Duration start, Duration length) override {
    {
      const std::lock_guard lock(mail_->mutex);
      mail_->tones.push_back({frequency, start, length});
    }
    mail_->Ring();
  }

  void Silence() override {
    {
      const std::lock_guard lock(mail_->mutex);
      mail_->tones.clear();
      mail_->silence = true;
    }
    mail_->Ring();
  }

  ToneKind Kind() const override { return ToneKind::kSoundDevice; }
  bool Failed() const override { return mail_->failed; }

 private:
  std::shared_ptr<Mailbox> mail_;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<ToneOutput> OpenSoundDevice(const SoundDeviceOptions& options) {
  auto mail = std::make_shared<Mailbox>();
  if (mail->wake < 0) return nullptr;
  auto output = std::make_unique<SoundDeviceOutput>(mail);
  if (!output->Begin(options)) return nullptr;
  return output;
}

}  // namespace quad3
