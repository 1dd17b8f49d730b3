#include "ui/basic/basic_mode_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "algo/algorithm_set.h"
#include "app/progress_text.h"
#include "engine/app_messages.h"
#include "engine/hash_engine.h"
#include "hashlist/list_writers.h"
#include "platform/error.h"
#include "platform/path_helpers.h"
#include "ui/basic/tray_icon.h"
#include "ui/common/app_icon.h"
#include "ui/common/commands.h"
#include "ui/common/number_label.h"
#include "ui/common/path_widgets.h"
#include "ui/common/translation.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"
#include "ui/common/window_placement.h"
#include "ui/controller/main_ctrl_wnd.h"
#include "ui/dialogs/compare_dlg.h"

namespace velquist {

namespace {

constexpr int kDisplayPeriodMs = 50;
constexpr int kTrayTipPeriodMs = 1000;

const char* const kFormatItems[kFormatCount] = {
    "WinCRC(&1)",
    "Folder Comparing Tool by CRC(&2)",
    QT_TRANSLATE_NOOP("velquist::CBasicModeDlg", "형식1(&3)"),
    QT_TRANSLATE_NOOP("velquist::CBasicModeDlg", "형식2(&4)"),
    "GNU(&5)",
    "BSD(&6)",
    "SFV(&7)",
};

QString PauseText() {
    return CBasicModeDlg::tr("일시정지");
}
QString ContinueText() {
    return CBasicModeDlg::tr("継続");
}


int32_t& FormatValue(AppSettings& settings, int index) {
    int32_t* values[kFormatCount] = {&settings.WinCRC,     &settings.FCTbyCRC, &settings.Extension,
                                     &settings.Extension2, &settings.GNU,      &settings.BSD,
                                     &settings.SFV};
    return *values[index];
}

int32_t Flip(int32_t value) {
    return value != 0 ? 0 : 1;
}

QLabel* CounterLabel(Qt::Alignment side) {
    auto* label = new CNumberLabel(QStringLiteral("0"));
    label->setAlignment(side | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A path as the user named it, without the '/' that marks a folder ("/data/" gives "/data").
std::string WithoutFolderSlash(const QString& path) {
    std::string text = ToUtf8(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

CBasicModeDlg::CBasicModeDlg(CMainCtrlWnd& owner)
    : QDialog(nullptr),
      controller(owner),
      settings(owner.Settings()),
      engine(owner.Engine()),
      target(this) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    displayTimer.setInterval(kDisplayPeriodMs);
    connect(&displayTimer, &QTimer::timeout, this, [this] {
        if (jobPhase == Enumerating) {
            ShowFoundCounters();
        } else if (jobPhase == Hashing) {
            ShowDoneCounters();
        }
    });
    trayTimer.setInterval(kTrayTipPeriodMs);
    connect(&trayTimer, &QTimer::timeout, this, &CBasicModeDlg::RefreshTrayTip);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (isMinimized() || inTray) return;
                engine.ApplyPriority(state == Qt::ApplicationActive ? 0 : 1);
            });
    BuildControls();
    BuildMenus();
}

CBasicModeDlg::~CBasicModeDlg() {
    if (inTray) tray->Hide();
}

void CBasicModeDlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* paths = new QGridLayout;
    inputBox = NewPathBox(this, nullptr, 32);
    outputBox = NewPathBox(this, nullptr, 32);
    auto* inputFiles = NewSmallButton(QStringLiteral("..."), QStringLiteral("inputFiles"), this);
    auto* inputFolder = NewSmallButton(QStringLiteral("D"), QStringLiteral("inputFolder"), this);
    auto* outputFile = NewSmallButton(QStringLiteral("..."), QStringLiteral("outputFile"), this);
    auto* outputFolder = NewSmallButton(QStringLiteral("D"), QStringLiteral("outputFolder"), this);
    paths->addWidget(new QLabel(tr("입력:")), 0, 0);
    paths->addWidget(inputBox, 0, 1);
    paths->addWidget(inputFiles, 0, 2);
    paths->addWidget(inputFolder, 0, 3);
    paths->addWidget(new QLabel(tr("출력:")), 1, 0);
    paths->addWidget(outputBox, 1, 1);
    paths->addWidget(outputFile, 1, 2);
    paths->addWidget(outputFolder, 1, 3);
    paths->setColumnStretch(1, 1);
    layout->addLayout(paths);
    connect(inputFiles, &QPushButton::clicked, this, [this] { OnCommand(kCmdChooseInputFiles); });
    connect(outputFile, &QPushButton::clicked, this, [this] { OnCommand(kCmdChooseOutputFile); });
    connect(inputFolder, &QPushButton::clicked, this, [this] { OnCommand(kCmdChooseInputFolder); });
    connect(outputFolder, &QPushButton::clicked, this,
            [this] { OnCommand(kCmdChooseOutputFolder); });

    auto* hashGroup = new QGroupBox(tr("해쉬"));
    auto* hashGrid = new QGridLayout(hashGroup);
    // A family to a row, so that the eye finds SHA-512 beside SHA-256, not among RIPEMDs; the
    // boxes are made in this order, which is also the order Tab goes through them.
    static constexpr int kAlgorithmGrid[6][4] = {
        {0, 1, 2, 3},       // CRC16, CRC32, MD5, SHA-1
        {11, 4, 5, 6},      // SHA-224 to SHA-512
        {12, 13, 14, 15},   // SHA3
        {7, 8, 9, 10},      // RIPEMD
        {16, 17, -1, -1},   // BLAKE2b, BLAKE3
        {18, 19, 20, 21},   // the XXH family
    };
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int i = kAlgorithmGrid[row][column];
            if (i < 0) continue;
            algorithmBoxes[i] = new QCheckBox(QString::fromLatin1(kAlgorithms[size_t(i)].name));
            hashGrid->addWidget(algorithmBoxes[i], row, column);
            connect(algorithmBoxes[i], &QCheckBox::clicked, this,
                    [this, i] { OnCommand(kCmdAlgorithmFirst + i); });
        }
    }
    static_assert(kAlgorithmCount == 22, "every algorithm needs its place in the grid");
    layout->addWidget(hashGroup);

