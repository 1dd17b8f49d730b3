#pragma once

#include <signal.h>

namespace velquist {

// Turns SIGINT and SIGTERM into a request that a polling loop picks up, for as long as the
// object lives; the previous handlers come back afterwards. The handler only stores the signal's
// number, which is all that is safe inside a handler. It is installed for one delivery only, so
// a second Ctrl-C ends a program whose cancel seems stuck, as a user expects.
class StopSignalGuard {
public:
    StopSignalGuard();
    ~StopSignalGuard();
    StopSignalGuard(const StopSignalGuard&) = delete;
    StopSignalGuard& operator=(const StopSignalGuard&) = delete;

    // The signal that asked to stop, or 0.
    static int Received();

private:
    struct sigaction oldInterrupt {};
    struct sigaction oldTerminate {};
};

}  // namespace velquist
