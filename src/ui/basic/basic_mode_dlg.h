#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "settings/app_settings.h"
#include "ui/common/commands.h"
#include "ui/common/posted_message.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;

namespace velquist {

class CMainCtrlWnd;
class HashEngine;
class TrayIcon;

// The compact main window: inputs, an output path, algorithms and list layouts, and one batch
// job at a time with its counters, progress, pause, cancel and the notification area. It learns
// about the job only from the engine's posted messages and by reading the engine's counters on
// its timer.
class CBasicModeDlg final : public QDialog {
    Q_OBJECT
public:
    enum JobState { Idle = 0, Running = 1, Paused = 2 };
    enum JobPhase { NoPhase = 0, Enumerating = 1, Hashing = 2 };

    explicit CBasicModeDlg(CMainCtrlWnd& controller);
    ~CBasicModeDlg() override;

    // Fills the controls from the settings and the command line, shows the window and asks
    // itself to take the command line's inputs over.
    void Create();

    // Runs a command of the menus, buttons and check boxes.
    void OnCommand(int id);
    // The state a command's menu item shows now.
    CommandState CommandStateOf(int id) const;

    // For tests and the pictures.
    JobState State() const { return jobState; }
    JobPhase Phase() const { return jobPhase; }
    bool InTray() const { return inTray; }
    bool TimerActive() const { return displayTimer.isActive(); }
    QComboBox* InputBox() const { return inputBox; }
    QComboBox* OutputBox() const { return outputBox; }
    QCheckBox* AlgorithmBox(int index) const { return algorithmBoxes[index]; }
    QCheckBox* FormatBox(int index) const { return formatBoxes[index]; }
    QCheckBox* SubfolderBox() const { return subfolderBox; }
    QPushButton* Button(int id) const;
    QProgressBar* ProgressBar() const { return progress; }
    QLabel* DoneFiles() const { return doneFiles; }
    QLabel* FoundFiles() const { return foundFiles; }
    QLabel* DoneBytes() const { return doneBytes; }
    QLabel* FoundBytes() const { return foundBytes; }
    QLabel* SpeedLine() const { return speedLine; }
    QMenuBar* Menus() const { return menus; }
    QAction* Action(int id) const;
    TrayIcon* Tray() const { return tray.get(); }

    // Enter runs; Escape is the cancel command, which acts only while a job runs.
    void accept() override {}
    void reject() override { OnCommand(2); }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Where a drop landed, which decides the boxes it fills.
    enum class DropSpot { Input, Output, Elsewhere };
    void TakeDroppedPaths(const QStringList& paths, DropSpot spot);
    void BuildControls();
    void BuildMenus();
    void OnMessage(const PostedMessageEvent& message);

    void Run();
    void PauseOrContinue();
    void Cancel();
    void Completion();
    QString NamesListsCannotCarry();
    // The unreadable folders and files the job's lists lack, for the completion box.
    QString WhatTheListsLeftOut() const;
    void ToTray();
    void FromTray();
    void RemoveTrayIcon();
    void Close();
    void SwitchToListMode();
    void LeaveWindow(bool toListMode);
    void Compare(const QString& presetHashFile = QString());
    void ChooseInputFiles();
    void ChooseOutputFile();
    void ChooseFolder(bool forInput);
    void ToggleAlgorithm(int index);
    void ToggleFormat(int index);
    void ProcessStartupInputs();

    // Buttons for no job; with keepFigures the counters keep what the last job reached.
    void ShowIdleDisplay(bool keepFigures = false);
    void ShowRunningDisplay();
    void ShowFoundCounters();
    void ShowDoneCounters();
    void ShowSpeed();
    void SyncBoxes();
    void RefillHistories();
    void FollowTimerRule();  // the timer runs only while running and the window is visible
    void ApplyActivationPriority();
    int TrayPercent() const;
    void RefreshTrayTip();

    CMainCtrlWnd& controller;
    AppSettings& settings;
    HashEngine& engine;
    QtMessageTarget target;

    JobState jobState = Idle;
    JobPhase jobPhase = NoPhase;
    bool inTray = false;
    QTimer displayTimer;  // 50 ms: counters and progress
    QTimer trayTimer;     // the tip's percentage while the window is hidden
    QElapsedTimer hashingClock;
    // Time the job spent paused, which the speed leaves out, and the clock of a pause going on.
    qint64 pausedMs = 0;
    // The input box's text of the job under way, for its messages.
    QString jobInputText;
    QElapsedTimer pauseClock;
    std::unique_ptr<TrayIcon> tray;

    QMenuBar* menus = nullptr;
    QComboBox* inputBox = nullptr;
    QComboBox* outputBox = nullptr;
    QCheckBox* algorithmBoxes[kAlgorithmCount] = {};
    QCheckBox* formatBoxes[kFormatCount] = {};
    QCheckBox* subfolderBox = nullptr;
    QPushButton* runButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* trayButton = nullptr;
    QPushButton* pauseButton = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* doneFiles = nullptr;
    QLabel* foundFiles = nullptr;
    QLabel* doneBytes = nullptr;
    QLabel* foundBytes = nullptr;
    QLabel* speedLine = nullptr;
};

}  // namespace velquist
