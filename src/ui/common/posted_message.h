#pragma once

#include <QEvent>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/message_target.h"

class QObject;

namespace velquist {

// A message of the engine or of a window, carried through Qt's event queue. Events that one
// thread posts to one receiver arrive in the order posted, which the engine relies on.
class PostedMessageEvent final : public QEvent {
public:
    PostedMessageEvent(uint32_t message, uintptr_t wParam, intptr_t lParam)
        : QEvent(EventType()), message(message), wParam(wParam), lParam(lParam) {}

    static QEvent::Type EventType();

    const uint32_t message;
    const uintptr_t wParam;
    const intptr_t lParam;
};

// Posts a message to receiver from any thread; the sender never waits.
void PostMessageTo(QObject* receiver, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

// The engine's message target for a window: every message reaches the receiver's event() as a
// PostedMessageEvent on the user-interface thread, in the order posted. The messages travel in
// batches, one Qt event per batch: hashing threads that finish hundreds of thousands of small
// files a second would otherwise post as many events, and the window, taking Qt's event-queue
// lock once for each, would queue behind those threads for every one of them.
class QtMessageTarget final : public MessageTarget {
public:
    explicit QtMessageTarget(QObject* receiver);
    ~QtMessageTarget() override;
    QtMessageTarget(const QtMessageTarget&) = delete;
    QtMessageTarget& operator=(const QtMessageTarget&) = delete;

    // Any thread.
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // On the user-interface thread: hands the receiver every message posted so far, now (before
    // the entries they name are freed, say). Safe to call from within a message's handling: the
    // messages still go out one after another in the order posted.
    void DeliverPosted();

private:
    struct Message {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    class Courier;

    QObject* receiver;
    std::unique_ptr<Courier> courier;  // lives on the user-interface thread, woken per batch
    std::mutex lock;
    std::vector<Message> posted;  // under lock
    std::deque<Message> ready;    // user-interface thread only
};

}  // namespace velquist
