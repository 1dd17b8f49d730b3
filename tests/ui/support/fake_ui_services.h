#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ui/basic/tray_icon.h"
#include "ui/common/ui_services.h"

namespace velquist {

// A message box the window showed.
struct ShownBox {
    QString text;
    QString caption;
    BoxIcon icon;
    BoxButtons buttons;
};

// A notification-area icon that records what the window did with it.
class FakeTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    using TrayIcon::TrayIcon;
    void Show(const QIcon&, const QString& newTip) override {
        shown = true;
        tip = newTip;
    }
    void SetTip(const QString& newTip) override { tip = newTip; }
    void Hide() override { shown = false; }
    void Click() { Q_EMIT Clicked(); }

    bool shown = false;
    QString tip;
};

// Answers every question of the windows without blocking and records what was asked. Install
// it for the lifetime of a test (the constructor installs, the destructor restores Qt's).
class FakeUiServices final : public UiServices {
public:
    FakeUiServices();
    ~FakeUiServices() override;

    BoxAnswer MessageBox(QWidget* parent, const QString& text, const QString& caption,
                         BoxIcon icon, BoxButtons buttons) override;
    void Beep() override { ++beeps; }
    QStringList OpenFileNames(QWidget*, const QString& title, const QString& start,
                              const QString& filter) override;
    QString OpenFileName(QWidget*, const QString& title, const QString& start,
                         const QString& filter) override;
    QString SaveFileName(QWidget*, const QString& title, const QString& start,
                         const QString& filter) override;
    QString ExistingFolder(QWidget*, const QString& title, const QString& start) override;
    int ExecDialog(QDialog& dialog) override;
    bool OpenUrl(const QUrl& url) override {
        openedUrls.push_back(url);
        return openUrlSucceeds;
    }
    std::unique_ptr<TrayIcon> CreateTrayIcon(QWidget* owner) override;
    bool CanStayOnTop() override { return canStayOnTop; }
    bool ChooseFont(QWidget*, QFont& font) override {
        fontsOffered.push_back(font);
        if (fontAnswers.empty()) return false;
        font = fontAnswers.front();
        fontAnswers.pop_front();
        return true;
    }

    // Answers, taken in order; a Yes/No box without a queued answer gets Yes, a chooser
    // without one is cancelled, a dialog without a handler is rejected.
    std::deque<BoxAnswer> boxAnswers;
    std::deque<QStringList> chooserAnswers;
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    std::deque<QFont> fontAnswers;  // a font chooser without an answer is cancelled
    bool openUrlSucceeds = true;
    bool trayAvailable = true;
    bool canStayOnTop = true;

    // What happened.
    int beeps = 0;
    std::vector<ShownBox> boxes;
    struct Chooser {
        QString title;
        QString start;
        QString filter;
    };
    std::vector<Chooser> choosers;
    std::vector<QUrl> openedUrls;
    std::vector<QFont> fontsOffered;  // the font each chooser started from
    FakeTrayIcon* tray = nullptr;  // the last one created, owned by its window
};

}  // namespace velquist
