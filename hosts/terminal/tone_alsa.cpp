#include "hosts/terminal/tone_alsa.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "hosts/terminal/standard_error.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kSampleRate = 48000;
// About -12 dBFS (32768 x 10^(-12/20)); a square wave's RMS is its peak.
constexpr std::int16_t kAmplitude = 8231;
// How far the stream runs behind the program's clock. The next tone of a chirp
// is handed over exactly when the previous one is due to end, so without this
// lead the stream would run dry whenever either thread woke a little late.
constexpr Duration kLeadIn = 40ms;
// A tone due within this of the previous tone's end continues its stream;
// later than that the stream has (nearly) run dry and a new sequence begins.
constexpr Duration kJoinGap = kLeadIn / 2;
// The buffer asked of the device, in four periods.
constexpr unsigned kLatencyUs = 100'000;
// The longest the worker waits for room in the buffer before it looks again
// whether it should stop, so a stalled sound server never holds up the exit.
constexpr int kRoomWaitMs = 20;

// The library prints its errors on standard error, which is the screen.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct AlsaLibrary {
  decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) setParams = nullptr;
  decltype(&snd_pcm_get_params) getParams = nullptr;
  decltype(&snd_pcm_sw_params_malloc) swParamsMalloc = nullptr;
  decltype(&snd_pcm_sw_params_free) swParamsFree = nullptr;
  decltype(&snd_pcm_sw_params_current) swParamsCurrent = nullptr;
  decltype(&snd_pcm_sw_params_set_start_threshold) setStartThreshold = nullptr;
  decltype(&snd_pcm_sw_params) swParams = nullptr;
  decltype(&snd_pcm_nonblock) nonblock = nullptr;
  decltype(&snd_pcm_avail_update) availUpdate = nullptr;
  decltype(&snd_pcm_wait) wait = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_drop) drop = nullptr;
  decltype(&snd_pcm_prepare) prepare = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

