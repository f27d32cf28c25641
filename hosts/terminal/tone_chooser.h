#pragma once
// Which output the terminal host's tones go to, chosen from what the machine
// offers: the outputs themselves know nothing of each other or of the choice.

#include <functional>
#include <memory>

#include "hosts/terminal/tone_output.h"

namespace quad3 {

// What the chooser asks about the machine, one question at a time and only as
// far as it has to; tests fake each answer.
struct ToneProbes {
  std::function<bool()> outputIsTerminal;
  std::function<bool()> remoteSession;
  // The beeper of the Linux console the output is on, or null when it is not one.
  std::function<std::unique_ptr<ToneOutput>()> openConsoleBeeper;
  // The default sound device, opening in the background (it reports Failed
  // when it cannot), or null when it cannot even be tried.
  std::function<std::unique_ptr<ToneOutput>()> openSoundDevice;
};

// The probes of the running process, for the terminal on `outputFd`.
ToneProbes SystemToneProbes(int outputFd);

// The first output that fits: silence for a pipe or file, the bell for a
// remote session, the console's beeper, the sound device, and the bell when
// no device can be opened. The device opens in the background; until it has,
// its tones wait for it, and once it has failed the bell takes over (ringing
// for the tone that sounds at that moment).
std::unique_ptr<ToneOutput> ChooseToneOutput(const ToneProbes& probes, BellSink& bell);

// An output that makes that choice when the first tone is due, so start-up
// pays nothing for sound: `probes` is only called then. `bell` must outlive it.
std::unique_ptr<ToneOutput> ChooseOnFirstTone(std::function<ToneProbes()> probes, BellSink& bell);
// The same with the system probes for `outputFd`: the host's factory.
std::unique_ptr<ToneOutput> MakeToneOutputChosenOnFirstTone(int outputFd, BellSink& bell);

}  // namespace quad3
