#include "platform/sync.h"

#include "platform/sanitizer_hooks.h"

namespace velquist {

ManualResetEvent::~ManualResetEvent() {
    ForgetMutex(mutex.native_handle());
}

void ManualResetEvent::Set() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        signalled = true;
    }
    changed.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard<std::mutex> guard(mutex);
    signalled = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard<std::mutex> guard(mutex);
    return signalled;
}

void ManualResetEvent::Wait() {
    std::unique_lock<std::mutex> guard(mutex);
    changed.wait(guard, [this] { return signalled; });
}

bool ManualResetEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(mutex);
    return changed.wait_for(guard, timeout, [this] { return signalled; });
}

}  // namespace velquist
