#pragma once
// What the console needs from the machine it runs on. Everything above this
// interface runs unchanged against the scripted host in tests and against the
// real terminal in the program.

#include <chrono>
#include <string>

#include "console/screen.h"

namespace quad3 {

// Time since the host started; virtual in tests.
using Duration = std::chrono::nanoseconds;

enum class ReadStatus {
  kOk,          // zero or more bytes were appended
  kEndOfInput,  // no byte will ever come again
};

// A Read timeout that waits until input arrives, however long that takes.
inline constexpr Duration kWaitForever{-1};

// What a host shows instead of the screen while its window is smaller than
// the screen, the same on every platform.
inline std::string SizeNotice(int windowColumns, int windowRows) {
  return "quad3 needs " + std::to_string(kColumns) + " x " + std::to_string(kRows) +
         "; this window is " + std::to_string(windowColumns) + " x " + std::to_string(windowRows);
}

class Host {
 public:
  virtual ~Host() = default;

  // True when input comes from a person at a keyboard (a terminal), false
  // when it is a pipe or file that is read byte by byte.
  virtual bool InputIsKeyboard() const = 0;
  // How the keyboard's input arrives: as the bytes a terminal sends, which
  // the console decodes, or, from a host that is told of each key press, as
  // key texts one after another (code 0 and a scan code for an extended key).
  virtual bool ReadsKeyTexts() const { return false; }

  // The screen was cleared. The host may erase its display at the next Show
  // instead of drawing blanks; until the first Clear it shows nothing at all.
  virtual void Clear() = 0;
  // Bring the display up to date with `screen`. Called whenever the program
  // is about to wait, so the user sees everything drawn so far.
  virtual void Show(const Screen& screen) = 0;

  // Waits up to `timeout` for input, appending what arrived to `out`. A zero
  // timeout only collects what is already there; a negative one waits until
  // at least one byte arrives or the input ends.
  virtual ReadStatus Read(std::string& out, Duration timeout) = 0;

  virtual Duration Now() = 0;
  // Sleeps until `time` while keys stay queued.
  virtual void WaitUntil(Duration time) = 0;

  // Starts a square wave. `start` is when the tone is due, which may lie a
  // little in the past when the program woke up late; `length` is how long it lasts.
  virtual void StartTone(int frequency, Duration start, Duration length) = 0;
  // Stops a tone that is still sounding.
  virtual void SilenceTone() = 0;

  // The program ends normally with `screen` as the final picture.
  virtual void Finish(const Screen& screen) = 0;
};

}  // namespace quad3