std::optional<AlsaLibrary> LoadAlsa(const char* name) {
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  AlsaLibrary alsa;
  const bool complete =
      Bind(library, "snd_lib_error_set_handler", alsa.setErrorHandler) &&
      Bind(library, "snd_pcm_open", alsa.open) &&
      Bind(library, "snd_pcm_set_params", alsa.setParams) &&
      Bind(library, "snd_pcm_get_params", alsa.getParams) &&
      Bind(library, "snd_pcm_sw_params_malloc", alsa.swParamsMalloc) &&
      Bind(library, "snd_pcm_sw_params_free", alsa.swParamsFree) &&
      Bind(library, "snd_pcm_sw_params_current", alsa.swParamsCurrent) &&
      Bind(library, "snd_pcm_sw_params_set_start_threshold", alsa.setStartThreshold) &&
      Bind(library, "snd_pcm_sw_params", alsa.swParams) &&
      Bind(library, "snd_pcm_nonblock", alsa.nonblock) &&
      Bind(library, "snd_pcm_avail_update", alsa.availUpdate) &&
      Bind(library, "snd_pcm_wait", alsa.wait) && Bind(library, "snd_pcm_writei", alsa.writei) &&
      Bind(library, "snd_pcm_recover", alsa.recover) && Bind(library, "snd_pcm_drop", alsa.drop) &&
      Bind(library, "snd_pcm_prepare", alsa.prepare) && Bind(library, "snd_pcm_close", alsa.close);
  if (!complete) {
    dlclose(library);
    return std::nullopt;
  }
  // Deliberately never unloaded: the plugins it loads in turn (PulseAudio,
  // PipeWire) leave threads and exit handlers behind that must not outlive its code.
  return alsa;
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

class Pcm {
 public:
  Pcm(const AlsaLibrary& alsa, snd_pcm_t* handle) : alsa_(alsa), handle_(handle) {}
  ~Pcm() { alsa_.close(handle_); }
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;
  snd_pcm_t* get() const { return handle_; }

 private:
  const AlsaLibrary& alsa_;
  snd_pcm_t* handle_;
};

// Frames from `origin` to `time`, rounded to nearest. Every tone's frame count
// is the difference of two of these, so a long chirp never drifts.
std::int64_t FramesSince(Duration origin, Duration time) {
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  const std::int64_t ns = std::max<std::int64_t>(0, (time - origin).count());
  return ns / kNsPerSecond * kSampleRate +
         (ns % kNsPerSecond * kSampleRate + kNsPerSecond / 2) / kNsPerSecond;
}

// Opens `device` for 48 kHz mono 16-bit playback and sets `period` to its
// period in frames; null when it cannot.
std::unique_ptr<Pcm> OpenPcm(const AlsaLibrary& alsa, const std::string& device,
                             snd_pcm_uframes_t& period) {
  snd_pcm_t* handle = nullptr;
  // Non-blocking, so that a device another program holds fails at once.
  if (alsa.open(&handle, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  auto pcm = std::make_unique<Pcm>(alsa, handle);
  snd_pcm_uframes_t buffer = 0;
  if (alsa.setParams(handle, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                     kLatencyUs) < 0 ||
      alsa.getParams(handle, &buffer, &period) < 0 || period == 0) {
    return nullptr;
  }
  // The parameters above start playback only once the buffer is full, so a
  // tone shorter than the buffer would wait for the drain. Start on one
  // period, or on the lead-in alone if a period is longer.
  const auto leadIn = static_cast<snd_pcm_uframes_t>(FramesSince(Duration{0}, kLeadIn));
  snd_pcm_sw_params_t* sw = nullptr;
  if (alsa.swParamsMalloc(&sw) < 0) return nullptr;
  const std::unique_ptr<snd_pcm_sw_params_t, decltype(alsa.swParamsFree)> swOwner(
      sw, alsa.swParamsFree);
  if (alsa.swParamsCurrent(handle, sw) < 0 ||
      alsa.setStartThreshold(handle, sw, std::min(period, leadIn)) < 0 ||
      alsa.swParams(handle, sw) < 0) {
    return nullptr;
  }
  // Again, for plugins that read the start threshold only when preparing
  // (PulseAudio's turns it into the server's prebuffer).
  if (alsa.prepare(handle) < 0) return nullptr;
  // Only the worker writes; it never asks for more than there is room for.
  if (alsa.nonblock(handle, 0) < 0) return nullptr;
  return pcm;
}

struct ToneRequest {
  int frequency;
  Duration start;
  Duration length;
};

class SoundDeviceOutput final : public ToneOutput {
 public:
  SoundDeviceOutput(const AlsaLibrary& alsa, const SoundDeviceOptions& options)
      : alsa_(alsa),
        device_(options.device),
        idleClose_(options.idleClose),
        screenFd_(options.screenFd) {}

  ~SoundDeviceOutput() override {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
      queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }
  SoundDeviceOutput(const SoundDeviceOutput&) = delete;
  SoundDeviceOutput& operator=(const SoundDeviceOutput&) = delete;

  // Starts the worker and waits for it to open the device, which does not block.
  bool Open() {
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    try {
      const AllSignalsBlocked blocked;
      worker_ = std::thread(&SoundDeviceOutput::Run, this, std::move(opened));
    } catch (const std::system_error&) {
      return false;  // no thread to spare: the bell will do
    }
    if (result.get()) return true;
    worker_.join();
    return false;
  }

  void Start(int frequency, Duration start, Duration length) override {
    {
      const std::lock_guard lock(mutex_);
      queue_.push_back({frequency, start, length});
    }
    wake_.notify_one();
  }

  void Silence() override {
    {
      const std::lock_guard lock(mutex_);
      queue_.clear();
      silence_ = true;
    }
    wake_.notify_one();
  }

  ToneKind Kind() const override { return ToneKind::kSoundDevice; }

 private:
  // Where the stream stands in one run of back-to-back tones.
  struct Sequence {
    Duration origin;  // the program's time of the run's frame 0
    Duration end;     // when its last tone is due to end
    std::int64_t frames = 0;
    bool high = false;  // the last frame's polarity
  };

  void Run(std::promise<bool> opened) {
    const bool ok = Reopen();
    opened.set_value(ok);
    if (!ok) return;
    std::unique_lock lock(mutex_);
    const auto due = [this] { return quit_ || silence_ || !queue_.empty(); };
    while (!quit_) {
      if (!pcm_) {
        wake_.wait(lock, due);
      } else if (!wake_.wait_for(lock, idleClose_, due)) {
        lock.unlock();
        Close();
        lock.lock();
        continue;
      }
      if (quit_) break;
      if (silence_.exchange(false)) {
        lock.unlock();
        Drop();
        lock.lock();
        continue;
      }
      const ToneRequest tone = queue_.front();
      queue_.pop_front();
      lock.unlock();
      Play(tone);
      lock.lock();
    }
    lock.unlock();
    // Leaving never waits for a tone still sounding.
    Drop();
    Close();
  }

  bool Reopen() {
    {
      const QuietStandardErrorOnScreen quiet(screenFd_);
      pcm_ = OpenPcm(alsa_, device_, period_);
    }
    chunk_.resize(period_);
    return pcm_ != nullptr;
  }

  void Close() {
    pcm_.reset();
    sequence_.reset();
  }

  void Drop() {
    if (!pcm_) return;
    alsa_.drop(pcm_->get());
    alsa_.prepare(pcm_->get());
    sequence_.reset();
  }

  void Play(const ToneRequest& tone) {
    // A device that went away loses this tone; the next one tries again.
    if (!pcm_ && !Reopen()) return;
    if (!sequence_ || tone.start - sequence_->end > kJoinGap) {
      const Duration origin = tone.start - kLeadIn;
      sequence_ = Sequence{.origin = origin, .end = origin};
    }
    const std::int64_t begin =
        std::max(sequence_->frames, FramesSince(sequence_->origin, tone.start));
    const std::int64_t end = FramesSince(sequence_->origin, tone.start + tone.length);
    // Fills the lead-in of a new sequence, or a short pause the program made.
    if (!Emit(begin - sequence_->frames, [](std::span<std::int16_t> out, std::int64_t) {
          std::fill(out.begin(), out.end(), std::int16_t{0});
        })) {
      return;
    }
    // Each tone begins with a fresh half period of the opposite polarity, so
    // its first edge falls exactly where it is due.
    const bool startHigh = !sequence_->high;
    const std::int64_t doubled = 2LL * tone.frequency;
    const bool audible = tone.frequency > 0 && doubled <= kSampleRate;
    const bool played = Emit(end - begin, [&](std::span<std::int16_t> out, std::int64_t first) {
      for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t frame = first + static_cast<std::int64_t>(i);
        const bool high = ((frame * doubled / kSampleRate) % 2 == 0) == startHigh;
        out[i] = !audible ? std::int16_t{0} : high ? kAmplitude : std::int16_t{-kAmplitude};
      }
    });
    if (played) sequence_->end = std::max(sequence_->end, tone.start + tone.length);
  }

  // Writes `count` frames made by `fill(chunk, frame index within this call)`;
  // false when a silence, the end or a lost device stopped it.
  template <typename Fill>
  bool Emit(std::int64_t count, Fill fill) {
    for (std::int64_t done = 0; done < count;) {
      const std::size_t n = static_cast<std::size_t>(
          std::min<std::int64_t>(count - done, static_cast<std::int64_t>(chunk_.size())));
      const std::span<std::int16_t> out(chunk_.data(), n);
      fill(out, done);
      if (!Write(out)) return false;
      done += static_cast<std::int64_t>(n);
      sequence_->frames += static_cast<std::int64_t>(n);
      sequence_->high = out.back() > 0;
    }
    return true;
  }

  // Writes only what fits, waiting for room a little at a time.
  bool Write(std::span<const std::int16_t> frames) {
    snd_pcm_t* pcm = pcm_->get();
    while (!frames.empty()) {
      if (silence_ || quit_) return false;
      const snd_pcm_sframes_t room = alsa_.availUpdate(pcm);
      const auto wanted = static_cast<snd_pcm_sframes_t>(std::min(frames.size(), chunk_.size()));
      snd_pcm_sframes_t result = room;
      if (room >= wanted) {
        result = alsa_.writei(pcm, frames.data(), frames.size());
        if (result >= 0) frames = frames.subspan(static_cast<std::size_t>(result));
      } else if (room >= 0) {
        result = alsa_.wait(pcm, kRoomWaitMs);
      }
      // An underrun (the previous sequence ran out) or a suspend starts the
      // stream afresh; anything else means the device is gone.
      if (result < 0 && alsa_.recover(pcm, static_cast<int>(result), 1) < 0) {
        Close();
        return false;
      }
    }
    return true;
  }

  AlsaLibrary alsa_;
  std::string device_;
  std::chrono::milliseconds idleClose_;
  int screenFd_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ToneRequest> queue_;
  std::atomic<bool> silence_{false};
  std::atomic<bool> quit_{false};
  std::thread worker_;

  // The worker's alone once it runs.
  std::unique_ptr<Pcm> pcm_;
  snd_pcm_uframes_t period_ = 0;
  std::vector<std::int16_t> chunk_;
  std::optional<Sequence> sequence_;
};

}  // namespace

std::unique_ptr<ToneOutput> OpenSoundDevice(const SoundDeviceOptions& options) {
  const std::optional<AlsaLibrary> alsa = LoadAlsa(options.library);
  if (!alsa) return nullptr;
  // Before any other call into the library, whose default handler prints.
  alsa->setErrorHandler(IgnoreAlsaMessage);
  auto output = std::make_unique<SoundDeviceOutput>(*alsa, options);
  if (!output->Open()) return nullptr;
  return output;
}

}  // namespace quad3
