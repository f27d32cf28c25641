/*
 * Runs fed bytes through the decoder and queues the finished keys, to be handed out one at a time.
 */
#include "hosts/terminal/terminal_keyboard.h"

#include <utility>

namespace quad3 {

void TerminalKeyboard::Feed(std::string_view bytes, std::chrono::nanoseconds now) {
  decoder_.Feed(bytes, now);
  Collect(now);
}

KeyText TerminalKeyboard::NextKey(std::chrono::nanoseconds now) {
  // Passing time alone can finish a key, so the decoder is asked again even without new bytes.
  Collect(now);
  return keys_.Pop();
}

void TerminalKeyboard::Collect(std::chrono::nanoseconds now) {
  for (KeyText key = decoder_.Next(now); !key.empty(); key = decoder_.Next(now)) {
    keys_.Push(std::move(key));
  }
}

std::unique_ptr<ByteInput> MakeByteInput(bool keyboard, std::size_t capacity) {
  if (keyboard) return std::make_unique<TerminalKeyboard>(capacity);
  // `capacity` is not passed on here; it bounds only the keyboard's type-ahead.
  return std::make_unique<PipedKeys>();
}

}  // namespace quad3
