#include "ui/common/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "settings/app_settings.h"

namespace velquist {

namespace {

constexpr int kNeverStored = -10000;

void Centre(QWidget* window) {
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

}  // namespace

void ApplyWindowPlacement(QWidget* window, const AppSettings& settings, bool withSize) {
    if ((withSize && settings.cx == kNeverStored && settings.cy == kNeverStored) ||
        (settings.Top == kNeverStored && settings.Left == kNeverStored)) {
        Centre(window);
        return;
    }
    if (withSize && settings.cx > 0 && settings.cy > 0) window->resize(settings.cx, settings.cy);
    const QPoint corner(settings.Top, settings.Left);
    // A position stored on a monitor that has gone since would put the window out of reach.
    if (QGuiApplication::screenAt(corner + QPoint(8, 8)) == nullptr) {
        Centre(window);
        return;
    }
    window->move(corner);
}

void CaptureWindowPlacement(const QWidget* window, AppSettings& settings, bool withSize) {
    const bool maximized = window->isMaximized();
    const QRect normal = maximized || window->isMinimized() ? window->normalGeometry()
                                                           : window->geometry();
    const QPoint corner = normal.isValid() && (maximized || window->isMinimized())
                              ? normal.topLeft()
                              : window->pos();
    settings.Top = corner.x();
    settings.Left = corner.y();
    if (withSize) {
        settings.cx = normal.width();
        settings.cy = normal.height();
        settings.Maximized = maximized ? 1 : 0;
    }
}

}  // namespace velquist
