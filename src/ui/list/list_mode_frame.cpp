#include "ui/list/list_mode_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <climits>

#include "engine/app_messages.h"
#include "engine/hash_engine.h"
#include "platform/error.h"
#include "hashlist/verifier.h"
#include "ui/common/app_icon.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"
#include "ui/common/window_placement.h"
#include "ui/controller/main_ctrl_wnd.h"
#include "ui/list/error_pane.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/progress_status_bar.h"

namespace velquist {

namespace {

constexpr int kProgressPeriodMs = 100;
// Rows of files that started or ended are redrawn at most this often. Each redraw takes the list
// lock, which the hashing threads take for every file: taken once per turn of the event loop,
// the window queued behind them thousands of times a second and sometimes behind one that had
// lost its processor.
constexpr int kChangedRowsPeriodMs = 20;
constexpr int kProgressRange = 65536;
// A size the window opens with before it has ever been closed.
constexpr int kFirstWidth = 900;
constexpr int kFirstHeight = 560;


// The below- and above-normal items of the three priority groups.
constexpr int kIntermediatePriorityItems[] = {3502, 3504, 3507, 3509, 3512, 3514};

QAction* FindCommand(const QWidget* root, int id) {
    if (root == nullptr) return nullptr;
    for (QAction* action : root->findChildren<QAction*>()) {
        bool isCommand = false;
        if (action->data().toInt(&isCommand) == id && isCommand) return action;
    }
    return nullptr;
}

void AddAlgorithmItems(QMenu* menu, int firstId) {
    for (int i = 0; i < kAlgorithmCount; ++i) {
        AddCommand(menu, firstId + i, AlgorithmMenuItem(i));
    }
}

}  // namespace

CListModeFrame::CListModeFrame(CMainCtrlWnd& owner)
    : QMainWindow(nullptr),
      controller(owner),
      settings(owner.Settings()),
      engine(owner.Engine()),
      target(this) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    progressTimer.setInterval(kProgressPeriodMs);
    connect(&progressTimer, &QTimer::timeout, this, &CListModeFrame::OnProgressTick);
    changedRowsTimer.setSingleShot(true);
    changedRowsTimer.setInterval(kChangedRowsPeriodMs);
    connect(&changedRowsTimer, &QTimer::timeout, this, &CListModeFrame::FlushChangedRows);
    enumerationTimer.setInterval(kProgressPeriodMs);
    connect(&enumerationTimer, &QTimer::timeout, this, [this] {
        fileList->RefreshItemCount();
        RefreshStatusTexts();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (closing || isMinimized()) return;
                engine.ApplyPriority(state == Qt::ApplicationActive ? 0 : 1);
            });
}

CListModeFrame::~CListModeFrame() {
    // Destroyed without closing (the program ends under it): no thread may go on reporting to
    // a window that is gone.
    if (!closing) {
        engine.StopAll();
        engine.SetMessageTarget(nullptr);
    }
}

void CListModeFrame::Create() {
    // /RUN belongs to the basic window the program may open with, never to a later one.
    settings.run = false;
    engine.PrepareWorkList();
    engine.SetMessageTarget(&target);

    fileList = new CFileListCtrl(engine, settings, this);
    setCentralWidget(fileList);
    connect(fileList, &CFileListCtrl::CommandRequested, this, &CListModeFrame::OnCommand);
    connect(fileList, &CFileListCtrl::ContextMenuRequested, this, [this](const QPoint& where) {
        PrepareContextMenu();
        contextMenu->popup(where);
    });

    statusBar = new CProgressStatusBar(this);
    setStatusBar(statusBar);
    statusBar->SetPaneText(0, tr("0 파일   "));
    statusBar->SetPaneText(1, tr("0 바이트"));
    statusBar->Progress()->SetRange(0, kProgressRange);
    statusBar->Progress()->SetShowText(true);
    RefreshProgress();

    setWindowTitle(WindowTitle());
    setWindowIcon(AppIcon());
    BuildMenus();
    BuildContextMenu();
    BuildAccelerators();
    if (!settings.intermediatePriorityClasses) {
        for (int id : kIntermediatePriorityItems) {
            if (QAction* action = Action(id)) action->setVisible(false);
        }
    }
    // Inputs from the command line or from the basic window, and a compare it handed over.
    if (!settings.inputPaths.empty() || controller.compareRequest) {
        PostMessageTo(this, WM_APP_PROCESS_INPUTS);
    }
    resize(kFirstWidth, kFirstHeight);
    ApplyWindowPlacement(this, settings, true);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    SetRunState(RunState::Idle);
    engine.ApplyPriority(0);
    fileList->InitialUpdate();
    setAcceptDrops(true);
    if (settings.Maximized != 0) {
        showMaximized();
    } else {
        show();
    }
    if (settings.AlwaysOnTop != 0) ApplyStayOnTop(this, true);
    fileList->setFocus();
}

