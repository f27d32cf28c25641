#include "hosts/windows/wave_out_tones.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "hosts/common/square_wave.h"

namespace quad3 {
namespace {

// How long leaving waits for the worker to let go of the device; a driver
// that hangs keeps its worker, and the process goes on without it.
constexpr auto kStopWait = std::chrono::milliseconds(100);

// winmm, loaded by the worker at the first tone: linked at start it would
// bring its drivers in before the first screen, and loading it here keeps
// the key loop from ever waiting on it.
class WinMm {
 public:
  // The system's winmm with every function the tones use, or null.
  static std::unique_ptr<WinMm> Load() {
    const HMODULE module = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return nullptr;
    std::unique_ptr<WinMm> winmm(new WinMm(module));
    return winmm->Resolve() ? std::move(winmm) : nullptr;
  }

  ~WinMm() { FreeLibrary(module_); }
  WinMm(const WinMm&) = delete;
  WinMm& operator=(const WinMm&) = delete;

  decltype(&waveOutGetNumDevs) getNumDevs = nullptr;
  decltype(&waveOutOpen) open = nullptr;
  decltype(&waveOutClose) close = nullptr;
  decltype(&waveOutPrepareHeader) prepareHeader = nullptr;
  decltype(&waveOutUnprepareHeader) unprepareHeader = nullptr;
  decltype(&waveOutWrite) write = nullptr;
  decltype(&waveOutReset) reset = nullptr;

 private:
  explicit WinMm(HMODULE module) : module_(module) {}

  bool Resolve() {
    return Find(getNumDevs, "waveOutGetNumDevs") && Find(open, "waveOutOpen") &&
           Find(close, "waveOutClose") && Find(prepareHeader, "waveOutPrepareHeader") &&
           Find(unprepareHeader, "waveOutUnprepareHeader") && Find(write, "waveOutWrite") &&
           Find(reset, "waveOutReset");
  }

  template <typename Function>
  bool Find(Function& function, const char* name) {
    // GetProcAddress gives every export the same generic type.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    return function != nullptr;
  }

  HMODULE module_;
};

// One queued buffer; the device owns it from waveOutWrite until it is done.
struct Block {
  WAVEHDR header{};
  std::vector<std::int16_t> samples;
};

class WaveDevice {
 public:
  // The default wave device for 48 kHz mono 16-bit, or null when it will not open.
  static std::unique_ptr<WaveDevice> Open(const WinMm& winmm) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kToneSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kToneSampleRate * 2;
    HWAVEOUT handle = nullptr;
    if (winmm.open(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      return nullptr;
    }
    return std::unique_ptr<WaveDevice>(new WaveDevice(winmm, handle));
  }

  ~WaveDevice() {
    Stop();
    winmm_.close(handle_);
  }
  WaveDevice(const WaveDevice&) = delete;
  WaveDevice& operator=(const WaveDevice&) = delete;

  // Plays `samples` after everything queued before; false when the device refuses.
  bool Queue(std::vector<std::int16_t> samples) {
    ReleasePlayed();
    if (samples.empty()) return true;
    auto block = std::make_unique<Block>();
    block->samples = std::move(samples);
    block->header.lpData = reinterpret_cast<LPSTR>(block->samples.data());
    block->header.dwBufferLength = static_cast<DWORD>(block->samples.size() * 2);
    WAVEHDR* header = &block->header;
    if (winmm_.prepareHeader(handle_, header, sizeof *header) != MMSYSERR_NOERROR) return false;
    if (winmm_.write(handle_, header, sizeof *header) != MMSYSERR_NOERROR) {
      winmm_.unprepareHeader(handle_, header, sizeof *header);
      return false;
    }
    queued_.push_back(std::move(block));
    return true;
  }

  // Stops at once; every queued buffer comes back done.
  void Stop() {
    winmm_.reset(handle_);
    ReleasePlayed();
  }

 private:
  WaveDevice(const WinMm& winmm, HWAVEOUT handle) : winmm_(winmm), handle_(handle) {}

  void ReleasePlayed() {
    while (!queued_.empty() && (queued_.front()->header.dwFlags & WHDR_DONE) != 0) {
      winmm_.unprepareHeader(handle_, &queued_.front()->header, sizeof(WAVEHDR));
      queued_.pop_front();
    }
  }

