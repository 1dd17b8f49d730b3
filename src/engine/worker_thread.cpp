#include "engine/worker_thread.h"

#include <cerrno>

#include "platform/sanitizer_hooks.h"

namespace velquist {
namespace {

// The worker whose body runs on this thread, so that a body calling Join on its own worker
// returns instead of waiting for itself.
thread_local const WorkerThread* currentWorker = nullptr;

}  // namespace

WorkerThread::~WorkerThread() {
    Join();
    ForgetMutex(lock.native_handle());
    ForgetMutex(startJoinLock.native_handle());
}

int WorkerThread::Start(ThreadPriority priority, size_t stackSize) {
    std::lock_guard<std::mutex> startJoinGuard(startJoinLock);
    if (IsActive()) return EBUSY;
    // The gate is open here: only Pause closes it, and the Join that ended the previous run
    // opened it again. The thread counts as held before it exists, so that IsActive() is true
    // from the body's first instruction on.
    reads.Reset();
    const int32_t previous = state.exchange(ThreadRunning);
    held.store(true, std::memory_order_release);
    const int error = thread.Start(
        [this] {
            currentWorker = this;
            Run();
        },
        stackSize, priority);
    if (error != 0) {
        std::lock_guard<ReentrantMutex> guard(lock);
        held.store(false, std::memory_order_release);
        state.store(previous);
        runGate.Set();  // a Pause may have slipped in meanwhile
    }
    return error;
}

void WorkerThread::Pause() {
    std::lock_guard<ReentrantMutex> guard(lock);
    if (IsActive() && !joining && state.load() == ThreadRunning) {
        runGate.Reset();
        state.store(ThreadPaused);
    }
}

void WorkerThread::ResumeLocked() {
    if (IsActive() && state.load() == ThreadPaused) {
        runGate.Set();
        state.store(ThreadRunning);
    }
}

void WorkerThread::Resume() {
    std::lock_guard<ReentrantMutex> guard(lock);
    ResumeLocked();
}

void WorkerThread::RequestStop() {
    {
        std::lock_guard<ReentrantMutex> guard(lock);
        if (!IsActive() || state.load() == ThreadIdle) return;
        // The request is published before a paused body is released: released first, the body
        // could pass its checkpoint before the request is there to be seen.
        state.store(ThreadStopRequested);
        runGate.Set();
    }
    // Outside the control lock: it may wait a moment for a read to give up.
    CancelReads();
}

void WorkerThread::Join() {
    // The body cannot wait for its own end; it returns and the controller joins later.
    if (currentWorker == this) return;
    std::lock_guard<std::mutex> startJoinGuard(startJoinLock);
    if (!IsActive()) return;
    {
        std::lock_guard<ReentrantMutex> guard(lock);
        ResumeLocked();
        joining = true;
    }
    thread.Join();
    std::lock_guard<ReentrantMutex> guard(lock);
    joining = false;
    held.store(false, std::memory_order_release);
}

}  // namespace velquist