void CListModeFrame::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("파일(&F)"));
    AddCommand(file, kCmdChooseInputFiles, tr("파일읽기(&I)..."));
    AddCommand(file, kCmdChooseOutputFile, tr("해쉬리스트 출력(&O)..."));
    file->addSeparator();
    AddCommand(file, kCmdCompare, tr("비교(&P)..."));
    AddCommand(file, kCmdConvert, tr("해쉬리스트 변환(&H)..."));
    file->addSeparator();
    AddCommand(file, kCmdRun, tr("실행(&R)"));
    AddCommand(file, kCmdPause, tr("일시정지(&S)"));
    AddCommand(file, kCmdCancelAll, tr("취소(&C)"));
    file->addSeparator();
    AddCommand(file, kCmdSwitchMode, tr("기본모드로 변경(&B)"));
    file->addSeparator();
    AddCommand(file, kCmdExit, tr("종료(&X)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* hash = bar->addMenu(tr("해쉬(&H)"));
    AddCommand(hash, kCmdHashXor, tr("배타선택(&R)"), true);
    hash->addSeparator();
    AddAlgorithmCommands(hash);

    QMenu* view = bar->addMenu(tr("표시(&V)"));
    AddCommand(view, kCmdRelativePaths, tr("폴더를 상대경로로표시(&F)"), true);
    AddCommand(view, kCmdSmallLetter, tr("해쉬를 소문자로표시(&S)"), true);
    AddCommand(view, kCmdGridLines, tr("구분선 표시(&G)"), true);
    view->addSeparator();
    AddCommand(view, kCmdFont, tr("폰트설정(&O)..."));

    QMenu* options = bar->addMenu(tr("옵션(&T)"));
    AddCommand(options, kCmdAlwaysOnTop, tr("항상 맨위에(&T)"), true);
    AddCommand(options, kCmdQuery1, tr("해쉬리스트 읽기확인창 표시(&Q)"), true);
    AddCommand(options, kCmdSubfolder, tr("하위폴더 포함(&F)"), true);
    AddCommand(options, kCmdNoBuffering, tr("디스크에 직접접속(&N)"), true);
    AddCommand(options, kCmdAutoStart, tr("파일등록시 자동시작(&A)"), true);
    options->addSeparator();
    AddPriorityMenu(options);

    QMenu* help = bar->addMenu(tr("도움말(&E)"));
    AddCommand(help, kCmdReadme, tr("Readme.txt 읽기(&R)"));
    QAction* web = AddCommand(help, kCmdWebSite, tr("Velquist의 웹사이트 표시(&W)"));
    web->setVisible(!WebSiteAddress().isEmpty());
    AddCommand(help, kCmdSpeed, tr("해쉬 계산속도 측정(&S)..."));
    help->addSeparator();
    AddCommand(help, kCmdAbout, tr("버젼정보(&A)..."));

    connect(bar, &QMenuBar::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });
    for (QMenu* menu : bar->findChildren<QMenu*>()) {
        connect(menu, &QMenu::aboutToShow, this, &CListModeFrame::UpdateMenus);
    }
}