  const WinMm& winmm_;
  HWAVEOUT handle_;
  std::deque<std::unique_ptr<Block>> queued_;
};

// What the program and the worker share. The worker holds it too, so that it
// stays valid for a worker the program had to leave behind.
struct Mailbox {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable stopped;
  std::deque<ScheduledTone> tones;
  bool silence = false;
  bool quit = false;
  // The worker has let go of the device.
  bool done = false;
};

// The worker's side: everything that touches the device runs here, and only
// the mailbox is shared.
class Player {
 public:
  explicit Player(std::shared_ptr<Mailbox> mail) : mail_(std::move(mail)) {}

  void Run() {
    ChooseOutput();
    Serve();
    device_.reset();
    winmm_.reset();
    const std::lock_guard lock(mail_->mutex);
    mail_->done = true;
    mail_->stopped.notify_all();
  }

 private:
  enum class Output { kWave, kBeep, kSilent };

  void Serve() {
    Mailbox& mail = *mail_;
    std::unique_lock lock(mail.mutex);
    while (true) {
      mail.wake.wait(lock, [&] { return mail.quit || mail.silence || !mail.tones.empty(); });
      if (mail.quit) return;
      if (mail.silence) {
        mail.silence = false;
        lock.unlock();
        Stop();
        lock.lock();
        continue;
      }
      const ScheduledTone tone = mail.tones.front();
      mail.tones.pop_front();
      lock.unlock();
      Play(tone);
      lock.lock();
    }
  }

  // No winmm or no wave device at all means no sound at all; Beep() would
  // find none either, or ring a terminal's bell where Wine stands in for
  // Windows.
  void ChooseOutput() {
    winmm_ = WinMm::Load();
    if (!winmm_ || winmm_->getNumDevs() == 0) {
      output_ = Output::kSilent;
      return;
    }
    device_ = WaveDevice::Open(*winmm_);
    output_ = device_ ? Output::kWave : Output::kBeep;
  }

  void Play(const ScheduledTone& tone) {
    if (output_ == Output::kWave) {
      // A tone is handed over while the one before it sounds, so it joins
      // that one's run and queues right behind it.
      std::vector<std::int16_t> samples;
      stream_.Append(tone, samples);
      if (device_->Queue(std::move(samples))) return;
      device_.reset();
      output_ = Output::kBeep;
    }
    if (output_ == Output::kBeep) {
      // Blocks for the tone's length, which only this thread waits out.
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tone.length);
      if (ms.count() > 0) Beep(static_cast<DWORD>(tone.frequency), static_cast<DWORD>(ms.count()));
    }
  }

  void Stop() {
    if (device_) device_->Stop();
    stream_.Reset();
  }

  std::shared_ptr<Mailbox> mail_;
  Output output_ = Output::kSilent;
  // Declared before the device, which calls into it until it goes.
  std::unique_ptr<WinMm> winmm_;
  std::unique_ptr<WaveDevice> device_;
  SquareWaveStream stream_{kToneSampleRate, kToneAmplitude};
};

}  // namespace

class WaveOutTones::Worker {
 public:
  // Throws std::system_error when no thread can be started.
  Worker() : thread_([mail = mail_] { Player(mail).Run(); }) {}

  ~Worker() {
    std::unique_lock lock(mail_->mutex);
    mail_->quit = true;
    mail_->tones.clear();
    mail_->wake.notify_one();
    const bool done = mail_->stopped.wait_for(lock, kStopWait, [this] { return mail_->done; });
    lock.unlock();
    if (done) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Start(const ScheduledTone& tone) {
    {
      const std::lock_guard lock(mail_->mutex);
      mail_->tones.push_back(tone);
    }
    mail_->wake.notify_one();
  }

  void Silence() {
    {
      const std::lock_guard lock(mail_->mutex);
      mail_->tones.clear();
      mail_->silence = true;
    }
    mail_->wake.notify_one();
  }

 private:
  const std::shared_ptr<Mailbox> mail_ = std::make_shared<Mailbox>();
  std::thread thread_;
};

WaveOutTones::WaveOutTones() = default;

WaveOutTones::~WaveOutTones() = default;

void WaveOutTones::Start(const ScheduledTone& tone) {
  if (!worker_) {
    try {
      worker_ = std::make_unique<Worker>();
    } catch (const std::system_error&) {
      return;  // no thread to spare: silence
    }
  }
  worker_->Start(tone);
}

void WaveOutTones::Silence() {
  if (worker_) worker_->Silence();
}

}  // namespace quad3
