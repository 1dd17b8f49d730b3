#include "ui/gui_application.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "app/headless_runner.h"
#include "engine/hash_engine.h"
#include "settings/app_settings.h"
#include "ui/common/app_icon.h"
#include "ui/controller/main_ctrl_wnd.h"

namespace velquist {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

int RunWithWindows(int argc, char** argv, StartedApplication& started) {
    if (!HasDisplay()) {
        std::fputs(
            "velquist: no display to open the window on; use /BGRUN (--bgrun) to hash files or "
            "/CHECK:LIST (--check=LIST) to verify them without a window (--help lists all)\n",
            stderr);
        return kExitUsage;
    }
    QApplication application(argc, argv);
    // Also the X11 window class, which the menu entry's StartupWMClass names.
    QApplication::setApplicationName(QStringLiteral("velquist"));
    QApplication::setWindowIcon(AppIcon());
    // Wayland compositors match windows to their menu entry (and its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.velquist.Velquist"));
    int status;
    {
        CMainCtrlWnd controller(std::move(started.settings), std::move(started.engine));
        controller.Start();
        status = QApplication::exec();
    }  // the controller saves the settings once, here
    return status;
}

}  // namespace velquist
