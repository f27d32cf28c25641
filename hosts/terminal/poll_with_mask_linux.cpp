// Linux: the mask and the wait in one system call.
#include <algorithm>

#include "hosts/terminal/poll_with_mask.h"

namespace quad3 {

int PollWithMask(pollfd* fds, nfds_t count, std::optional<Duration> timeout, const sigset_t* mask) {
  timespec wait{};
  if (timeout) {
    const auto left = std::max(Duration{0}, *timeout).count();
    wait = {static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
  }
  return ppoll(fds, count, timeout ? &wait : nullptr, mask);
}

}  // namespace quad3
