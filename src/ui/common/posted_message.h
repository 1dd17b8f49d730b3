#pragma once

#include <QEvent>
#include <cstdint>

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

// The engine's message target for a window: every message becomes a PostedMessageEvent for the
// receiver, handled in its event() on the user-interface thread.
class QtMessageTarget final : public MessageTarget {
public:
    explicit QtMessageTarget(QObject* receiver) : receiver(receiver) {}
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        PostMessageTo(receiver, message, wParam, lParam);
    }

private:
    QObject* receiver;
};

}  // namespace velquist
