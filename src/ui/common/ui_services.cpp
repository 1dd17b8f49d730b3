#include "ui/common/ui_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include "ui/basic/tray_icon.h"

namespace velquist {

namespace {

UiServices* installed = nullptr;

}  // namespace

BoxAnswer UiServices::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                 BoxIcon icon, BoxButtons buttons) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
        case BoxIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case BoxIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case BoxIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    if (buttons == BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return BoxAnswer::Ok;
}

void UiServices::Beep() {
    QApplication::beep();
}

QStringList UiServices::OpenFileNames(QWidget* parent, const QString& title, const QString& start,
                                      const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, start, filter);
}

QString UiServices::OpenFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString UiServices::SaveFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) {
    // The dialog asks before it overwrites an existing file, which is Qt's default.
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

QString UiServices::ExistingFolder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

int UiServices::ExecDialog(QDialog& dialog) {
    return dialog.exec();
}

bool UiServices::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

std::unique_ptr<TrayIcon> UiServices::CreateTrayIcon(QWidget* owner) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    return std::make_unique<SystemTrayIcon>(owner);
}

bool UiServices::CanStayOnTop() {
    // Wayland leaves the stacking of windows to the compositor and ignores the request.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool UiServices::ChooseFont(QWidget* parent, QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok) font = chosen;
    return ok;
}

UiServices& Ui() {
    static UiServices qtServices;
    return installed != nullptr ? *installed : qtServices;
}

void SetUiServices(UiServices* services) {
    installed = services;
}

}  // namespace velquist
