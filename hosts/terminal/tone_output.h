#pragma once
// Where the console's tones are heard. A PC has a speaker; a terminal host has
// to pick the nearest thing it can reach: the sound device, the Linux console's
// beeper, the terminal bell, or nothing when output is not a terminal at all.
// Every output only takes what is due and returns: when the program goes on
// is decided by the console's timing, never by the sound. Times are the
// host's, which is the steady clock's own.

#include <functional>
#include <memory>

#include "console/host.h"

namespace quad3 {

enum class ToneKind {
  kSilent,       // output is not a terminal: nobody to hear it
  kBell,         // the terminal's bell, through the screen's own output
  kBeeper,       // the Linux console's speaker, exact pitch and length
  kSoundDevice,  // a square wave on the default sound device
  kUndecided,    // chosen when the first tone is due
};

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Takes a tone due at `start` lasting `length`; returns at once. `start`
  // may lie ahead, while the tone before it still sounds.
  virtual void Start(int frequency, Duration start, Duration length) = 0;
  // Called with the time whenever the host wakes (and right after Start):
  // starts what has fallen due, takes news from a device opening meanwhile.
  virtual void Update(Duration now) { (void)now; }
  // Stops a tone that is still sounding, at once; never waits.
  virtual void Silence() = 0;
  virtual ToneKind Kind() const = 0;
  // True once the output found it can make no sound at all (a device that
  // would not open); the tones it took are lost.
  virtual bool Failed() const { return false; }
};

// How the terminal host rings the bell: it appends the bell to the bytes it is
// about to write, so the bell never splits one of the screen's escape sequences.
class BellSink {
 public:
  virtual ~BellSink() = default;
  virtual void Ring() = 0;
};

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

// An output that makes that choice with the system probes when the first tone
// is due, so start-up pays nothing for sound. `bell` must outlive it.
std::unique_ptr<ToneOutput> MakeToneOutputChosenOnFirstTone(int outputFd, BellSink& bell);

std::unique_ptr<ToneOutput> MakeSilentToneOutput();
// Rings `bell` when a tone falls due, at most once per kMinBellGap of tone
// start times: terminals drop bells that come closer, and a chirp is one
// event to the ear anyway.
std::unique_ptr<ToneOutput> MakeBellToneOutput(BellSink& bell);
// For an output that can only start a tone now (a bell, the console's
// beeper): holds each tone until Update sees it fall due.
std::unique_ptr<ToneOutput> StartedWhenDue(std::unique_ptr<ToneOutput> output);
inline constexpr Duration kMinBellGap = std::chrono::milliseconds(200);

}  // namespace quad3
