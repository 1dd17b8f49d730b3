#pragma once

#include <QPoint>

class QMimeData;
class QWidget;

namespace velquist {

// Drags data over a window at a point in its own coordinates and drops it there, the events
// going to the widget under the point as the window system would deliver them (a control that
// takes no drop passes it on to the window). Returns whether the drag was accepted; a refused
// drag is not dropped.
bool DragAndDrop(QWidget* window, QPoint at, const QMimeData& data);

// The centre of a control in its window's coordinates.
QPoint CenterOf(QWidget* window, QWidget* control);

}  // namespace velquist
