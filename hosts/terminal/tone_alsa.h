#pragma once
// Tones as a square wave on the default sound device (ALSA, which PulseAudio
// and PipeWire also serve). The library is loaded when the first tone needs
// it, so the program starts, silent of this path, where it is not installed.

#include <chrono>
#include <memory>

#include "hosts/terminal/tone_output.h"

namespace quad3 {

struct SoundDeviceOptions {
  const char* library = "libasound.so.2";
  const char* device = "default";
  // The device is given back this long after the last tone was handed over.
  std::chrono::milliseconds idleClose{3000};
  // The screen's terminal, or -1. While the device opens, standard error goes
  // to /dev/null if it is this terminal (see standard_error.h).
  int screenFd = -1;
};

// The sound device opened for tones, or null when the library or the device is
// missing. The library's own error messages are silenced.
std::unique_ptr<ToneOutput> OpenSoundDevice(const SoundDeviceOptions& options = {});

}  // namespace quad3