    auto* optionsRow = new QHBoxLayout;
    auto* formatGroup = new QGroupBox(tr("출력형식"));
    auto* formatGrid = new QGridLayout(formatGroup);
    for (int i = 0; i < kFormatCount; ++i) {
        formatBoxes[i] = new QCheckBox(FormatLabel(i));
        formatGrid->addWidget(formatBoxes[i], i / 2, i % 2);
        connect(formatBoxes[i], &QCheckBox::clicked, this,
                [this, i] { OnCommand(kCmdFormatFirst + i); });
    }
    optionsRow->addWidget(formatGroup, 1);
    subfolderBox = new QCheckBox(tr("하위폴더 포함"));
    connect(subfolderBox, &QCheckBox::clicked, this, [this] { OnCommand(kCmdSubfolder); });
    optionsRow->addWidget(subfolderBox, 0, Qt::AlignBottom);
    layout->addLayout(optionsRow);

    auto* buttons = new QHBoxLayout;
    runButton = new QPushButton(tr("실행"));
    runButton->setDefault(true);
    cancelButton = new QPushButton(tr("취소"));
    trayButton = new QPushButton(QStringLiteral("TaskTray"));
    pauseButton = new QPushButton(PauseText());
    for (QPushButton* button : {cancelButton, trayButton, pauseButton}) button->setAutoDefault(false);
    buttons->addWidget(runButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(trayButton);
    buttons->addWidget(pauseButton);
    layout->addLayout(buttons);
    connect(runButton, &QPushButton::clicked, this, [this] { OnCommand(kCmdOk); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { OnCommand(kCmdCancel); });
    connect(trayButton, &QPushButton::clicked, this, [this] { OnCommand(kCmdTaskTray); });
    connect(pauseButton, &QPushButton::clicked, this, [this] { OnCommand(kCmdPauseButton); });

    progress = new QProgressBar;
    progress->setRange(0, 65536);
    progress->setTextVisible(false);
    layout->addWidget(progress);

    auto* counters = new QGridLayout;
    // Done and found figures meet at the '/', so the eye reads "done / found" as one.
    doneFiles = CounterLabel(Qt::AlignRight);
    foundFiles = CounterLabel(Qt::AlignLeft);
    doneBytes = CounterLabel(Qt::AlignRight);
    foundBytes = CounterLabel(Qt::AlignLeft);
    counters->addWidget(doneFiles, 0, 0);
    counters->addWidget(new QLabel(QStringLiteral("/")), 0, 1);
    counters->addWidget(foundFiles, 0, 2);
    counters->addWidget(doneBytes, 1, 0);
    counters->addWidget(new QLabel(QStringLiteral("/")), 1, 1);
    counters->addWidget(foundBytes, 1, 2);
    counters->setColumnStretch(0, 1);
    counters->setColumnStretch(2, 1);
    layout->addLayout(counters);

    speedLine = new QLabel;
    speedLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(speedLine);
    layout->addStretch(1);
}

void CBasicModeDlg::BuildMenus() {
    menus = new QMenuBar(this);
    layout()->setMenuBar(menus);

    QMenu* file = menus->addMenu(tr("파일(&F)"));
    AddCommand(file, kCmdRun, tr("실행(&R)"));
    AddCommand(file, kCmdCancelAll, tr("취소(&C)"));
    AddCommand(file, kCmdPause, tr("일시정지(&S)"));
    AddCommand(file, kCmdTaskTray, tr("TaskTray(&M)"));
    file->addSeparator();
    AddCommand(file, kCmdChooseInputFiles, tr("파일읽기(&I)..."));
    AddCommand(file, kCmdChooseOutputFile, tr("파일내보내기(&O)..."));
    file->addSeparator();
    AddCommand(file, kCmdCompare, tr("비교(&P)..."));
    AddCommand(file, kCmdConvert, tr("해쉬리스트 변경(&H)..."));
    file->addSeparator();
    AddCommand(file, kCmdSwitchMode, tr("리스트모드로 변경(&L)"));
    file->addSeparator();
    AddCommand(file, kCmdExit, tr("종료(&X)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* hash = menus->addMenu(tr("해쉬(&H)"));
    AddCommand(hash, kCmdHashXor, tr("배타선택(&R)"), true);
    hash->addSeparator();
    AddAlgorithmCommands(hash);

    QMenu* output = menus->addMenu(tr("출력(&O)"));
    AddCommand(output, kCmdOutTxtXor, tr("출력형식(&R)"), true);
    output->addSeparator();
    for (int i = 0; i < kFormatCount; ++i) {
        AddCommand(output, kCmdFormatFirst + i, tr(kFormatItems[i]), true);
    }

    QMenu* options = menus->addMenu(tr("옵션(&T)"));
    AddCommand(options, kCmdAlwaysOnTop, tr("항상 맨위에(&T)"), true);
    AddCommand(options, kCmdSmallLetter, tr("해쉬 소문자로(&S)"), true);
    AddCommand(options, kCmdQuery1, tr("해쉬리스트 읽기 확인창 사용(&Q)"), true);
    AddCommand(options, kCmdSubfolder, tr("하위폴더 포함(&F)"), true);
    AddCommand(options, kCmdNoBuffering, tr("디스크에 직접접속하기(&N)"), true);
    AddCommand(options, kCmdKeepGoing, tr("읽을 수 없는 파일은 건너뛰기(&K)"), true);
    options->addSeparator();
    AddPriorityMenu(options);

    QMenu* help = menus->addMenu(tr("도움말(&E)"));
    AddCommand(help, kCmdReadme, tr("Readme.txt 읽기(&R)"));
    QAction* web = AddCommand(help, kCmdWebSite, tr("Velquist의 웹사이트 보기(&W)"));
    web->setVisible(!WebSiteAddress().isEmpty());
    AddCommand(help, kCmdSpeed, tr("해쉬 계산속도 측정(&S)..."));
    help->addSeparator();
    AddCommand(help, kCmdAbout, tr("버젼정보(&A)..."));

    connect(menus, &QMenuBar::triggered, this,
            [this](QAction* action) { OnCommand(action->data().toInt()); });
    for (QMenu* menu : menus->findChildren<QMenu*>()) {
        connect(menu, &QMenu::aboutToShow, this, [this] {
            UpdateCommands(menus, [this](int id) { return CommandStateOf(id); });
            Action(kCmdPause)->setText(jobState == Paused ? tr("継続(&S)") : tr("일시정지(&S)"));
        });
    }
}

void CBasicModeDlg::Create() {
    setWindowIcon(AppIcon());
    setWindowTitle(WindowTitle());
    jobPhase = NoPhase;
    inTray = false;
    ShowIdleDisplay();
    SyncBoxes();
    RefillHistories();
    inputBox->setEditText(FromUtf8(JoinInputPaths(settings.inputPaths)));
    if (!settings.outputPath.empty()) {
        outputBox->setEditText(FromUtf8(settings.outputPath));
        settings.outputPath.clear();
    } else {
        outputBox->setEditText(QString());
    }
    engine.SetMessageTarget(&target);
    engine.PrepareBatchList();
    adjustSize();
    ApplyWindowPlacement(this, settings, false);
    show();
    if (settings.AlwaysOnTop != 0) ApplyStayOnTop(this, true);
    engine.ApplyPriority(0);
    PostMessageTo(this, WM_APP_PROCESS_INPUTS);
}

QPushButton* CBasicModeDlg::Button(int id) const {
    switch (id) {
        case kCmdOk:
            return runButton;
        case kCmdCancel:
            return cancelButton;
        case kCmdTaskTray:
            return trayButton;
        case kCmdPauseButton:
            return pauseButton;
        default:
            return nullptr;
    }
}

QAction* CBasicModeDlg::Action(int id) const {
    for (QAction* action : menus->findChildren<QAction*>()) {
        bool isCommand = false;
        if (action->data().toInt(&isCommand) == id && isCommand) return action;
    }
    return nullptr;
}

CommandState CBasicModeDlg::CommandStateOf(int id) const {
    const bool idle = jobState == Idle;
    if (id >= kCmdAlgorithmFirst && id < kCmdAlgorithmFirst + kAlgorithmCount) {
        return {true, settings.CalcValue(id - kCmdAlgorithmFirst) != 0};
    }
    if (id >= kCmdFormatFirst && id < kCmdFormatFirst + kFormatCount) {
        return {true, FormatValue(settings, id - kCmdFormatFirst) != 0};
    }
    if (id >= kPriorityCommandFirst && id <= kPriorityCommandLast) {
        return settings.PriorityCommandState(id);
    }
    switch (id) {
        case kCmdRun:
            return {idle, false};
        case kCmdCancelAll:
        case kCmdPause:
        case kCmdTaskTray:
            return {!idle, false};
        case kCmdHashXor:
            return {true, settings.HashXor != 0};
        case kCmdOutTxtXor:
            return {true, settings.OutTxtXor != 0};
        case kCmdAlwaysOnTop:
            return {Ui().CanStayOnTop(), settings.AlwaysOnTop != 0};
        case kCmdSmallLetter:
            return {true, settings.DisplaySmallLetter != 0};
        case kCmdQuery1:
            return {true, settings.DisplayQuery1 != 0};
        case kCmdSubfolder:
            return {true, settings.Subfolder != 0};
        case kCmdNoBuffering:
            return {true, settings.FileAccessNoBuffering != 0};
        case kCmdKeepGoing:
            return {true, settings.KeepGoing != 0};
        default:
            return {true, false};
    }
}

void CBasicModeDlg::OnCommand(int id) {
    if (id >= kCmdAlgorithmFirst && id < kCmdAlgorithmFirst + kAlgorithmCount) {
        ToggleAlgorithm(id - kCmdAlgorithmFirst);
        return;
    }
    if (id >= kCmdFormatFirst && id < kCmdFormatFirst + kFormatCount) {
        ToggleFormat(id - kCmdFormatFirst);
        return;
    }
    if (id >= kPriorityCommandFirst && id <= kPriorityCommandLast) {
        settings.SetPriorityFromCommand(id);
        engine.ApplyPriority(0);
        return;
    }
    switch (id) {
        case kCmdOk:
        case kCmdRun:
            Run();
            break;
        case kCmdCancel:
        case kCmdCancelAll:
            Cancel();
            break;
        case kCmdPauseButton:
        case kCmdPause:
            PauseOrContinue();
            break;
        case kCmdTaskTray:
            ToTray();
            break;
        case kCmdChooseInputFiles:
            ChooseInputFiles();
            break;
        case kCmdChooseOutputFile:
            ChooseOutputFile();
            break;
        case kCmdChooseInputFolder:
            ChooseFolder(true);
            break;
        case kCmdChooseOutputFolder:
            ChooseFolder(false);
            break;
        case kCmdCompare:
            Compare();
            break;
        case kCmdConvert:
            RunConversion(this, settings, engine);
            break;
        case kCmdSwitchMode:
            SwitchToListMode();
            break;
        case kCmdExit:
            Close();
            break;
        case kCmdHashXor:
            settings.HashXor = Flip(settings.HashXor);
            break;
        case kCmdOutTxtXor:
            settings.OutTxtXor = Flip(settings.OutTxtXor);
            break;
        case kCmdAlwaysOnTop:
            if (!Ui().CanStayOnTop()) break;
            settings.AlwaysOnTop = Flip(settings.AlwaysOnTop);
            ApplyStayOnTop(this, settings.AlwaysOnTop != 0);
            break;
        case kCmdSmallLetter:
            settings.DisplaySmallLetter = Flip(settings.DisplaySmallLetter);
            break;
        case kCmdQuery1:
            settings.DisplayQuery1 = Flip(settings.DisplayQuery1);
            break;
        case kCmdSubfolder:
            settings.Subfolder = Flip(settings.Subfolder);
            SyncBoxes();
            break;
        case kCmdNoBuffering:
            settings.FileAccessNoBuffering = Flip(settings.FileAccessNoBuffering);
            break;
        case kCmdKeepGoing:
            settings.KeepGoing = Flip(settings.KeepGoing);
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
        default:
            break;
    }
}

void CBasicModeDlg::ToggleAlgorithm(int index) {
    if (jobState != Idle) {
        Ui().Beep();
    } else if (settings.HashXor != 0) {
        for (int i = 0; i < kAlgorithmCount; ++i) settings.CalcValue(i) = 0;
        settings.CalcValue(index) = 1;
    } else {
        settings.CalcValue(index) = Flip(settings.CalcValue(index));
    }
    SyncBoxes();  // a click has already flipped the box; the settings decide what it shows
}

void CBasicModeDlg::ToggleFormat(int index) {
    if (jobState != Idle) {
        Ui().Beep();
    } else if (settings.OutTxtXor != 0) {
        for (int i = 0; i < kFormatCount; ++i) FormatValue(settings, i) = 0;
        FormatValue(settings, index) = 1;
    } else {
        FormatValue(settings, index) = Flip(FormatValue(settings, index));
    }
    SyncBoxes();
}

void CBasicModeDlg::SyncBoxes() {
    for (int i = 0; i < kAlgorithmCount; ++i) {
        algorithmBoxes[i]->setChecked(settings.CalcValue(i) != 0);
    }
    for (int i = 0; i < kFormatCount; ++i) formatBoxes[i]->setChecked(FormatValue(settings, i) != 0);
    subfolderBox->setChecked(settings.Subfolder != 0);
}

void CBasicModeDlg::RefillHistories() {
    FillFromHistory(inputBox, settings.InComboBox);
    FillFromHistory(outputBox, settings.OutComboBox);
}

void CBasicModeDlg::Run() {
    if (jobState != Idle) {
        Ui().Beep();
        return;
    }
    const QString inputText = inputBox->currentText();
    const QString outputText = outputBox->currentText();
    // A beep alone leaves the user guessing which of four things is missing.
    QString missing;
    if (inputText.isEmpty()) {
        missing = tr("ハッシュを計算するファイルまたはフォルダを入力欄に指定してください");
    } else if (outputText.isEmpty()) {
        missing = tr("書き出すハッシュリストのファイル名を出力欄に指定してください");
    } else if (settings.AlgorithmMaskFromSettings() == 0) {
        missing = tr("ハッシュの種類を1つ以上選んでください");
    } else if (settings.ListFormatFromSettings() == 0) {
        missing = tr("出力形式を1つ以上選んでください");
    }
    if (!missing.isEmpty()) {
        Ui().MessageBox(this, missing, QStringLiteral("Velquist"), BoxIcon::Warning);
        return;
    }
    settings.AddInputHistory(ToUtf8(inputText));
    // The typed output path, not the names the job writes under it, joins the history.
    settings.AddOutputHistory(ToUtf8(outputText));
    jobInputText = inputText;
    ParseInputPaths(settings.inputPaths, ToUtf8(inputText));
    settings.outputPath = ToUtf8(outputText);
    if (const int error = engine.StartBatch(settings.KeepGoing != 0); error != 0) {
        settings.inputPaths.clear();
        settings.outputPath.clear();
        Ui().MessageBox(this, tr("処理を開始できませんでした") + QStringLiteral("\n\n") +
                                  ErrorWords(uint32_t(error)),
                        tr("エラー発生"), BoxIcon::Warning);
        return;
    }
    jobPhase = Enumerating;
    jobState = Running;
    pausedMs = 0;
    pauseClock.invalidate();
    ShowIdleDisplay();  // the figures of the last job give way to this one's
    ShowRunningDisplay();
    FollowTimerRule();
}

void CBasicModeDlg::PauseOrContinue() {
    if (jobState == Running) {
        engine.PauseAll();
        pauseClock.start();
        jobState = Paused;
        ShowRunningDisplay();
        FollowTimerRule();
    } else if (jobState == Paused) {
        engine.ResumeAll();
        if (pauseClock.isValid()) pausedMs += pauseClock.elapsed();
        pauseClock.invalidate();
        jobState = Running;
        ShowRunningDisplay();
        FollowTimerRule();
    }
}

void CBasicModeDlg::Cancel() {
    if (jobState == Idle) return;
    engine.StopAll();
    engine.ClearAll();
    settings.inputPaths.clear();
    settings.outputPath.clear();
    jobState = Idle;
    jobPhase = NoPhase;
    FollowTimerRule();
    RemoveTrayIcon();
    ShowIdleDisplay();
}

void CBasicModeDlg::Completion() {
    displayTimer.stop();
    ShowDoneCounters();
    ShowFoundCounters();
    engine.JoinHashing();
    const bool failed = engine.HasError();
    QString errorText = CoreText(engine.LastErrorMessage());
    // Without the inputs a "no files" message does not say where none were found.
    if (engine.CurrentCount() == 0) errorText += QLatin1Char('\n') + jobInputText;
    errorText += QStringLiteral("\n\n") + ErrorWords(engine.LastError());
    const QString uncarried = failed ? QString() : NamesListsCannotCarry();
    const QString leftOut = WhatTheListsLeftOut();
    engine.ClearAll();
    settings.inputPaths.clear();
    settings.outputPath.clear();
    jobPhase = NoPhase;
    // The boxes keep what the user typed, for the next run.
    const QString typedInput = inputBox->currentText();
    const QString typedOutput = outputBox->currentText();
    RefillHistories();
    inputBox->setEditText(typedInput);
    outputBox->setEditText(typedOutput);

    if (inTray || isMinimized()) {
        RemoveTrayIcon();
        // Back on the screen, but the user's work elsewhere keeps the focus.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        showNormal();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    if (failed) {
        Ui().MessageBox(this, errorText + leftOut, tr("エラー発生"), BoxIcon::Warning);
    } else if (!leftOut.isEmpty()) {
        Ui().MessageBox(this, tr("処理は完了しましたが、読めなかったものはリストにありません") +
                                  leftOut + uncarried,
                        tr("通知"), BoxIcon::Warning);
    } else {
        Ui().MessageBox(this, tr("処理が正常に完了しました") + uncarried, tr("通知"),
                        BoxIcon::Information);
    }
    jobState = Idle;
    ShowIdleDisplay(true);
}

QString CBasicModeDlg::WhatTheListsLeftOut() const {
    QStringList lines;
    for (const UnreadableFolder& folder : engine.LastEnumeration().unreadableFolders) {
        lines << tr("フォルダ %1 (%2)")
                     .arg(FromUtf8(folder.path),
                          FromUtf8(SystemErrorText(folder.error)));
    }
    for (const SkippedFile& file : engine.SkippedFiles()) {
        lines << FromUtf8(file.path) + QStringLiteral(" (") +
                     FromUtf8(SystemErrorText(file.error)) + QLatin1Char(')');
    }
    if (lines.isEmpty()) return QString();
    return tr("\n\n読めなかったため、次のものはリストにありません:\n") + ListedLines(lines);
}

QString CBasicModeDlg::NamesListsCannotCarry() {
    // The layouts cannot change, so a name they would read back as another name is at least
    // told: checking such a list will not find that file.
    std::vector<UncarriedName> names;
    ForEachNameListsCannotCarry(engine.BatchList(), settings.ListFormatFromSettings(),
                                [&](const std::string& name, const char* why) {
                                    names.push_back({name, why});
                                });
    if (names.empty()) return QString();
    return tr("\n\n次のファイルは名前がリストに正しく書けないため、検査では見つかりません:\n") +
           UncarriedNamesLines(names);
}

void CBasicModeDlg::ToTray() {
    if (jobState == Idle) return;
    if (!inTray) {
        if (!tray) {
            tray = Ui().CreateTrayIcon(this);
            if (tray) connect(tray.get(), &TrayIcon::Clicked, this, &CBasicModeDlg::FromTray);
        }
        if (!tray) {
            // No notification area on this desktop: the taskbar keeps the job instead.
            showMinimized();
            return;
        }
        tray->Show(AppIcon(), QStringLiteral("Velquist"));
        inTray = true;
    }
    displayTimer.stop();
    hide();
    trayTimer.start();
    engine.ApplyPriority(2);
}

void CBasicModeDlg::FromTray() {
    if (!inTray) return;
    RemoveTrayIcon();
    ShowFoundCounters();
    ShowDoneCounters();
    showNormal();
    raise();
    activateWindow();
    FollowTimerRule();
}

void CBasicModeDlg::RemoveTrayIcon() {
    if (!inTray) return;
    tray->Hide();
    trayTimer.stop();
    inTray = false;
    engine.ApplyPriority(isActiveWindow() ? 0 : 1);
}

int CBasicModeDlg::TrayPercent() const {
    return int(uint64_t(engine.JobFraction()) * 100 / 65536);
}

void CBasicModeDlg::RefreshTrayTip() {
    if (!inTray) return;
    const QString format =
        jobState == Paused ? tr("Velquist %1% 完了 (一時停止中)") : tr("Velquist %1% 完了");
    tray->SetTip(format.arg(TrayPercent()));
}

void CBasicModeDlg::Close() {
    if (jobState != Idle) {
        if (!AskToCancelJobAndQuit(this)) return;
        Cancel();
    }
    LeaveWindow(false);
}

void CBasicModeDlg::SwitchToListMode() {
    if (jobState != Idle) {
        Ui().Beep();
        return;
    }
    LeaveWindow(true);
}

void CBasicModeDlg::LeaveWindow(bool toListMode) {
    // The histories stay as the settings hold them: the boxes show them only as of the last
    // refill and lack what a cancelled run or the compare dialog added since.
    CaptureWindowPlacement(this, settings, false);
    engine.ReleaseBatchList();
    engine.SetMessageTarget(nullptr);
    if (toListMode) {
        controller.PostSwitchMode(true);
    } else {
        controller.PostQuit();
    }
    hide();
    deleteLater();
}

void CBasicModeDlg::Compare(const QString& presetHashFile) {
    if (jobState != Idle) {
        Ui().Beep();
        return;
    }
    CCompareDlg dialog(settings, this);
    if (!presetHashFile.isEmpty()) dialog.SetHashFile(presetHashFile);
    if (Ui().ExecDialog(dialog) != QDialog::Accepted) return;
    controller.compareRequest = true;
    ParseInputPaths(settings.inputPaths, ToUtf8(dialog.targets));
    controller.compareHashListPath = ToUtf8(dialog.hashFile);
    LeaveWindow(true);
}

void CBasicModeDlg::ChooseInputFiles() {
    const QStringList chosen =
        Ui().OpenFileNames(this, tr("입력파일 지정   "), StartFolder(inputBox), AllFilesFilter());
    if (!chosen.isEmpty()) inputBox->setEditText(JoinInputPaths(chosen));
}

void CBasicModeDlg::ChooseOutputFile() {
    QString proposal = outputBox->currentText();
    if (GetFileName(ToUtf8(proposal)).empty()) {
        const QStringList inputs = SplitInputPaths(inputBox->currentText());
        QString base;
        if (!inputs.isEmpty()) base = FromUtf8(GetFileTitle(WithoutFolderSlash(inputs.front())));
        if (base.isEmpty()) base = QStringLiteral("hash");
        if (!proposal.isEmpty()) proposal = AsFolder(proposal);
        proposal += base + QStringLiteral(".txt");
    }
    const QString chosen =
        Ui().SaveFileName(this, tr("出力ファイル指定"), proposal, HashTextFilter());
    if (!chosen.isEmpty()) outputBox->setEditText(chosen);
}

void CBasicModeDlg::ChooseFolder(bool forInput) {
    const QString start = forInput ? StartFolder(inputBox) : outputBox->currentText();
    const QString title =
        forInput ? tr("입력폴더를 지정해주세요       ") : tr("出力フォルダを指定してください");
    const QString chosen = Ui().ExistingFolder(this, title, start);
    if (!chosen.isEmpty()) (forInput ? inputBox : outputBox)->setEditText(AsFolder(chosen));
}

void CBasicModeDlg::ProcessStartupInputs() {
    // /RUN is for the window the program opened with; a later window that is handed inputs
    // (after a compare or a mode switch) must not start a job on them by itself.
    const bool runNow = settings.run;
    settings.run = false;
    if (runNow && !settings.inputPaths.empty()) {
        // Asked to run at once: the boxes already hold the command line's paths.
        settings.inputPaths.clear();
        Run();
        return;
    }
    // A spent offer means this path was already taken as a hash list and handed to list mode;
    // while that mode falls back to this window, offering it again would never end.
    if (settings.inputPaths.size() == 1 && settings.askAsHashList) {
        if (OfferAsHashList(this, settings, FromUtf8(settings.inputPaths.front()))) {
            settings.askAsHashList = false;
            LeaveWindow(true);
            return;
        }
    }
    settings.inputPaths.clear();
}

bool CBasicModeDlg::event(QEvent* event) {
    if (event->type() == PostedMessageEvent::EventType()) {
        OnMessage(*static_cast<PostedMessageEvent*>(event));
        return true;
    }
    return QDialog::event(event);
}

void CBasicModeDlg::OnMessage(const PostedMessageEvent& message) {
    switch (message.message) {
        case WM_APP_ENUM_DONE:
            if (jobPhase == NoPhase) break;  // a cancelled job's late word
            ShowFoundCounters();
            jobPhase = Hashing;
            hashingClock.start();
            // A pause while the files were being listed is no hashing time either.
            pausedMs = 0;
            if (pauseClock.isValid()) pauseClock.start();
            break;
        case WM_APP_HASH_DONE:
            if (jobState == Idle) break;
            Completion();
            break;
        case WM_APP_PROCESS_INPUTS:
            ProcessStartupInputs();
            break;
        default:
            break;
    }
}

void CBasicModeDlg::closeEvent(QCloseEvent* event) {
    event->ignore();  // Close decides, and destroys the window itself
    Close();
}

void CBasicModeDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    FollowTimerRule();
    if (isMinimized()) {
        engine.ApplyPriority(2);
    } else if (change->oldState().testFlag(Qt::WindowMinimized)) {
        engine.ApplyPriority(isActiveWindow() ? 0 : 1);
    }
}

void CBasicModeDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (jobState == Idle && !DroppedPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CBasicModeDlg::dropEvent(QDropEvent* event) {
    if (jobState != Idle) return;
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    const QWidget* under = childAt(event->position().toPoint());
    const DropSpot spot = IsWithin(under, inputBox)    ? DropSpot::Input
                          : IsWithin(under, outputBox) ? DropSpot::Output
                                                       : DropSpot::Elsewhere;
    // The hash-list question waits until the drop is over: the file manager the files came
    // from would stay frozen in its drag while a box is open.
    QMetaObject::invokeMethod(
        this, [this, paths, spot] { TakeDroppedPaths(paths, spot); }, Qt::QueuedConnection);
}

void CBasicModeDlg::TakeDroppedPaths(const QStringList& paths, DropSpot spot) {
    if (jobState != Idle) return;
    if (paths.size() == 1) {
        settings.askAsHashList = true;
        if (OfferAsHashList(this, settings, paths.front())) {
            Compare(paths.front());
            return;
        }
    }
    switch (spot) {
        case DropSpot::Input: inputBox->setEditText(JoinInputPaths(paths)); break;
        case DropSpot::Output: outputBox->setEditText(paths.front()); break;
        case DropSpot::Elsewhere: {
            inputBox->setEditText(JoinInputPaths(paths));
            // Named from the path as it was delivered, without the folder's added '/'.
            std::string first = WithoutFolderSlash(paths.front());
            ReplaceExtension(first, ".txt");
            outputBox->setEditText(FromUtf8(first));
            break;
        }
    }
}

void CBasicModeDlg::ShowIdleDisplay(bool keepFigures) {
    runButton->setEnabled(true);
    trayButton->setEnabled(false);
    pauseButton->setEnabled(false);
    pauseButton->setText(PauseText());
    cancelButton->setEnabled(false);
    setAcceptDrops(true);
    // The last job's figures stay readable until the next job starts.
    if (keepFigures) return;
    doneFiles->setText(QStringLiteral("0"));
    doneBytes->setText(QStringLiteral("0"));
    foundBytes->setText(tr("0 바이트"));
    foundFiles->setText(tr("0 파일   "));
    progress->setValue(0);
    speedLine->clear();
}

void CBasicModeDlg::ShowRunningDisplay() {
    runButton->setEnabled(false);
    trayButton->setEnabled(true);
    pauseButton->setEnabled(true);
    pauseButton->setText(jobState == Paused ? ContinueText() : PauseText());
    cancelButton->setEnabled(true);
    setAcceptDrops(false);
}

void CBasicModeDlg::ShowFoundCounters() {
    // The count only picks the plural form; the figure itself is grouped.
    const uint64_t files = uint64_t(engine.CurrentCount());
    const uint64_t bytes = engine.CurrentTotal();
    foundFiles->setText(tr("%1 파일   ", "", int(std::min<uint64_t>(files, 2))).arg(Grouped(files)));
    foundBytes->setText(tr("%1 바이트", "", int(std::min<uint64_t>(bytes, 2))).arg(Grouped(bytes)));
}

void CBasicModeDlg::ShowDoneCounters() {
    doneFiles->setText(Grouped(uint64_t(engine.FilesFinished())));
    doneBytes->setText(Grouped(engine.BytesHashed()));
    progress->setValue(int(std::min<uint32_t>(engine.JobFraction(), 65536)));
    ShowSpeed();
}

void CBasicModeDlg::ShowSpeed() {
    if (jobPhase != Hashing || !hashingClock.isValid()) return;
    const qint64 paused = pausedMs + (pauseClock.isValid() ? pauseClock.elapsed() : 0);
    const double seconds = double(hashingClock.elapsed() - paused) / 1000.0;
    const uint64_t done = engine.BytesHashed();
    const uint64_t total = engine.CurrentTotal();
    if (seconds < 0.5 || done == 0) {
        speedLine->setText(tr("-- MB/s  남은 시간 -:--"));
        return;
    }
    const double rate = double(done) / seconds;
    const uint64_t left = total > done ? uint64_t(double(total - done) / rate) : 0;
    speedLine->setText(tr("%1 MB/s  남은 시간 %2")
                           .arg(rate / 1048576.0, 0, 'f', 1)
                           .arg(FromUtf8(DurationText(left))));
}

void CBasicModeDlg::FollowTimerRule() {
    if (jobState == Running && isVisible() && !isMinimized()) {
        if (!displayTimer.isActive()) displayTimer.start();
    } else {
        displayTimer.stop();
    }
}

}  // namespace velquist
