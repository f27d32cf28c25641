#include "hosts/terminal/tone_beeper.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace quad3 {
namespace {

// The PC timer's input clock, which the console divides down to the pitch.
constexpr long kTimerHz = 1193180;

class ConsoleBeeper final : public ToneOutput {
 public:
  explicit ConsoleBeeper(int fd) : fd_(fd) {}
  ~ConsoleBeeper() override { Silence(); }
  ConsoleBeeper(const ConsoleBeeper&) = delete;
  ConsoleBeeper& operator=(const ConsoleBeeper&) = delete;

  // A new tone replaces the one sounding, which the console times to end now anyway.
  void Start(const ScheduledTone& tone) override {
    ioctl(fd_, KDMKTONE, KdMkToneArgument(tone.frequency, tone.length));
  }
  void Silence() override { ioctl(fd_, KDMKTONE, 0UL); }

 private:
  int fd_;
};

}  // namespace

unsigned long KdMkToneArgument(int frequency, Duration length) {
  if (frequency <= 0) return 0;
  const long ms = std::chrono::round<std::chrono::milliseconds>(length).count();
  // Below ~19 Hz the divisor no longer fits the timer's 16 bits.
  const long divisor = std::clamp(kTimerHz / frequency, 1L, 0xFFFFL);
  return static_cast<unsigned long>(std::clamp(ms, 0L, 0xFFFFL)) << 16 |
         static_cast<unsigned long>(divisor);
}

std::unique_ptr<ToneOutput> OpenConsoleBeeper(int fd) {
  // Only a virtual console answers the keyboard-type question; a pseudo-terminal
  // says ENOTTY or EINVAL whatever TERM claims.
  char keyboardType = 0;
  if (ioctl(fd, KDGKBTYPE, &keyboardType) != 0) return nullptr;
  // Silencing needs the same permission as sounding: the console must be ours.
  if (ioctl(fd, KDMKTONE, 0UL) != 0) return nullptr;
  return std::make_unique<ConsoleBeeper>(fd);
}

}  // namespace quad3
