#pragma once
// The host's one way to wait: poll, with a signal mask in force for the wait
// alone. Linux sets the mask and waits in one call (ppoll); POSIX alone sets
// it around poll, which is as safe here because every signal a mask lets
// through has a handler that writes to the wake-up pipe, which is always
// among the descriptors: one that comes just before the wait ends it at once.

#include <poll.h>
#include <signal.h>

#include <optional>

#include "console/host.h"

namespace quad3 {

// Waits until one of `fds` is ready, a signal comes or `timeout` is over
// (none: for good; POSIX alone rounds it up to whole milliseconds). `mask`,
// when given, is the signal mask during the wait. Returns as poll does.
int PollWithMask(pollfd* fds, nfds_t count, std::optional<Duration> timeout, const sigset_t* mask);

}  // namespace quad3
