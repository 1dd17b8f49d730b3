#include "ui/basic/tray_icon.h"

namespace velquist {

SystemTrayIcon::SystemTrayIcon(QObject* parent) : TrayIcon(parent), icon(this) {
    connect(&icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
            reason == QSystemTrayIcon::DoubleClick) {
            Q_EMIT Clicked();
        }
    });
}

void SystemTrayIcon::Show(const QIcon& image, const QString& tip) {
    icon.setIcon(image);
    icon.setToolTip(tip);
    icon.show();
}

void SystemTrayIcon::SetTip(const QString& tip) {
    icon.setToolTip(tip);
}

void SystemTrayIcon::Hide() {
    icon.hide();
}

}  // namespace velquist
