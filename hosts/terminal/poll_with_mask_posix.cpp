// POSIX alone (macOS, the BSDs): the mask set around poll.
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "hosts/terminal/poll_with_mask.h"

namespace quad3 {
namespace {

// Rounded up, so that a wait never ends before its time and is asked again.
int Milliseconds(std::optional<Duration> timeout) {
  if (!timeout) return -1;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(Duration{0}, *timeout));
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(ms.count(), INT_MAX));
}

}  // namespace

int PollWithMask(pollfd* fds, nfds_t count, std::optional<Duration> timeout, const sigset_t* mask) {
  sigset_t outside;
  if (mask != nullptr) pthread_sigmask(SIG_SETMASK, mask, &outside);
  const int ready = poll(fds, count, Milliseconds(timeout));
  const int error = errno;
  if (mask != nullptr) pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  errno = error;
  return ready;
}

}  // namespace quad3
