#pragma once
// What the console needs from the machine it runs on. Everything above this
// interface runs unchanged against the scripted host in tests and against
// each platform's host in the program (a terminal, a Windows console, a web
// page).

#include <chrono>
#include <string_view>

#include "console/key_text.h"
#include "console/screen_buffer.h"
#include "console/tone.h"

namespace quad3 {

// Time on the host's steady clock; virtual in tests.
using Duration = std::chrono::nanoseconds;

enum class ReadStatus {
  kOk,          // a key, or none yet
  kEndOfInput,  // every key has been taken and no key will ever come again
};

// A ReadKey timeout that waits until a key arrives, however long that takes.
inline constexpr Duration kWaitForever{-1};

class Host {
 public:
  virtual ~Host() = default;

  // True when input comes from a person at a keyboard, false when it is a
  // pipe or file that is read byte by byte.
  virtual bool InputIsKeyboard() const = 0;

  // The screen was cleared. The host may erase its display at the next Show
  // instead of drawing blanks; until the first Clear it shows nothing at all.
  virtual void Clear() = 0;
  // Bring the display up to date with `screen`. Called whenever the program
  // is about to wait, so the user sees everything drawn so far.
  virtual void Show(const Screen& screen) = 0;

  // Sets `key` to the oldest key waiting, or to the empty text when none came
  // within `timeout`. A zero timeout only takes what is already there; a
  // negative one waits until a key comes or the input ends. The host turns
  // its input into key texts, the PC's keys by the rules of pc_keys.h, and
  // keeps the keys that come while the program is busy, at a keyboard at
  // most kTypeAheadKeys of them in a TypeAheadBuffer; from a pipe or file
  // every byte is one key.
  virtual ReadStatus ReadKey(KeyText& key, Duration timeout) = 0;

  virtual Duration Now() = 0;
  // Sleeps until `time`; keys that come meanwhile wait for ReadKey.
  virtual void WaitUntil(Duration time) = 0;

  // Queues `tone` and returns at once. Its start may lie ahead: a tone is
  // handed over while the one before it still sounds, so that a sound device
  // can queue it right behind that one.
  virtual void StartTone(const ScheduledTone& tone) = 0;
  // Stops a tone that is still sounding.
  virtual void SilenceTone() = 0;

  // Words for a listener who cannot see the screen: what was just asked, said
  // or shown, in plain words. A host that can pass them on (a page's live
  // region) says what came since its last wait for a key, together; others
  // need do nothing.
  virtual void Speak(std::string_view words) { (void)words; }

  // Puts `screen` on the record of the session: where the output is not the
  // screen, it is written there as text. Returns at once; a host showing a
  // live screen writes it as the output takes it, so that a reader that
  // stopped reading holds up neither the screen nor the keys.
  virtual void Record(const Screen& screen) = 0;

  // The program ends with `screen` as the final picture. The host puts its
  // display back, then writes the rest of the record. Returns the exit
  // status: 0, or 1 when the screen or the record could not be written or the
  // keys could not be read.
  virtual int Finish(const Screen& screen) = 0;
};

}  // namespace quad3
