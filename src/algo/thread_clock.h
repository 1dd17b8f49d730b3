#pragma once

// The processor time of the calling thread, for choices made by timing code on the spot (the
// SHA-512 kernel, the spreading of algorithms over threads): time while other processes held
// the core does not count.

#include <time.h>

namespace velquist {

inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace velquist
