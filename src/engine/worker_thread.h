#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/read_cancel.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace velquist {

enum ThreadState : int32_t {
    ThreadIdle = 0,
    ThreadRunning = 1,
    ThreadPaused = 2,
    ThreadStopRequested = 4,
};

// A worker object that lives as long as the engine and runs its body (Run) on a new thread for
// every start. The controlling thread may pause, resume, ask to stop and join; the body looks at
// the run gate and the stop request at checkpoints of its own choosing (WaitWhilePaused,
// IsStopRequested) and simply runs to its end if it never does.
//
// Every Start is matched by one Join. The thread stays held after the body returns, so
// IsActive() is true from Start until Join: a finished run must still be collected before the
// next start. Pause, Resume and RequestStop are serialised by the control lock, which is never
// held while waiting for the thread, and Join opens the gate before it waits and refuses pauses
// while it waits, so joining a paused worker cannot dead-lock. Join may be called from several
// threads at once (one waits for the thread, the others for that join), and from the body itself
// (it then returns at once).
//
// A subclass whose body uses the subclass's own members must call Join() first thing in its
// destructor: by the time this class's destructor joins, those members are gone.
class WorkerThread {
public:
    WorkerThread() = default;
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts a run of the body with the given stack size. Returns 0, EBUSY while a thread is
    // still held (not yet joined), or the errno value of a failed thread creation, in which case
    // nothing runs and no thread is held.
    int Start(ThreadPriority priority, size_t stackSize);
    void Pause();
    void Resume();
    void RequestStop();
    void Join();
    bool IsActive() const { return held.load(std::memory_order_acquire); }
    // Whether the controller asked the current run to end. Read by the body at its checkpoints,
    // and by work that the body hands to other objects.
    bool IsStopRequested() const { return state.load() == ThreadStopRequested; }
    ThreadState State() const { return static_cast<ThreadState>(state.load()); }

    // Failure of the last run (errno value and short text), for the subclasses that report one.
    std::string errorText;
    uint32_t lastError = 0;

protected:
    virtual void Run() = 0;

    // For the body: blocks while the worker is paused.
    void WaitWhilePaused() { runGate.Wait(); }

    // Cancelled by RequestStop, so that a body's file reads that block (see ReadCancel) end
    // with the stop instead of keeping it waiting; ready again at every Start.
    ReadCancel reads;
    // What RequestStop calls, outside the control lock, once the stop is visible: cancels
    // reads. A body that reads on threads of its own with cancels of their own cancels those
    // too.
    virtual void CancelReads() { reads.Cancel(); }

private:
    void ResumeLocked();

    Thread thread;
    std::atomic<int32_t> state{ThreadIdle};
    // True from a successful Start until the thread is joined.
    std::atomic<bool> held{false};
    // Set while a Join waits, so that no Pause can close the gate on a body being waited for.
    bool joining = false;
    ReentrantMutex lock;
    // Held for a whole Start or Join: concurrent joiners wait for one another, and a Join never
    // meets a half-started thread.
    std::mutex startJoinLock;
    ManualResetEvent runGate{true};
};

}  // namespace velquist
