#include "ui/support/app_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/hash_engine.h"
#include "ui/common/commands.h"
#include "ui/controller/main_ctrl_wnd.h"
#include "ui/list/list_mode_frame.h"

namespace velquist {

namespace {

constexpr int kLongWait = 120000;  // a busy two-core machine running sanitizers

}  // namespace

void Settle() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void FlushPaints() {
    // A repaint is a posted request; delivering the requests paints, and a paint may ask for
    // another (a layout settling), hence a few rounds.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        QCoreApplication::processEvents();
    }
}

AppSession::AppSession(const QStringList& arguments, bool settle) {
    std::vector<std::string> texts{"velquist"};
    for (const QString& argument : arguments) texts.push_back(argument.toStdString());
    std::vector<const char*> argv;
    for (const std::string& text : texts) argv.push_back(text.c_str());
    argv.push_back(nullptr);
    StartedApplication started = StartApplication(int(texts.size()), argv.data());
    controller =
        std::make_unique<CMainCtrlWnd>(std::move(started.settings), std::move(started.engine));
    controller->Start();
    if (settle) Settle();
}

AppSession::~AppSession() {
    if (CListModeFrame* frame = ListFrame(); frame != nullptr && frame->JobActive()) {
        frame->OnCommand(kCmdCancelAll);
    }
    controller.reset();
    Settle();
}

CListModeFrame* AppSession::ListFrame() const {
    return controller ? qobject_cast<CListModeFrame*>(controller->ModeWindow()) : nullptr;
}

AppSettings& AppSession::Settings() const {
    return controller->Settings();
}

IndexedEntryList& AppSession::List() const {
    return controller->Engine().WorkList();
}

bool AppSession::WaitIdle() const {
    const CListModeFrame* frame = ListFrame();
    QElapsedTimer clock;
    clock.start();
    while (frame != nullptr && (frame->Enumerating() || frame->JobActive())) {
        if (clock.elapsed() > kLongWait) return false;
        QTest::qWait(10);
    }
    return true;
}

}  // namespace velquist
