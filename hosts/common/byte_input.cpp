#include "hosts/common/byte_input.h"

#include <limits>

namespace quad3 {

void PipedKeys::Feed(std::string_view bytes, std::chrono::nanoseconds) {
  // Taken bytes are only let go of once all are, so taking stays cheap.
  if (next_ == bytes_.size()) {
    bytes_.clear();
    next_ = 0;
  }
  bytes_.append(bytes);
}

KeyText PipedKeys::NextKey(std::chrono::nanoseconds) {
  if (next_ == bytes_.size()) return {};
  return KeyText(1, bytes_[next_++]);
}

std::size_t PipedKeys::Room() const {
  return std::numeric_limits<std::size_t>::max();
}

}  // namespace quad3
