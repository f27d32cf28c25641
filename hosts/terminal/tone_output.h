#pragma once
// Where the console's tones are heard. A PC has a speaker; a terminal host has
// to pick the nearest thing it can reach (tone_chooser.h): the sound device,
// the Linux console's beeper, the terminal bell, or nothing. Every output only takes what is due
// and returns: when the program goes on is decided by the console's timing, never by the sound.
// Times are the host's, which is the steady clock's own.

#include <memory>

#include "console/host.h"

namespace quad3 {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Takes `tone` and returns at once. Its start may lie ahead, while the tone
  // before it still sounds.
  virtual void Start(const ScheduledTone& tone) = 0;
  // Called with the time whenever the host wakes (and right after Start):
  // starts what has fallen due, takes news from a device opening meanwhile.
  virtual void Update(Duration now) { (void)now; }
  // Stops a tone that is still sounding, at once; never waits.
  virtual void Silence() = 0;
  // True once the output found it can make no sound at all (a device that
  // would not open); the tones it took are lost.
  virtual bool Failed() const { return false; }
  // A descriptor that turns readable when the output has news for Update
  // (a device that failed to open), for the host's waits to watch; or -1.
  virtual int NewsFd() const { return -1; }
};

// How the terminal host rings the bell: it appends the bell to the bytes it is
// about to write, so the bell never splits one of the screen's escape sequences.
class BellSink {
 public:
  virtual ~BellSink() = default;
  virtual void Ring() = 0;
};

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
