// Stand-in: printable bytes only. Replaced by the full decoder.
#include "console/key_decoder.h"

namespace quad3 {

void KeyDecoder::Feed(std::string_view bytes, std::chrono::nanoseconds now) {
  if (pending_.empty()) pendingSince_ = now;
  pending_.append(bytes);
}

KeyText KeyDecoder::Next(std::chrono::nanoseconds) {
  if (pending_.empty()) return {};
  KeyText key(1, pending_.front());
  pending_.erase(0, 1);
  if (key[0] == 127) key[0] = 8;
  return key;
}

std::optional<std::chrono::nanoseconds> KeyDecoder::Deadline() const { return std::nullopt; }

}  // namespace quad3
