#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QDialog;
class QFont;
class QWidget;

namespace velquist {

class TrayIcon;

enum class BoxIcon { Information, Warning, Question };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// Everything a window does that waits for the user or reaches outside the program: message
// boxes, the warning beep, file and folder choosers, modal dialogs, opening a document or an
// address, the notification-area icon. The windows call it through Ui(), never Qt directly, so
// a test can put its own answers in place and no test ever blocks on a modal box.
class UiServices {
public:
    virtual ~UiServices() = default;

    virtual BoxAnswer MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                 BoxIcon icon, BoxButtons buttons = BoxButtons::Ok);
    virtual void Beep();
    // Filters in Qt's form ("label (*.a *.b);;label (*)"). An empty answer means cancelled.
    virtual QStringList OpenFileNames(QWidget* parent, const QString& title, const QString& start,
                                      const QString& filter);
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter);
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter);
    virtual QString ExistingFolder(QWidget* parent, const QString& title, const QString& start);
    // Runs a dialog modally and returns its result (QDialog::Accepted or Rejected).
    virtual int ExecDialog(QDialog& dialog);
    virtual bool OpenUrl(const QUrl& url);
    // A notification-area icon, or null where the desktop has no notification area.
    virtual std::unique_ptr<TrayIcon> CreateTrayIcon(QWidget* owner);
    // Whether the window system lets a program keep its window above the others.
    virtual bool CanStayOnTop();
    // The font chooser, starting from font; false when cancelled, else font is the choice.
    virtual bool ChooseFont(QWidget* parent, QFont& font);
};

// The services in use: the Qt ones unless a test installed its own.
UiServices& Ui();
// Installs services (null restores the Qt ones); the caller keeps them alive while installed.
void SetUiServices(UiServices* services);

}  // namespace velquist
