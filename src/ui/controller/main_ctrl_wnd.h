#pragma once

#include <QObject>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <string>

#include "engine/hash_engine.h"
#include "settings/app_settings.h"
#include "ui/common/qt_clipboard.h"

namespace velquist {

class AppSettings;
class HashEngine;

// The hidden controller: it owns the settings and the engine for the whole run, creates the
// visible window of the current mode, switches modes and ends the program on the messages the
// visible windows post to it, and saves the settings exactly once, when it is destroyed.
class CMainCtrlWnd final : public QObject {
    Q_OBJECT
public:
    CMainCtrlWnd(std::unique_ptr<AppSettings> settings, std::unique_ptr<HashEngine> engine);
    ~CMainCtrlWnd() override;

    // Reads the settings file (what the command line chose stays) and opens the window of the
    // stored mode.
    void Start();

    AppSettings& Settings() { return *settings; }
    HashEngine& Engine() { return *engine; }
    QWidget* ModeWindow() const { return modeWindow; }

    // Called by the visible windows.
    void PostQuit();
    void PostSwitchMode(bool toListMode);
    // The window manager's request to end the program: the visible window decides.
    void Close();

    // The comparison a basic-mode window hands over to list mode.
    bool compareRequest = false;
    std::string compareHashListPath;

    // Whether the program has been asked to end (the event loop is told as well).
    bool QuitRequested() const { return quitRequested; }

protected:
    bool event(QEvent* event) override;

private:
    void CreateBasicModeWindow();
    void CreateListModeWindow();

    // The core's clipboard copies and error boxes go to the desktop while the windows run.
    WindowedCoreServices coreServices;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<HashEngine> engine;
    QPointer<QWidget> modeWindow;
    // The English texts, when chosen; outlives the windows that show them.
    std::unique_ptr<QTranslator> translator;
    bool quitRequested = false;
};

}  // namespace velquist
