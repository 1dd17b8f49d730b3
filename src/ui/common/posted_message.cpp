#include "ui/common/posted_message.h"

#include <QCoreApplication>

namespace velquist {

QEvent::Type PostedMessageEvent::EventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void PostMessageTo(QObject* receiver, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    QCoreApplication::postEvent(receiver, new PostedMessageEvent(message, wParam, lParam));
}

}  // namespace velquist
