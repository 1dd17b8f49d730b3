#pragma once

#include <QStringList>
#include <memory>

#include "ui/support/fake_ui_services.h"

namespace velquist {

class AppSettings;
class CListModeFrame;
class CMainCtrlWnd;
class IndexedEntryList;

// Delivers what is posted and what waits for deletion, a few rounds deep.
void Settle();
// Paints every widget whose repaint was asked for, so that a test can tell that nothing else
// will be painted without waiting for a time.
void FlushPaints();

// One run of the program with windows and the stand-in services, started from a command line
// as main would; the settings file decides the mode it opens in.
class AppSession {
public:
    // Without settle the window has not yet taken its inputs over, so answers can be queued.
    explicit AppSession(const QStringList& arguments = {}, bool settle = true);
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    CListModeFrame* ListFrame() const;  // null while another window is open
    AppSettings& Settings() const;
    IndexedEntryList& List() const;
    // Waits until the list window enumerates and hashes nothing any more; false after minutes.
    bool WaitIdle() const;

    FakeUiServices fake;
    std::unique_ptr<CMainCtrlWnd> controller;
};

}  // namespace velquist
