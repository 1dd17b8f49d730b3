#include "ui/support/drop_events.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QWidget>

namespace velquist {

bool DragAndDrop(QWidget* window, QPoint at, const QMimeData& data) {
    QWidget* under = window->childAt(at);
    if (under == nullptr) under = window;
    const QPoint local = under->mapFrom(window, at);
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(under, &drop);
    return true;
}

QPoint CenterOf(QWidget* window, QWidget* control) {
    return control->mapTo(window, control->rect().center());
}

}  // namespace velquist
