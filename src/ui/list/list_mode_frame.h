#pragma once

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "settings/app_settings.h"
#include "ui/common/commands.h"
#include "ui/common/posted_message.h"
#include "ui/list/run_state.h"

class QMenu;
class QMenuBar;

namespace velquist {

class CErrorPane;
class CFileListCtrl;
class CMainCtrlWnd;
class CProgressStatusBar;
class HashEngine;
struct FileEntry;
struct OfferedFiles;

// The list-mode main window: every registered file in one list, hashed, re-run, verified against
// a hash list, written out and copied. It keeps no data of its own beyond its run state: the
// files live in the engine's work list, the choices in the settings. The engine talks to it only
// through posted messages.
class CListModeFrame final : public QMainWindow {
    Q_OBJECT
public:
    explicit CListModeFrame(CMainCtrlWnd& controller);
    ~CListModeFrame() override;

    // Prepares the work list, shows the window and asks itself to take pending inputs over.
    void Create();

    // Runs a command of the menus and accelerators.
    void OnCommand(int id);
    // The state a command's menu item shows now.
    CommandState CommandStateOf(int id) const;
    // Applies the update rules (enable, check, the texts of 2002 and 182) to both menus, as
    // happens whenever one of them opens.
    void UpdateMenus();

    void SetRunState(RunState state);
    void SetProgressTimer(bool on);
    void RelayoutForAlgorithms(bool resetVerification);
    // targets: empty, one path, or several paths each in double quotes.
    void StartCompare(const QString& hashListPath, const QString& targets);
    void EnterCompareView();
    void LeaveCompareMode();
    void RefreshStatusTexts();
    void RefreshProgress();
    // The compare dialog with a hash list filled in; on OK, StartCompare.
    void OfferCompareDialog(const QString& path);

    // For tests and the pictures.
    RunState GetRunState() const { return runState; }
    bool JobActive() const { return jobActive; }
    bool Enumerating() const { return enumerating; }
    bool CompareMode() const;
    bool ProgressTimerActive() const { return progressTimer.isActive(); }
    bool EnumerationTimerActive() const { return enumerationTimer.isActive(); }
    const std::vector<const FileEntry*>& InFlight() const { return inFlight; }
    CFileListCtrl* FileList() const { return fileList; }
    CProgressStatusBar* StatusBar() const { return statusBar; }
    CErrorPane* ErrorPane() const { return errorPane; }  // null until compare mode first ran
    QMenuBar* Menus() const;
    QMenu* ContextMenu() const { return contextMenu; }
    QAction* Action(int id) const;         // an item of the menu bar
    QAction* ContextAction(int id) const;  // an item of the context menu
    // The context menu as the list shows it: only the selected algorithms' items, states set.
    void PrepareContextMenu();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    void BuildContextMenu();
    void BuildAccelerators();
    void OnMessage(const PostedMessageEvent& message);
    void OnEnumDone();
    // Says in the status bar what the registration just ended left out, and gives an unreadable
    // folder's reason to the files a compared list names inside it.
    void NoteWhatWasLeftOut();
    void OnHashDone();
    void OnEntryStarted(const FileEntry* entry);
    void OnEntryDone(const FileEntry* entry);
    void OnProgressTick();
    // Redraws the rows of the files that started or ended lately, and, when any ended, the
    // counts and the progress, all at once: small files start and end hundreds of thousands of
    // times a second, faster than a repaint per message could follow.
    void FlushChangedRows();
    // Before entries are freed: what was kept about them is used now or dropped.
    void DropChangedRows();
    void ProcessPendingInputs();

    // Commands (list_mode_commands.cpp).
    void ReadFiles();
    void RunAll();
    void RerunAll();
    void PauseOrResume();
    void CancelAll();
    void RunSelected(bool rerun);
    void CancelSelected();
    void RemoveSelected();
    void RemoveAll();
    void ChooseAlgorithm(int index);
    void Output(bool selectedRows);
    void CopyDigest(int bit);
    void CopyHashList(ListFormat format, AlgorithmId id);
    void ChooseFont();
    void ToggleGridLines();
    void ToggleRelativePaths();
    void ToggleSmallLetter();
    void ToggleAlwaysOnTop();
    void Compare();
    void Close(bool toBasicMode);
    void StartJob();
    // With forCheck the files are checked against the hash list next; with fullPathNames each
    // input is a file named by the whole path the list gives.
    void StartEnumeration(bool forCheck = false, bool fullPathNames = false);
    // After entries were removed: forgets those in flight that may be gone.
    void ForgetRemovedInFlight();
    bool Refuse();

    // Files in and out (list_mode_transfers.cpp).
    // One path that names a hash list is offered for a compare; else every path is registered.
    void ProcessDroppedFiles(const OfferedFiles& files);
    // The selected rows' paths in row order, read under one hold of the list lock.
    QStringList SelectedPaths() const;
    bool PutFilesOnClipboard(bool copy);
    void PasteFiles();
    void MoveToRecycleBin();

    CMainCtrlWnd& controller;
    AppSettings& settings;
    HashEngine& engine;
    QtMessageTarget target;

    CFileListCtrl* fileList = nullptr;
    CProgressStatusBar* statusBar = nullptr;
    CErrorPane* errorPane = nullptr;
    QMenu* contextMenu = nullptr;

    RunState runState = RunState::Idle;
    bool jobActive = false;
    bool enumerating = false;
    bool closing = false;
    // Ends the engine still owes for the runs this window started; an end that belongs to a run
    // stopped and replaced since is only counted off.
    int pendingEnumDone = 0;
    int pendingHashDone = 0;
    // While above 0, engine messages are only counted off (their entries are gone).
    int discardingMessages = 0;
    // The files being hashed now, from their start to their end message.
    std::vector<const FileEntry*> inFlight;
    std::vector<const FileEntry*> changedRows;
    bool entriesEnded = false;
    bool wholeListChanged = false;
    QTimer changedRowsTimer;  // started by the first change after a redraw
    QTimer progressTimer;
    // While files are registered: the new rows and the counts follow at this pace.
    QTimer enumerationTimer;
    QString comparedListPath;
    // The output dialog's path as last accepted, offered when it opens again.
    QString lastOutputText;
    // Where the compared list's files were looked for, shown in the error pane.
    QString searchedIn;
    // What the last registration left out (files already listed, unreadable folders).
    QString notice;
};

}  // namespace velquist
