#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "platform/sanitizer_hooks.h"
#include "platform/virtual_memory.h"

namespace velquist {
namespace {

struct Launch {
    std::function<void()> body;
    int niceOffset;
};

// Nice values are per thread on Linux and a new thread inherits its creator's, so the offset is
// applied on the new thread itself, relative to what it inherited.
void ApplyNiceOffset(int offset) {
    if (offset == 0) return;
    const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
    // Refusals (raising without privileges) are ignored: the thread just keeps its nice value.
    (void)setpriority(PRIO_PROCESS, tid, std::clamp(current + offset, -20, 19));
}

void* ThreadEntry(void* parameter) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(parameter));
    ApplyNiceOffset(launch->niceOffset);
    launch->body();
    return nullptr;
}

}  // namespace

int NiceOffsetOf(ThreadPriority priority) {
    // Five nice steps per level: a below-normal thread then gets about a third of the processor
    // share of a normal one when both are busy.
    return -5 * static_cast<int>(priority);
}

Thread::~Thread() {
    Join();
}

int Thread::Start(std::function<void()> body, size_t stackSize, ThreadPriority priority) {
    if (started) return EBUSY;
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error != 0) return error;
    if (stackSize != 0) {
        const size_t page = PageSize();
        size_t size =
            std::max(stackSize * kSanitizerStackFactor, static_cast<size_t>(PTHREAD_STACK_MIN));
        size = (size + page - 1) / page * page;
        error = pthread_attr_setstacksize(&attributes, size);
    }
    if (error == 0) {
        auto* launch = new Launch{std::move(body), NiceOffsetOf(priority)};
        error = pthread_create(&handle, &attributes, &ThreadEntry, launch);
        if (error == 0) {
            started = true;
        } else {
            delete launch;
        }
    }
    pthread_attr_destroy(&attributes);
    return error;
}

int Thread::Join() {
    if (!started) return 0;
    if (IsCurrent()) return EDEADLK;
    const int error = pthread_join(handle, nullptr);
    started = false;
    return error;
}

bool Thread::IsCurrent() const {
    return started && pthread_equal(handle, pthread_self()) != 0;
}

}  // namespace velquist
