#pragma once
// The console's tones as square waves through waveOut, on a worker thread
// that queues each tone's samples and goes back to waiting, so the key loop
// never waits for sound. Without a wave device the tones are silent; where
// one exists but will not play, Beep() on the worker stands in.

#include <memory>

#include "console/host.h"

namespace quad3 {

class WaveOutTones {
 public:
  WaveOutTones();
  // Stops what still sounds, waiting for no tone to end: the worker gets
  // 100 ms to let go of the device (a tone Beep() plays cannot be cut short),
  // and is left behind if it takes longer.
  ~WaveOutTones();
  WaveOutTones(const WaveOutTones&) = delete;
  WaveOutTones& operator=(const WaveOutTones&) = delete;

  // Queues `tone` (due at host time) and returns at once. The first one
  // starts the worker, which opens the device.
  void Start(const ScheduledTone& tone);
  // Stops a tone still sounding and drops those queued.
  void Silence();

 private:
  class Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace quad3
