#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace velquist {

// Where the engine's worker threads send their notifications. Post returns at once without
// waiting for the receiver, and the messages posted by one thread arrive in the order that
// thread posted them. A window implements this by handing the message to its event loop.
class MessageTarget {
  public:
    virtual ~MessageTarget() = default;
    virtual void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;

  protected:
    MessageTarget() = default;
    MessageTarget(const MessageTarget&) = default;
    MessageTarget& operator=(const MessageTarget&) = default;
};

struct PostedMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;

    friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

// A first-in first-out queue of posted messages, for the program without windows and for tests.
// Any number of threads may post; one thread takes the messages out.
class QueueMessageTarget final : public MessageTarget {
  public:
    QueueMessageTarget() = default;
    QueueMessageTarget(const QueueMessageTarget&) = delete;
    QueueMessageTarget& operator=(const QueueMessageTarget&) = delete;

    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Messages with ids from first to last are dropped when posted: a receiver that has no use
    // for per-file notifications would otherwise be woken twice per file, which over a million
    // small files costs more than reading them. Call before any thread posts.
    void DropRange(uint32_t first, uint32_t last) {
        dropFirst = first;
        dropLast = last;
    }

    // Takes the oldest message if there is one.
    bool TryTake(PostedMessage* message);
    // Waits up to timeout for a message and takes it; false when none came in time.
    bool Wait(std::chrono::milliseconds timeout, PostedMessage* message);
    // Waits as long as it takes.
    void Take(PostedMessage* message);

    size_t Pending() const;

  private:
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::deque<PostedMessage> queue;
    uint32_t dropFirst = 1;
    uint32_t dropLast = 0;
};

}  // namespace velquist
