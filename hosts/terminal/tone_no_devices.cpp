// Where there is neither ALSA nor the Linux console's beeper (macOS), the
// terminal's bell stands for every tone: the chooser finds no device here.
#include "hosts/terminal/tone_alsa.h"
#include "hosts/terminal/tone_beeper.h"

namespace quad3 {

std::unique_ptr<ToneOutput> OpenConsoleBeeper(int) {
  return nullptr;
}

std::unique_ptr<ToneOutput> OpenSoundDevice(const SoundDeviceOptions&) {
  return nullptr;
}

}  // namespace quad3
