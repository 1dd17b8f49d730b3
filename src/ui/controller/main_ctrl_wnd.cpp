#include "ui/controller/main_ctrl_wnd.h"

#include <QApplication>

#include "app/application.h"
#include "app/message_text.h"
#include "engine/app_messages.h"
#include "engine/hash_engine.h"
#include "settings/app_settings.h"
#include "ui/basic/basic_mode_dlg.h"
#include "ui/common/posted_message.h"
#include "ui/common/translation.h"
#include "ui/common/ui_services.h"
#include "ui/list/list_mode_frame.h"

namespace velquist {

CMainCtrlWnd::CMainCtrlWnd(std::unique_ptr<AppSettings> ownSettings,
                           std::unique_ptr<HashEngine> ownEngine)
    : settings(std::move(ownSettings)), engine(std::move(ownEngine)) {
    // The controller decides when the program ends; a window closed while the other mode's
    // window is being made must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
}

CMainCtrlWnd::~CMainCtrlWnd() {
    delete modeWindow.data();
    engine->SetMessageTarget(nullptr);
    SaveSettingsAtExit(*settings);
    engine.reset();  // its workers are idle: no window closes while a job runs
    settings.reset();
    translator.reset();
    SetEnglishMessages(false);
}

void CMainCtrlWnd::Start() {
    settings->LoadSettings();
    translator = InstallTranslation(settings->Language);
    if (!settings->ignoredFileNote.empty()) {
        // Said before any window opens: the choices shown are the defaults, not the user's.
        Ui().MessageBox(nullptr, QString::fromStdString(settings->ignoredFileNote),
                        QStringLiteral("Velquist"), BoxIcon::Warning);
    }
    if (settings->ListMode == 1) {
        CreateListModeWindow();
    } else {
        CreateBasicModeWindow();
    }
}

void CMainCtrlWnd::PostQuit() {
    PostMessageTo(this, WM_APP_CTRL_QUIT);
}

void CMainCtrlWnd::PostSwitchMode(bool toListMode) {
    PostMessageTo(this, toListMode ? WM_APP_CTRL_LIST_MODE : WM_APP_CTRL_BASIC_MODE);
}

void CMainCtrlWnd::Close() {
    if (modeWindow != nullptr) modeWindow->close();
}

bool CMainCtrlWnd::event(QEvent* event) {
    if (event->type() != PostedMessageEvent::EventType()) return QObject::event(event);
    switch (static_cast<PostedMessageEvent*>(event)->message) {
        case WM_APP_CTRL_QUIT:
            quitRequested = true;
            QCoreApplication::quit();
            break;
        case WM_APP_CTRL_LIST_MODE:
            CreateListModeWindow();
            break;
        case WM_APP_CTRL_BASIC_MODE:
            CreateBasicModeWindow();
            break;
        default:
            break;
    }
    return true;
}

void CMainCtrlWnd::CreateBasicModeWindow() {
    settings->ListMode = 0;
    auto* window = new CBasicModeDlg(*this);
    modeWindow = window;
    window->Create();
}

void CMainCtrlWnd::CreateListModeWindow() {
    settings->ListMode = 1;
    auto* window = new CListModeFrame(*this);
    modeWindow = window;
    window->Create();
}

}  // namespace velquist