void CListModeFrame::BuildContextMenu() {
    contextMenu = new QMenu(this);
    QMenu* menu = contextMenu;
    AddCommand(menu, kCmdRun, tr("모두 실행시작(&A)"));
    AddCommand(menu, kCmdRerunAll, tr("모두 재실행(&R)"));
    AddCommand(menu, kCmdPause, tr("일시정지(&S)"));
    menu->addSeparator();
    AddCommand(menu, kCmdRunSelected, tr("선택아이템 실행(&G)"));
    AddCommand(menu, kCmdRerunSelected, tr("선택아이템 재실행(&H)"));
    AddCommand(menu, kCmdCancelSelected, tr("선택아이템 취소(&X)"));
    AddCommand(menu, kCmdCancelAll, tr("모두 취소(&C)"));
    menu->addSeparator();
    AddCommand(menu, kCmdRemoveSelected, tr("선택아이템 지우기(&I)\tDel"));
    AddCommand(menu, kCmdRemoveAll, tr("모두 지우기(&D)"));
    menu->addSeparator();
    AddCommand(menu, kCmdOutputSelected, tr("이파일의 해쉬 출력(&T)..."));
    QMenu* copyList = menu->addMenu(tr("이파일의 해쉬 복사(&B)"));
    AddAlgorithmItems(copyList->addMenu(QStringLiteral("WinCRC(&1)")), kCmdCopyWinCrcFirst);
    AddAlgorithmItems(copyList->addMenu(QStringLiteral("Folder Comparing Tool by CRC(&2)")),
                      kCmdCopyLftFirst);
    AddAlgorithmItems(copyList->addMenu(tr("형식1(&3)")), kCmdCopyLstFirst);
    AddCommand(copyList->addMenu(tr("형식2(&4)")), kCmdCopyAlstAll, tr("모든 해쉬(&1)"));
    AddAlgorithmItems(menu->addMenu(tr("해쉬를 복사(&H)")), kCmdCopyDigestFirst);
    menu->addSeparator();
    QMenu* files = menu->addMenu(tr("파일기능(&F)"));
    AddCommand(files, kCmdCopyFiles, tr("복사(&C)\tCtrl+C"));
    AddCommand(files, kCmdCutFiles, tr("잘라내기(&T)\tCtrl+X"));
    AddCommand(files, kCmdPaste, tr("붙여넣기(&P)\tCtrl+V"));
    AddCommand(files, kCmdTrash, tr("휴지통으로 이동(&D)"));
    connect(menu, &QMenu::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });
}

