#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace velquist {

// Priority of a thread relative to the one that starts it. Linux has no thread priorities for
// ordinary threads, so each level is a nice offset (see NiceOffsetOf); raising a thread above
// its creator usually needs privileges and is then silently skipped.
enum class ThreadPriority : int32_t {
    Lowest = -2,
    BelowNormal = -1,
    Normal = 0,
    AboveNormal = 1,
    Highest = 2,
};

int NiceOffsetOf(ThreadPriority priority);

// A joinable thread. The object must be joined (or destroyed, which joins) for every start; it
// stays joinable after its body has returned, so a finished run is always collected explicitly.
class Thread {
  public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs body on a new thread with at least stackSize bytes of stack (0 takes the system's
    // default) at the given priority. Returns 0 or the errno value; EBUSY while a thread is held.
    int Start(std::function<void()> body, size_t stackSize, ThreadPriority priority);
    // Waits for the body to return and lets the thread go. Returns 0 at once when no thread is
    // held, EDEADLK when called from the thread itself.
    int Join();
    bool Joinable() const { return started; }
    // True on the thread this object started.
    bool IsCurrent() const;

  private:
    pthread_t handle{};
    bool started = false;
};

}  // namespace velquist
