#include "platform/read_cancel.h"

#include <signal.h>

#include <algorithm>
#include <chrono>

namespace velquist {

namespace {

// SIGURG is ignored by default, so one that reaches the process from elsewhere before the
// handler is in place does no harm, and afterwards it only costs an EINTR that every read loop
// here retries.
constexpr int kSignal = SIGURG;
constexpr auto kRepeatInterval = std::chrono::milliseconds(10);
constexpr int kRepeats = 200;

void Interrupted(int /*number*/) {}

void InstallHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = Interrupted;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the interrupted read must return
        sigaction(kSignal, &action, nullptr);
    });
}

}  // namespace

int ReadCancel::InterruptSignal() {
    return kSignal;
}

bool ReadCancel::EnterRead() {
    std::lock_guard guard(lock);
    if (cancelled) return false;
    readers.push_back(pthread_self());
    return true;
}

void ReadCancel::LeaveRead() {
    std::lock_guard guard(lock);
    const auto self = std::find_if(readers.begin(), readers.end(),
                                   [](pthread_t t) { return pthread_equal(t, pthread_self()); });
    if (self != readers.end()) readers.erase(self);
    if (readers.empty()) left.notify_all();
}

bool ReadCancel::IsCancelled() const {
    std::lock_guard guard(lock);
    return cancelled;
}

void ReadCancel::Cancel() {
    InstallHandler();
    std::unique_lock guard(lock);
    cancelled = true;
    // A registered thread cannot leave (and end) while the lock is held, so every signal reaches
    // a live thread.
    for (int round = 0; round < kRepeats && !readers.empty(); ++round) {
        for (pthread_t reader : readers) pthread_kill(reader, kSignal);
        left.wait_for(guard, kRepeatInterval, [this] { return readers.empty(); });
    }
}

void ReadCancel::Reset() {
    std::lock_guard guard(lock);
    cancelled = false;
}

}  // namespace velquist
