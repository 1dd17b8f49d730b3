#pragma once

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace velquist {

// Lets one thread end the reads of others that may block for ever: a pseudo-file that waits for
// data (/proc/kmsg), a hung network or FUSE file system. Checking a flag between reads is not
// enough there, since the read itself never returns.
//
// A reading thread brackets each read call with EnterRead and LeaveRead. Cancel marks the object
// cancelled and sends every thread inside a read a signal whose handler does nothing and is
// installed without SA_RESTART, so the read returns EINTR; the reader sees IsCancelled and gives
// up instead of retrying. A signal that arrives between EnterRead and the read call itself is
// lost on the read, so Cancel repeats it until every thread has left its read, for a while: a
// read the kernel does not interrupt (an ordinary disk read) is simply waited for.
class ReadCancel {
public:
    ReadCancel() = default;
    ReadCancel(const ReadCancel&) = delete;
    ReadCancel& operator=(const ReadCancel&) = delete;

    // Registers the calling thread as about to read. False, without registering, once cancelled.
    bool EnterRead();
    void LeaveRead();
    bool IsCancelled() const;

    // Any thread. Returns once no thread is inside a read any more, or after about two seconds
    // when one stays.
    void Cancel();
    // For the next run: not cancelled. Only while no thread reads.
    void Reset();

    // The signal Cancel sends; its empty handler is installed with the first Cancel.
    static int InterruptSignal();

private:
    mutable std::mutex lock;
    std::condition_variable left;
    std::vector<pthread_t> readers;
    bool cancelled = false;
};

}  // namespace velquist
