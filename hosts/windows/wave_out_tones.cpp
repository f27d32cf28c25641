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

#include "console/square_wave.h"

namespace quad3::windows {
namespace {

// How long leaving waits for the worker to let go of the device; a driver
// that hangs keeps its worker, and the process goes on without it.
constexpr auto kStopWait = std::chrono::milliseconds(100);

// One queued buffer; the device owns it from waveOutWrite until it is done.
struct Block {
  WAVEHDR header{};
  std::vector<std::int16_t> samples;
};

class WaveDevice {
 public:
  // The default wave device for 48 kHz mono 16-bit, or null when it will not open.
  static std::unique_ptr<WaveDevice> Open() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kToneSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kToneSampleRate * 2;
    HWAVEOUT handle = nullptr;
    if (waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      return nullptr;
    }
    return std::unique_ptr<WaveDevice>(new WaveDevice(handle));
  }

  ~WaveDevice() {
    Stop();
    waveOutClose(handle_);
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
    if (waveOutPrepareHeader(handle_, header, sizeof *header) != MMSYSERR_NOERROR) return false;
    if (waveOutWrite(handle_, header, sizeof *header) != MMSYSERR_NOERROR) {
      waveOutUnprepareHeader(handle_, header, sizeof *header);
      return false;
    }
    queued_.push_back(std::move(block));
    return true;
  }

  // Stops at once; every queued buffer comes back done.
  void Stop() {
    waveOutReset(handle_);
    ReleasePlayed();
  }

 private:
  explicit WaveDevice(HWAVEOUT handle) : handle_(handle) {}

  void ReleasePlayed() {
    while (!queued_.empty() && (queued_.front()->header.dwFlags & WHDR_DONE) != 0) {
      waveOutUnprepareHeader(handle_, &queued_.front()->header, sizeof(WAVEHDR));
      queued_.pop_front();
    }
  }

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

  // No wave device at all means no sound at all; Beep() would find none
  // either, or ring a terminal's bell where Wine stands in for Windows.
  void ChooseOutput() {
    if (waveOutGetNumDevs() == 0) {
      output_ = Output::kSilent;
      return;
    }
    device_ = WaveDevice::Open();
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

}  // namespace quad3::windows
