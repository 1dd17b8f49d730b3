#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velquist {

// The lists and workers take their own lock again from inside locked operations, so the one
// mutex type of the core is re-entrant for its owner.
using ReentrantMutex = std::recursive_mutex;

// An event that stays signalled once set, releasing every waiter, until it is reset.
class ManualResetEvent {
  public:
    explicit ManualResetEvent(bool initiallySet = false) : signalled(initiallySet) {}
    ~ManualResetEvent();
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Returns once the event is signalled.
    void Wait();
    // Returns true when the event was signalled within the timeout, false when it ran out.
    bool Wait(std::chrono::milliseconds timeout);

  private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool signalled;
};

}  // namespace velquist
