#pragma once

#include <signal.h>

namespace velquist {

// Turns SIGINT and SIGTERM into a request that a polling loop picks up, for as long as the
// object lives; the previous handlers come back afterwards. The handler only stores the signal's
// number, which is all that is safe inside a handler.
//
// Repeated signals keep asking for the same clean cancel: `timeout` and service managers send
// SIGTERM more than once and expect the program to finish its cleanup. Only a person at a
// terminal pressing Ctrl-C again, while the cancel is under way, ends the program at once, by
// the signal's default action; the kernel marks such a SIGINT as its own (SI_KERNEL), unlike
// one sent with kill(2).
//
// Guards may nest: an inner one keeps a request that reached the outer one before it.
class StopSignalGuard {
public:
    StopSignalGuard();
    ~StopSignalGuard();
    StopSignalGuard(const StopSignalGuard&) = delete;
    StopSignalGuard& operator=(const StopSignalGuard&) = delete;

    // The signal that asked to stop first, or 0.
    static int Received();

private:
    struct sigaction oldInterrupt {};
    struct sigaction oldTerminate {};
};

}  // namespace velquist
