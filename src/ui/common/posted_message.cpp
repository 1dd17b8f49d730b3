#include "ui/common/posted_message.h"

#include <QCoreApplication>
#include <QObject>

namespace velquist {

QEvent::Type PostedMessageEvent::EventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PostMessageTo(QObject* receiver, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    QCoreApplication::postEvent(receiver, new PostedMessageEvent(message, wParam, lParam));
}

class QtMessageTarget::Courier final : public QObject {
public:
    explicit Courier(QtMessageTarget& owner) : owner(owner) {}

    static QEvent::Type WakeType() {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != WakeType()) return QObject::event(event);
        owner.DeliverPosted();
        return true;
    }

private:
    QtMessageTarget& owner;
};

QtMessageTarget::QtMessageTarget(QObject* receiver)
    : receiver(receiver), courier(std::make_unique<Courier>(*this)) {}

QtMessageTarget::~QtMessageTarget() = default;

void QtMessageTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    bool wake;
    {
        std::lock_guard guard(lock);
        // One wake-up per batch: the batch is taken whole when it arrives.
        wake = posted.empty();
        posted.push_back({message, wParam, lParam});
    }
    if (wake) QCoreApplication::postEvent(courier.get(), new QEvent(Courier::WakeType()));
}

void QtMessageTarget::DeliverPosted() {
    for (;;) {
        if (ready.empty()) {
            std::lock_guard guard(lock);
            if (posted.empty()) return;
            ready.assign(posted.begin(), posted.end());
            posted.clear();
        }
        // Taken off before it is handled: a handler that delivers again goes on with the next.
        const Message next = ready.front();
        ready.pop_front();
        PostedMessageEvent event(next.message, next.wParam, next.lParam);
        QCoreApplication::sendEvent(receiver, &event);
    }
}

}  // namespace velquist
