#pragma once
// Turns the bytes a terminal sends into PC key texts. Pure: bytes and the time
// they arrived go in, key texts come out, so every terminal's variants can be
// tested from one table without a terminal.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quad3 {

// A key text: empty (no key), one character (code 1-255), or code 0 followed by a scan code.
using KeyText = std::string;

class KeyDecoder {
 public:
  // How long a lone Escape waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::nanoseconds kEscapeTimeout = std::chrono::milliseconds(25);

  // Bytes that arrived at `now` (time on any steady clock).
  void Feed(std::string_view bytes, std::chrono::nanoseconds now);

  // The next complete key, or the empty text when none is complete yet.
  // Sequences that stand for no PC key are consumed and give nothing.
  KeyText Next(std::chrono::nanoseconds now);

  // When bytes are pending that only time can resolve (a lone Escape), the
  // moment they resolve; the caller waits no longer than that for more input.
  std::optional<std::chrono::nanoseconds> Deadline() const;

 private:
  std::string pending_;
  std::chrono::nanoseconds pendingSince_{0};
};

}  // namespace quad3
