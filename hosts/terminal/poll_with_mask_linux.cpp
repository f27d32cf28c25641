// Linux: the mask and the wait in one system call.
// Unfortified: glibc 2.36's checked ppoll passes past the _TIME_BITS=64
// redirect, so on 32-bit ARM it handed the 64-bit timespec to the 32-bit
// time system call, which read every timeout as 0 and the wait spun. The
// check it skips is only of the array's length.
#undef _FORTIFY_SOURCE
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