void CListModeFrame::BuildAccelerators() {
    const std::pair<int, QKeySequence> keys[] = {
        {kCmdAccelCopy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {kCmdAccelSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {kCmdAccelCut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {kCmdAccelPaste, QKeySequence(Qt::CTRL | Qt::Key_V)},
    };
    for (const auto& [id, sequence] : keys) {
        auto* action = new QAction(this);
        action->setData(id);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
        addAction(action);
    }
}

QMenuBar* CListModeFrame::Menus() const {
    return menuBar();
}

QAction* CListModeFrame::Action(int id) const {
    return FindCommand(menuBar(), id);
}

QAction* CListModeFrame::ContextAction(int id) const {
    return FindCommand(contextMenu, id);
}

bool CListModeFrame::CompareMode() const {
    return fileList != nullptr && fileList->CompareView();
}

CommandState CListModeFrame::CommandStateOf(int id) const {
    const bool selected = fileList != nullptr && fileList->GetFirstSelected() >= 0;
    if (id >= kCmdAlgorithmFirst && id < kCmdAlgorithmFirst + kAlgorithmCount) {
        return {true,
                (settings.AlgorithmMaskFromSettings() & (1 << (id - kCmdAlgorithmFirst))) != 0};
    }
    if (id >= kPriorityCommandFirst && id <= kPriorityCommandLast) {
        return settings.PriorityCommandState(id);
    }
    if (id >= kCmdCopyDigestFirst && id < kCmdCopyDigestFirst + kAlgorithmCount) {
        return {selected, false};
    }
    switch (id) {
        case kCmdRun:
        case kCmdRerunAll:
            return {!jobActive, false};
        case kCmdPause:
        case kCmdCancelAll:
            return {jobActive, false};
        case kCmdRunSelected:
        case kCmdRerunSelected:
        case kCmdCancelSelected:
        case kCmdRemoveSelected:
            return {selected, false};
        case kCmdHashXor:
            return {true, settings.HashXor != 0};
        case kCmdAlwaysOnTop:
            return {Ui().CanStayOnTop(), settings.AlwaysOnTop != 0};
        case kCmdRelativePaths:
            return {true, settings.DisplayFullPath == 0};
        case kCmdSmallLetter:
            return {true, settings.DisplaySmallLetter != 0};
        case kCmdQuery1:
            return {true, settings.DisplayQuery1 != 0};
        case kCmdGridLines:
            return {true, settings.LV_GridLines != 0};
        case kCmdSubfolder:
            return {true, settings.Subfolder != 0};
        case kCmdNoBuffering:
            return {true, settings.FileAccessNoBuffering != 0};
        case kCmdAutoStart:
            return {true, settings.CalcHashAutoStart != 0};
        default:
            return {true, false};
    }
}

void CListModeFrame::UpdateMenus() {
    const auto state = [this](int id) { return CommandStateOf(id); };
    UpdateCommands(menuBar(), state);
    UpdateCommands(contextMenu, state);
    const QString pauseText =
        jobActive && runState != RunState::Running ? tr("継続(&S)") : tr("일시정지(&S)");
    for (QAction* action : {Action(kCmdPause), ContextAction(kCmdPause)}) {
        if (action != nullptr) action->setText(pauseText);
    }
    const bool paneShown = errorPane != nullptr && !errorPane->isHidden();
    Action(kCmdCompare)->setText(paneShown ? tr("比較モードを解除(&P)") : tr("비교(&P)..."));
}

void CListModeFrame::PrepareContextMenu() {
    const AlgorithmMask mask = settings.AlgorithmMaskFromSettings();
    for (int k = 0; k < kAlgorithmCount; ++k) {
        const bool shown = (mask & (1 << k)) != 0;
        for (int first :
             {kCmdCopyDigestFirst, kCmdCopyWinCrcFirst, kCmdCopyLftFirst, kCmdCopyLstFirst}) {
            if (QAction* action = ContextAction(first + k)) action->setVisible(shown);
        }
    }
    UpdateMenus();
}

void CListModeFrame::OnCommand(int id) {
    if (closing) return;
    if (id >= kCmdAlgorithmFirst && id < kCmdAlgorithmFirst + kAlgorithmCount) {
        ChooseAlgorithm(id - kCmdAlgorithmFirst);
        return;
    }
    if (id >= kPriorityCommandFirst && id <= kPriorityCommandLast) {
        settings.SetPriorityFromCommand(id);
        engine.ApplyPriority(0);
        return;
    }
    if (id >= kCmdCopyDigestFirst && id < kCmdCopyDigestFirst + kAlgorithmCount) {
        CopyDigest(id - kCmdCopyDigestFirst);
        return;
    }
    const std::pair<int, ListFormat> copyMenus[] = {
        {kCmdCopyWinCrcFirst, kListWinCrc},
        {kCmdCopyLftFirst, kListFctByCrc},
        {kCmdCopyLstFirst, kListFormat1},
    };
    for (const auto& [first, format] : copyMenus) {
        if (id >= first && id < first + kAlgorithmCount) {
            CopyHashList(format, AlgorithmId(1 << (id - first)));
            return;
        }
    }
    switch (id) {
        case kCmdChooseInputFiles:
            ReadFiles();
            break;
        case kCmdChooseOutputFile:
            Output(false);
            break;
        case kCmdOutputSelected:
            Output(true);
            break;
        case kCmdCompare:
            Compare();
            break;
        case kCmdConvert:
            RunConversion(this, settings, engine);
            break;
        case kCmdRun:
            RunAll();
            break;
        case kCmdRerunAll:
            RerunAll();
            break;
        case kCmdPause:
            PauseOrResume();
            break;
        case kCmdCancelAll:
            CancelAll();
            break;
        case kCmdRunSelected:
            RunSelected(false);
            break;
        case kCmdRerunSelected:
            RunSelected(true);
            break;
        case kCmdCancelSelected:
            CancelSelected();
            break;
        case kCmdRemoveSelected:
            RemoveSelected();
            break;
        case kCmdRemoveAll:
            RemoveAll();
            break;
        case kCmdCopyAlstAll:
            CopyHashList(kListFormat2, AlgorithmId(0));
            break;
        case kCmdAccelSelectAll:
            fileList->SelectAll();
            break;
        case kCmdSwitchMode:
            Close(true);
            break;
        case kCmdExit:
            Close(false);
            break;
        case kCmdHashXor:
            settings.HashXor = settings.HashXor != 0 ? 0 : 1;
            break;
        case kCmdAlwaysOnTop:
            ToggleAlwaysOnTop();
            break;
        case kCmdRelativePaths:
            ToggleRelativePaths();
            break;
        case kCmdSmallLetter:
            ToggleSmallLetter();
            break;
        case kCmdQuery1:
            settings.DisplayQuery1 = settings.DisplayQuery1 != 0 ? 0 : 1;
            break;
        case kCmdGridLines:
            ToggleGridLines();
            break;
        case kCmdFont:
            ChooseFont();
            break;
        case kCmdSubfolder:
            settings.Subfolder = settings.Subfolder != 0 ? 0 : 1;
            break;
        case kCmdNoBuffering:
            settings.FileAccessNoBuffering = settings.FileAccessNoBuffering != 0 ? 0 : 1;
            break;
        case kCmdAutoStart:
            settings.CalcHashAutoStart = settings.CalcHashAutoStart != 0 ? 0 : 1;
            break;
        case kCmdReadme:
            OpenReadme(this);
            break;
        case kCmdWebSite:
            OpenWebSite(this);
            break;
        case kCmdAbout:
            ShowAboutBox(this);
            break;
        case kCmdSpeed:
            RunSpeedDialog(this, engine);
            break;
        case kCmdCopyFiles:
        case kCmdAccelCopy:
            PutFilesOnClipboard(true);
            break;
        case kCmdCutFiles:
        case kCmdAccelCut:
            PutFilesOnClipboard(false);
            break;
        case kCmdPaste:
        case kCmdAccelPaste:
            PasteFiles();
            break;
        case kCmdTrash:
            MoveToRecycleBin();
            break;
        default:
            break;
    }
}

void CListModeFrame::SetRunState(RunState state) {
    fileList->SetRunState(state);
    fileList->RefreshItemCount();
    RefreshProgress();
    RefreshStatusTexts();
    runState = state;
}

void CListModeFrame::SetProgressTimer(bool on) {
    if (!on || inFlight.empty()) {
        progressTimer.stop();
    } else if (!progressTimer.isActive()) {
        progressTimer.start();
    }
}

void CListModeFrame::RefreshStatusTexts() {
    // The count only picks the plural form; the figure itself is grouped.
    const uint64_t files = uint64_t(engine.CurrentCount());
    const uint64_t bytes = engine.CurrentTotal();
    statusBar->SetPaneText(0, tr(" %1 파일   ", "", int(std::min<uint64_t>(files, 2))).arg(Grouped(files)));
    statusBar->SetPaneText(1, tr(" %1 바이트", "", int(std::min<uint64_t>(bytes, 2))).arg(Grouped(bytes)));
    if (CompareMode()) {
        const VerificationCounts counts = engine.GetVerificationCounts();
        statusBar->SetPaneText(3, tr(" ○:%1  △:%2  ×:%3  －:%4")
                                      .arg(counts.match)
                                      .arg(counts.uncertain)
                                      .arg(counts.differ)
                                      .arg(counts.missingOrNotListed));
    } else {
        statusBar->SetPaneText(3, notice.isEmpty() ? QString() : QLatin1Char(' ') + notice);
    }
}

void CListModeFrame::RefreshProgress() {
    const IndexedEntryList& list = engine.WorkList();
    const uint32_t value = runState != RunState::Idle ? list.RunProgress() : list.OverallProgress();
    CTextProgressCtrl* bar = statusBar->Progress();
    // An empty list has nothing done: no "100%" over an empty window.
    const bool empty = list.Count() == 0;
    bar->SetPos(empty ? 0 : int(value));
    bar->SetShowText(!empty);
    bar->SetText(QStringLiteral("%1%").arg((value * 100u) >> 16));
}

bool CListModeFrame::event(QEvent* event) {
    if (event->type() == PostedMessageEvent::EventType()) {
        OnMessage(*static_cast<PostedMessageEvent*>(event));
        return true;
    }
    return QMainWindow::event(event);
}

void CListModeFrame::OnMessage(const PostedMessageEvent& message) {
    if (closing) return;
    if (discardingMessages > 0) {
        if (message.message == WM_APP_ENUM_DONE && pendingEnumDone > 0) --pendingEnumDone;
        if (message.message == WM_APP_HASH_DONE && pendingHashDone > 0) --pendingHashDone;
        if (message.message == WM_APP_SORT_DONE) engine.JoinSort();
        if (message.message == WM_APP_PROCESS_INPUTS) PostMessageTo(this, message.message);
        return;
    }
    switch (message.message) {
        case WM_APP_ENUM_DONE:
            OnEnumDone();
            break;
        case WM_APP_HASH_DONE:
            OnHashDone();
            break;
        case WM_APP_SORT_DONE:
            engine.JoinSort();
            fileList->ShowSortIndicator();
            fileList->RepaintAll();
            break;
        case WM_APP_ENTRY_STARTED:
            OnEntryStarted(reinterpret_cast<const FileEntry*>(message.wParam));
            break;
        case WM_APP_ENTRY_DONE:
            OnEntryDone(reinterpret_cast<const FileEntry*>(message.wParam));
            break;
        case WM_APP_PROCESS_INPUTS:
            ProcessPendingInputs();
            break;
        default:
            break;
    }
}

void CListModeFrame::OnEnumDone() {
    // An enumeration stopped and replaced by a newer one still reports its end; joining then
    // would wait for the newer one.
    if (pendingEnumDone > 0 && --pendingEnumDone > 0) return;
    engine.JoinEnumeration();
    enumerationTimer.stop();
    settings.inputPaths.clear();
    NoteWhatWasLeftOut();
    RefreshStatusTexts();
    RefreshProgress();
    enumerating = false;
    fileList->RefreshItemCount();
    if (settings.CalcHashAutoStart != 0 && runState == RunState::Idle && !jobActive) StartJob();
}

void CListModeFrame::NoteWhatWasLeftOut() {
    const EnumerationReport& report = engine.LastEnumeration();
    QStringList parts;
    if (report.filesRepeated > 0 && !CompareMode()) {
        parts << tr("%n 個のファイルは登録済みのため追加しませんでした", "",
                    int(std::min<uint64_t>(report.filesRepeated, INT32_MAX)));
    }
    if (report.unreadableFolders.empty()) {
        notice = parts.join(QStringLiteral("   "));
        return;
    }
    QStringList folders;
    std::vector<UnreadableListedFolder> unreadable;
    for (const UnreadableFolder& folder : report.unreadableFolders) {
        const QString line = tr("フォルダを読めません: %1 (%2)")
                                 .arg(FromUtf8(folder.path),
                                      FromUtf8(SystemErrorText(folder.error)));
        folders << line;
        unreadable.push_back({folder.relativeFolder, ToUtf8(line)});
    }
    if (CompareMode()) {
        // The listed files inside such a folder get its reason in the error pane, not "missing".
        engine.GetVerifier().SetUnreadableFolders(std::move(unreadable));
    }
    parts << (folders.size() == 1 ? folders.front()
                                  : tr("%n 個のフォルダを読めませんでした", "", int(folders.size())));
    notice = parts.join(QStringLiteral("   "));
    statusBar->setToolTip(folders.join(QLatin1Char('\n')));
}

void CListModeFrame::OnHashDone() {
    // The end of a run that was stopped and followed by a new one: the new run is still going.
    if (pendingHashDone > 0 && --pendingHashDone > 0) return;
    engine.JoinHashing();
    FlushChangedRows();
    if (CompareMode()) {
        engine.FindMissing();
        if (errorPane != nullptr) errorPane->RefreshErrorRows();
    }
    inFlight.clear();
    progressTimer.stop();
    jobActive = false;
    SetRunState(RunState::Idle);
}

void CListModeFrame::OnEntryStarted(const FileEntry* entry) {
    if (entry == nullptr) return;
    if (std::find(inFlight.begin(), inFlight.end(), entry) == inFlight.end()) {
        inFlight.push_back(entry);
    }
    // The progress of a file in flight ticks from its start, not from the next batch of rows.
    SetProgressTimer(runState == RunState::Running);
    changedRows.push_back(entry);
    if (!changedRowsTimer.isActive()) changedRowsTimer.start();
}

void CListModeFrame::OnEntryDone(const FileEntry* entry) {
    const auto found = std::find(inFlight.begin(), inFlight.end(), entry);
    if (found != inFlight.end()) {
        inFlight.erase(found);
        changedRows.push_back(entry);
    } else {
        // Removed since it started: only its pointer is left, so the rows on screen repaint.
        wholeListChanged = true;
    }
    entriesEnded = true;
    if (!changedRowsTimer.isActive()) changedRowsTimer.start();
}

void CListModeFrame::FlushChangedRows() {
    changedRowsTimer.stop();
    if (wholeListChanged) {
        fileList->viewport()->update();
    } else if (!changedRows.empty()) {
        fileList->RedrawEntryRows(changedRows);
    }
    changedRows.clear();
    wholeListChanged = false;
    SetProgressTimer(runState == RunState::Running);
    if (!entriesEnded) return;
    entriesEnded = false;
    if (CompareMode() && errorPane != nullptr) errorPane->RefreshErrorRows();
    RefreshStatusTexts();
    RefreshProgress();
}

void CListModeFrame::DropChangedRows() {
    changedRowsTimer.stop();
    changedRows.clear();
    entriesEnded = false;
    wholeListChanged = false;
}

void CListModeFrame::OnProgressTick() {
    fileList->InvalidateProgressCells(inFlight);
    RefreshProgress();
}

void CListModeFrame::closeEvent(QCloseEvent* event) {
    event->ignore();  // Close decides, and destroys the window itself
    Close(false);
}

void CListModeFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || closing) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if (isMinimized()) {
        engine.ApplyPriority(2);
    } else if (change->oldState().testFlag(Qt::WindowMinimized)) {
        engine.ApplyPriority(isActiveWindow() ? 0 : 1);
    }
}

void CListModeFrame::focusInEvent(QFocusEvent* event) {
    QMainWindow::focusInEvent(event);
    if (fileList != nullptr) fileList->setFocus();
}

void CListModeFrame::Close(bool toBasicMode) {
    if (runState != RunState::Idle) {
        // Quitting is what the user asked for; the running job is what stands in the way.
        if (toBasicMode) {
            Refuse();
            return;
        }
        if (!AskToCancelJobAndQuit(this)) return;
        if (jobActive) CancelAll();
        SetRunState(RunState::Idle);
    }
    // An enumeration or a sort may still be filling or ordering the list that goes now.
    engine.StopAll();
    fileList->SaveColumnWidths();
    CaptureWindowPlacement(this, settings, true);
    if (CompareMode()) {
        engine.LeaveCompare();
        if (errorPane != nullptr) errorPane->SaveErrorColumnWidths();
    }
    closing = true;
    progressTimer.stop();
    enumerationTimer.stop();
    inFlight.clear();
    DropChangedRows();
    engine.SetMessageTarget(nullptr);
    engine.ReleaseWorkList();
    if (toBasicMode) {
        controller.PostSwitchMode(false);
    } else {
        controller.PostQuit();
    }
    hide();
    deleteLater();
}

bool CListModeFrame::Refuse() {
    Ui().Beep();
    return false;
}

}  // namespace velquist
