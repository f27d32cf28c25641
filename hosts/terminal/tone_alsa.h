#pragma once
// Tones as a square wave on the default sound device (ALSA, which PulseAudio
// and PipeWire also serve). Everything the device does happens in a worker
// process forked for it when the first tone is due: loading the library (so
// the program starts, silent of this path, where it is not installed),
// opening, writing, draining and closing. The program never waits for it: a
// device that hangs plays nothing, or plays late, and at the end the worker
// is ended after a short while. The library, its configuration, its
// plugins' threads and exit handlers never enter the program's own process.

#include <memory>

#include "hosts/terminal/tone_output.h"

namespace quad3 {

struct SoundDeviceOptions {
  const char* library = "libasound.so.2";
  const char* device = "default";
  // The screen's terminal, or -1. The worker's standard error goes to
  // /dev/null if it is this terminal; the program's own stays where it is,
  // for a crash, a sanitizer or std::terminate to report on.
  int screenFd = -1;
};

// The sound device, opening in the background; it reports Failed once it
// turns out that it cannot open. Null only when no worker can be started.
// The library's own error messages are silenced.
std::unique_ptr<ToneOutput> OpenSoundDevice(const SoundDeviceOptions& options = {});

}  // namespace quad3
