#include "platform/message_target.h"

namespace velquist {

void QueueMessageTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message >= dropFirst && message <= dropLast) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back(PostedMessage{message, wParam, lParam});
    }
    arrived.notify_one();
}

bool QueueMessageTarget::TryTake(PostedMessage* message) {
    std::lock_guard<std::mutex> guard(lock);
    if (queue.empty()) return false;
    *message = queue.front();
    queue.pop_front();
    return true;
}

bool QueueMessageTarget::Wait(std::chrono::milliseconds timeout, PostedMessage* message) {
    std::unique_lock<std::mutex> guard(lock);
    const auto ready = [this] { return !queue.empty(); };
    const auto now = std::chrono::steady_clock::now();
    // A timeout too long for a steady-clock deadline (milliseconds::max()) means no limit. The
    // comparison is made in milliseconds: in the clock's nanoseconds such a timeout overflows.
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::time_point::max() - now);
    if (timeout >= room) {
        arrived.wait(guard, ready);
    } else if (!arrived.wait_until(guard, now + timeout, ready)) {
        return false;
    }
    *message = queue.front();
    queue.pop_front();
    return true;
}

void QueueMessageTarget::Take(PostedMessage* message) {
    std::unique_lock<std::mutex> guard(lock);
    arrived.wait(guard, [this] { return !queue.empty(); });
    *message = queue.front();
    queue.pop_front();
}

size_t QueueMessageTarget::Pending() const {
    std::lock_guard<std::mutex> guard(lock);
    return queue.size();
}

}  // namespace velquist
