// The list window through its commands, with a real engine hashing real trees and every modal
// question answered by the stand-ins.
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/hash_engine.h"
#include "settings/app_settings.h"
#include "ui/basic/basic_mode_dlg.h"
#include "ui/common/commands.h"
#include "ui/controller/main_ctrl_wnd.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/dialogs/input_dlg.h"
#include "ui/dialogs/output_dlg.h"
#include "ui/list/error_pane.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/file_list_model.h"
#include "ui/list/list_mode_frame.h"
#include "ui/list/progress_status_bar.h"
#include "ui/list/status_icons.h"
#include "ui/support/app_session.h"
#include "ui/support/fake_ui_services.h"
#include "ui/support/test_files.h"

using namespace velquist;

namespace {

constexpr int kLongWait = 120000;                   // a busy two-core machine running sanitizers
constexpr qint64 kLargeFileSize = qint64(2) << 30;  // seconds of hashing on any machine

QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

// The settings file as "Section/Key" -> value, read without the program's own reader.
QMap<QString, QString> ReadIni(const QString& path) {
    QMap<QString, QString> values;
    QString section;
    QString text = QString::fromUtf8(ReadFile(path));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        QString value = line.mid(equals + 1);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"'))) {
            value = value.mid(1, value.size() - 2);
        }
        values.insert(section + QLatin1Char('/') + line.left(equals), value);
    }
    return values;
}

// The program without a window, from a copy of its own so that its settings stay apart.
QString RunProgram(const QString& folder, const QStringList& arguments, int* exitCode = nullptr) {
    const QString program = folder + QStringLiteral("/velquist");
    if (!QFile::exists(program)) QFile::copy(QStringLiteral(VELQUIST_EXECUTABLE), program);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(kLongWait);
    if (exitCode != nullptr) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

// One run of the program with windows, opened in list mode unless the settings say otherwise.
struct Session : AppSession {
    using AppSession::AppSession;
    CListModeFrame* Frame() const { return ListFrame(); }
    HashEngine& Engine() const { return controller->Engine(); }
    FakeUiServices& Fake() { return fake; }
};

QStringList Names(const IndexedEntryList& list) {
    QStringList names;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const std::string_view name = list.EntryAt(i)->Name();
        names << QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    return names;
}

QList<int> Statuses(const IndexedEntryList& list) {
    QList<int> statuses;
    for (int32_t i = 0; i < list.Count(); ++i) statuses << int(list.EntryAt(i)->status.load());
    return statuses;
}

int RowOf(const IndexedEntryList& list, const QString& name) {
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (QString::fromUtf8(list.EntryAt(i)->RelativeName()) == name) return i;
    }
    return -1;
}

QString Digest(const IndexedEntryList& list, int row, AlgorithmId id) {
    char text[256] = {};
    list.layout.RenderDigestHex(list.EntryAt(row)->digests, text, id);
    return QString::fromLatin1(text);
}

// Answers the output dialog with a path and formats.
std::function<int(QDialog&)> OutputAnswer(const QString& path, const QList<int>& formats) {
    return [path, formats](QDialog& dialog) {
        auto& output = static_cast<COutputDlg&>(dialog);
        output.PathBox()->setEditText(path);
        for (int i = 0; i < kFormatCount; ++i) output.FormatBox(i)->setChecked(formats.contains(i));
        output.accept();
        return output.result();
    };
}

std::function<int(QDialog&)> CompareAnswer(const QString& list, const QString& targets) {
    return [list, targets](QDialog& dialog) {
        auto& compare = static_cast<CCompareDlg&>(dialog);
        compare.SetHashFile(list);
        compare.SetTargets(targets);
        compare.accept();
        return compare.result();
    };
}

}  // namespace

class ListModeTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void runAllHashesAndCountsTheList();
    void pauseShowsPauseImageAndCancelEndsTheJob_data();
    void pauseShowsPauseImageAndCancelEndsTheJob();
    void refusalsWhileAJobIsPaused_data();
    void refusalsWhileAJobIsPaused();
    void removeSelectedDuringJobKeepsTheFileBeingHashed();
    void algorithmChoiceRebuildsColumnsAndResetsEntries_data();
    void algorithmChoiceRebuildsColumnsAndResetsEntries();
    void compareModeMatchesTheCheckWithoutWindow_data();
    void compareModeMatchesTheCheckWithoutWindow();
    void rerunInCompareModeCountsAgain();
    void closedErrorPaneKeepsCompareMode();
    void outputEqualsTheBatchLists();
    void copyOneDigest();
    void columnWidthsAndFontRoundTrip();
    void basicModeCompareHandedOver();
    void modeSwitchBothWays();
    void commandLineHashListOffered_data();
    void commandLineHashListOffered();
    void displayTogglesAndContextMenu();
    void textsFollowTheLanguage_data();
    void textsFollowTheLanguage();

private:
    // A tree of three files in two folders, and the same tree's MD5 list written by the program
    // without a window, made before one file changed, one was added and one removed.
    void MakeComparedTree(const QTemporaryDir& scratch);

    std::unique_ptr<QTemporaryDir> shared;
    QString largeFile;
    QString secondLargeFile;
    QString settingsFile;
    QString tree;
    QString hashList;
};

void ListModeTest::initTestCase() {
    shared = std::make_unique<QTemporaryDir>(TestRoot() + QStringLiteral("/list-shared-XXXXXX"));
    QVERIFY(shared->isValid());
    largeFile = shared->filePath(QStringLiteral("large.bin"));
    QFile file(largeFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(kLargeFileSize));  // sparse: no disk space, seconds to hash
    secondLargeFile = shared->filePath(QStringLiteral("large2.bin"));
    QFile second(secondLargeFile);
    QVERIFY(second.open(QIODevice::WriteOnly));
    QVERIFY(second.resize(kLargeFileSize));
    settingsFile = QString::fromStdString(SettingsFilePath());
    QVERIFY(!settingsFile.isEmpty());
}

void ListModeTest::init() {
    // MD5 alone, subfolders included, nothing started by itself unless a test says so, and
    // the original texts the tests compare with.
    WriteFile(settingsFile,
              "[Option]\r\nCalcCRC16=0\r\nCalcMD5=1\r\nSubfolder=1\r\nCalcHashAutoStart="
              "0\r\nListMode=1\r\nLanguage=orig\r\n");
}

void ListModeTest::cleanupTestCase() {
    QFile::remove(settingsFile);
    shared.reset();
}

void ListModeTest::MakeComparedTree(const QTemporaryDir& scratch) {
    tree = scratch.filePath(QStringLiteral("tree")) + QLatin1Char('/');
    WriteFile(tree + QStringLiteral("a.txt"), "abc");
    WriteFile(tree + QStringLiteral("b.bin"), Pattern(70000));
    WriteFile(tree + QStringLiteral("sub/gone.dat"), Pattern(1000));
    hashList = scratch.filePath(QStringLiteral("tree.alst"));
    int exitCode = -1;
    const QString said =
        RunProgram(scratch.path(),
                   {QStringLiteral("--bgrun"), QStringLiteral("/MD5"), QStringLiteral("/TALST"),
                    QStringLiteral("/SUBFOLDER"),
                    QStringLiteral("/OUT:") + scratch.filePath(QStringLiteral("tree.txt")), tree},
                   &exitCode);
    QVERIFY2(exitCode == 0 && QFile::exists(hashList), qPrintable(said));
    WriteFile(tree + QStringLiteral("b.bin"), Pattern(70001));      // differs
    WriteFile(tree + QStringLiteral("sub/new.dat"), "new");         // not listed
    QVERIFY(QFile::remove(tree + QStringLiteral("sub/gone.dat")));  // missing
}

void ListModeTest::runAllHashesAndCountsTheList() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    const QString input = scratch.filePath(QStringLiteral("in")) + QLatin1Char('/');
    WriteFile(input + QStringLiteral("a.txt"), "abc");
    WriteFile(input + QStringLiteral("b.bin"), Pattern(70000));
    WriteFile(input + QStringLiteral("sub/c.dat"), Pattern(1234567));
    Session session;
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QCOMPARE(frame->StatusBar()->PaneText(0), QStringLiteral(" 0 파일   "));
    // The files come through the input dialog.
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        auto& chooser = static_cast<CInputDlg&>(dialog);
        chooser.PathBox()->setEditText(input);
        chooser.accept();
        return chooser.result();
    });
    frame->OnCommand(kCmdChooseInputFiles);
    QVERIFY(frame->Enumerating());
    QVERIFY(session.WaitIdle());
    QVERIFY(!frame->EnumerationTimerActive());
    QVERIFY(session.Settings().inputPaths.empty());
    QCOMPARE(session.List().Count(), 3);
    QCOMPARE(frame->FileList()->Model()->rowCount(), 3);
    QCOMPARE(Statuses(session.List()), (QList<int>{EntryIdle, EntryIdle, EntryIdle}));
    QCOMPARE(frame->StatusBar()->PaneText(0), QStringLiteral(" 3 파일   "));
    QCOMPARE(frame->StatusBar()->PaneText(1), QStringLiteral(" 1,304,570 바이트"));
    QCOMPARE(frame->StatusBar()->PaneText(3), QString());
    QCOMPARE(frame->StatusBar()->Progress()->Text(), QStringLiteral("0%"));

    frame->OnCommand(kCmdRun);
    QVERIFY(frame->JobActive());
    QCOMPARE(frame->GetRunState(), RunState::Running);
    QVERIFY(session.WaitIdle());

    QCOMPARE(frame->GetRunState(), RunState::Idle);
    QVERIFY(!frame->ProgressTimerActive());
    QVERIFY(frame->InFlight().empty());
    QCOMPARE(Statuses(session.List()), (QList<int>{EntryDone, EntryDone, EntryDone}));
    QCOMPARE(Digest(session.List(), RowOf(session.List(), QStringLiteral("a.txt")), AlgoMd5),
             QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    QCOMPARE(frame->StatusBar()->Progress()->Text(), QStringLiteral("100%"));
    QCOMPARE(frame->StatusBar()->Progress()->Pos(), 65536);

    // Run all again finds nothing left; Re-run all hashes every file once more.
    frame->OnCommand(kCmdRerunAll);
    QVERIFY(frame->JobActive());
    QVERIFY(session.WaitIdle());
    QCOMPARE(Statuses(session.List()), (QList<int>{EntryDone, EntryDone, EntryDone}));
    QCOMPARE(session.Fake().beeps, 0);
}

void ListModeTest::pauseShowsPauseImageAndCancelEndsTheJob_data() {
    QTest::addColumn<int>("threads");  // HashThreads; two large files are queued
    QTest::newRow("one file at a time") << 1;
    QTest::newRow("two files in flight") << 2;
}

void ListModeTest::pauseShowsPauseImageAndCancelEndsTheJob() {
    QFETCH(int, threads);
    WriteFile(settingsFile, "[Option]\r\nCalcCRC16=0\r\nCalcMD5=1\r\nCalcHashAutoStart=0\r\n"
                            "ListMode=1\r\nLanguage=orig\r\nHashThreads=" +
                                QByteArray::number(threads) + "\r\n");
    Session session({largeFile, secondLargeFile});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    frame->OnCommand(kCmdRun);
    QTRY_COMPARE_WITH_TIMEOUT(int(frame->InFlight().size()), threads, kLongWait);
    QVERIFY(frame->ProgressTimerActive());

    frame->OnCommand(kCmdPause);
    QCOMPARE(frame->GetRunState(), RunState::Paused);
    QCOMPARE(frame->FileList()->GetRunState(), RunState::Paused);
    QVERIFY(!frame->ProgressTimerActive());
    const QList<int> running = threads == 1 ? QList<int>{EntryHashing, EntryQueued}
                                            : QList<int>{EntryHashing, EntryHashing};
    QCOMPARE(Statuses(session.List()), running);
    QCOMPARE(int(frame->InFlight().size()), threads);
    frame->UpdateMenus();
    QCOMPARE(frame->Action(kCmdPause)->text(), QStringLiteral("継続(&S)"));
    QVERIFY(frame->Action(kCmdPause)->isEnabled());
    QVERIFY(!frame->Action(kCmdRun)->isEnabled());
    // The rows of the paused files show the pause image, a queued row its own.
    const QAbstractItemModel* model = frame->FileList()->Model();
    for (int row = 0; row < 2; ++row) {
        const QIcon shown = model->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
        const int image = row < threads ? kPauseImage : int(EntryQueued);
        QCOMPARE(shown.cacheKey(), StatusIcon(image).cacheKey());
    }

    frame->OnCommand(kCmdPause);
    QCOMPARE(frame->GetRunState(), RunState::Running);
    QVERIFY(frame->ProgressTimerActive());
    frame->OnCommand(kCmdPause);

    frame->OnCommand(kCmdCancelAll);
    QCOMPARE(frame->GetRunState(), RunState::Idle);
    QVERIFY(!frame->ProgressTimerActive());
    QVERIFY(session.WaitIdle());
    QCOMPARE(Statuses(session.List()), (QList<int>{EntryIdle, EntryIdle}));
    frame->UpdateMenus();
    QCOMPARE(frame->Action(kCmdPause)->text(), QStringLiteral("일시정지(&S)"));
    QVERIFY(!frame->Action(kCmdPause)->isEnabled());
    QVERIFY(frame->Action(kCmdRun)->isEnabled());
    QCOMPARE(session.Fake().beeps, 0);
}

enum Refused { kCloseWindow, kExitCommand, kSwitchCommand, kAlgorithm, kOutputAll };

void ListModeTest::refusalsWhileAJobIsPaused_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("closing the window") << int(kCloseWindow);
    QTest::newRow("exit") << int(kExitCommand);
    QTest::newRow("switch to basic mode") << int(kSwitchCommand);
    QTest::newRow("algorithm") << int(kAlgorithm);
    QTest::newRow("output of all rows") << int(kOutputAll);
}

void ListModeTest::refusalsWhileAJobIsPaused() {
    QFETCH(int, action);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    Session session({largeFile});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    frame->OnCommand(kCmdRun);
    frame->OnCommand(kCmdPause);
    bool dialogRan = false;
    session.Fake().dialogHandlers.push_back([&](QDialog&) {
        dialogRan = true;
        return int(QDialog::Rejected);
    });
    const auto act = [&] {
        switch (action) {
            case kCloseWindow:
                frame->close();
                break;
            case kExitCommand:
                frame->OnCommand(kCmdExit);
                break;
            case kSwitchCommand:
                frame->OnCommand(kCmdSwitchMode);
                break;
            case kAlgorithm:
                frame->OnCommand(kCmdAlgorithmFirst + 3);
                break;
            case kOutputAll:
                frame->OnCommand(kCmdChooseOutputFile);
                break;
        }
        Settle();
    };

    // Quitting asks whether the job is to be cancelled; No leaves it running, nothing refused.
    const bool quits = action == kCloseWindow || action == kExitCommand;
    session.Fake().boxAnswers.push_back(BoxAnswer::No);
    act();
    QCOMPARE(session.Fake().beeps, quits ? 0 : 1);
    QCOMPARE(session.Fake().boxes.size(), size_t(quits ? 1 : 0));
    if (quits) QCOMPARE(session.Fake().boxes[0].buttons, BoxButtons::YesNo);
    session.Fake().boxAnswers.clear();
    QCOMPARE(session.Frame(), frame);
    QVERIFY(frame->isVisible());
    QCOMPARE(frame->GetRunState(), RunState::Paused);
    QCOMPARE(session.Settings().AlgorithmMaskFromSettings(), AlgorithmMask(AlgoMd5));
    QVERIFY(!dialogRan);
    QVERIFY(!session.controller->QuitRequested());

    if (quits) {
        // Yes cancels the job and quits.
        act();
        QCOMPARE(session.Fake().boxes.size(), size_t(2));
        QTRY_VERIFY_WITH_TIMEOUT(session.controller->QuitRequested(), kLongWait);
        return;
    }
    // Right after Cancel all the same is allowed again.
    frame->OnCommand(kCmdCancelAll);
    act();
    QCOMPARE(session.Fake().beeps, 1);
    switch (action) {
        case kAlgorithm:
            QCOMPARE(session.Settings().AlgorithmMaskFromSettings(),
                     AlgorithmMask(AlgoMd5 | AlgoSha1));
            break;
        case kOutputAll:
            QVERIFY(dialogRan);
            break;
        case kSwitchCommand:
            QTRY_VERIFY_WITH_TIMEOUT(
                qobject_cast<CBasicModeDlg*>(session.controller->ModeWindow()) != nullptr,
                kLongWait);
            break;
        default:
            QTRY_VERIFY_WITH_TIMEOUT(session.controller->QuitRequested(), kLongWait);
            break;
    }
}

void ListModeTest::removeSelectedDuringJobKeepsTheFileBeingHashed() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    const QString small = scratch.filePath(QStringLiteral("small")) + QLatin1Char('/');
    WriteFile(small + QStringLiteral("a.txt"), "abc");
    WriteFile(small + QStringLiteral("b.txt"), "def");
    Session session({largeFile, small});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    QCOMPARE(session.List().Count(), 3);
    frame->OnCommand(kCmdRun);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->InFlight().empty(), kLongWait);
    frame->OnCommand(kCmdPause);

    // Several lanes may have begun a small file too before the pause: every file in flight
    // stays, whichever they are, and the large one certainly is.
    QStringList inFlight;
    for (const FileEntry* entry : frame->InFlight()) {
        inFlight << QString::fromUtf8(entry->Name().data(), qsizetype(entry->Name().size()));
    }
    QVERIFY(inFlight.contains(QStringLiteral("large.bin")));
    frame->OnCommand(kCmdAccelSelectAll);
    QCOMPARE(frame->FileList()->GetSelectedIndices(true), (std::vector<int32_t>{0, 1, 2}));
    QTest::keyClick(frame->FileList(), Qt::Key_Delete);  // command 2034

    QStringList kept = Names(session.List());
    kept.sort();
    inFlight.sort();
    QCOMPARE(kept, inFlight);
    QCOMPARE(frame->FileList()->Model()->rowCount(), int(inFlight.size()));
    QVERIFY(frame->FileList()->GetSelectedIndices(true).empty());
    QCOMPARE(frame->InFlight().size(), size_t(inFlight.size()));
    frame->OnCommand(kCmdCancelAll);
    QVERIFY(session.WaitIdle());

    // Remove all empties the list in every state.
    frame->OnCommand(kCmdRemoveAll);
    QCOMPARE(session.List().Count(), 0);
    QCOMPARE(frame->StatusBar()->PaneText(1), QStringLiteral(" 0 바이트"));
    QCOMPARE(session.Fake().beeps, 0);
}

void ListModeTest::algorithmChoiceRebuildsColumnsAndResetsEntries_data() {
    QTest::addColumn<bool>("exclusive");
    QTest::addColumn<int>("chosen");  // bit number
    QTest::addColumn<int>("mask");
    QTest::newRow("toggle adds SHA-1") << false << 3 << int(AlgoMd5 | AlgoSha1);
    QTest::newRow("exclusive replaces MD5") << true << 3 << int(AlgoSha1);
    QTest::newRow("toggle turns the last one off") << false << 2 << 0;
    QTest::newRow("exclusive keeps the only one") << true << 2 << int(AlgoMd5);
}

void ListModeTest::algorithmChoiceRebuildsColumnsAndResetsEntries() {
    QFETCH(bool, exclusive);
    QFETCH(int, chosen);
    QFETCH(int, mask);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    const QString input = scratch.filePath(QStringLiteral("in")) + QLatin1Char('/');
    WriteFile(input + QStringLiteral("a.txt"), "abc");
    Session session({input});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    frame->OnCommand(kCmdRun);
    QVERIFY(session.WaitIdle());
    QCOMPARE(Statuses(session.List()), QList<int>{EntryDone});
    QCOMPARE(frame->FileList()->Model()->columnCount(), 7);
    if (exclusive) frame->OnCommand(kCmdHashXor);

    frame->OnCommand(kCmdAlgorithmFirst + chosen);

    QCOMPARE(session.Settings().AlgorithmMaskFromSettings(), AlgorithmMask(mask));
    QCOMPARE(frame->FileList()->Model()->columnCount(), 6 + __builtin_popcount(unsigned(mask)));
    QCOMPARE(Statuses(session.List()), QList<int>{EntryIdle});
    frame->UpdateMenus();
    for (int k = 0; k < kAlgorithmCount; ++k) {
        QCOMPARE(frame->Action(kCmdAlgorithmFirst + k)->isChecked(), (mask & (1 << k)) != 0);
    }
}

void ListModeTest::compareModeMatchesTheCheckWithoutWindow_data() {
    // Every branch a comparison takes: new targets; the listed files, hashed with the list's
    // algorithms; the listed files hashed with others, which start over.
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("iniAlgorithm");
    QTest::newRow("targets given") << QStringLiteral("targets") << QStringLiteral("CalcCRC32");
    QTest::newRow("listed files, algorithms chosen")
        << QStringLiteral("listed") << QStringLiteral("CalcMD5");
    QTest::newRow("listed files, algorithms missing")
        << QStringLiteral("listed") << QStringLiteral("CalcCRC32");
}

void ListModeTest::compareModeMatchesTheCheckWithoutWindow() {
    QFETCH(QString, branch);
    QFETCH(QString, iniAlgorithm);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    MakeComparedTree(scratch);
    if (QTest::currentTestFailed()) return;
    int exitCode = -1;
    const QStringList said =
        RunProgram(scratch.path(), {QStringLiteral("/CHECK:") + hashList, tree}, &exitCode)
            .trimmed()
            .split(QLatin1Char('\n'));
    QCOMPARE(said.last(), QStringLiteral(" ○:1  △:0  ×:1  －:2"));
    WriteFile(settingsFile, "[Option]\r\nCalcCRC16=0\r\n" + iniAlgorithm.toUtf8() +
                                "=1\r\nSubfolder=1\r\nCalcHashAutoStart=1\r\nLanguage=orig\r\n");

    Session session(branch == QLatin1String("targets") ? QStringList{} : QStringList{tree});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    const bool restarts =
        branch == QLatin1String("listed") && iniAlgorithm != QLatin1String("CalcMD5");
    session.Fake().dialogHandlers.push_back(
        CompareAnswer(hashList, branch == QLatin1String("targets") ? tree : QString()));

    frame->OnCommand(kCmdCompare);
    QVERIFY(session.WaitIdle());
    if (restarts) {
        // Every file waits for Run all under the list's algorithms; the missing one is known.
        QCOMPARE(Statuses(session.List()), (QList<int>{EntryIdle, EntryIdle, EntryIdle}));
        QCOMPARE(frame->StatusBar()->PaneText(3), QStringLiteral(" ○:0  △:0  ×:0  －:1"));
        frame->OnCommand(kCmdRun);
        QVERIFY(session.WaitIdle());
    }

    QVERIFY(frame->CompareMode());
    QCOMPARE(frame->windowTitle(), WindowTitle() + QStringLiteral(" - ") + hashList);
    QCOMPARE(session.Settings().AlgorithmMaskFromSettings(), AlgorithmMask(AlgoMd5));
    QCOMPARE(frame->StatusBar()->PaneText(3), said.last());
    const IndexedEntryList& list = session.List();
    QCOMPARE(list.EntryAt(RowOf(list, QStringLiteral("a.txt")))->compareStatus.load(),
             VerdictMatch);
    QCOMPARE(list.EntryAt(RowOf(list, QStringLiteral("b.bin")))->compareStatus.load(),
             VerdictDiffers);
    QCOMPARE(list.EntryAt(RowOf(list, QStringLiteral("sub/new.dat")))->compareStatus.load(),
             VerdictNotListed);
    QVERIFY(frame->ErrorPane() != nullptr);
    QVERIFY(frame->ErrorPane()->isVisible());
    QCOMPARE(frame->ErrorPane()->windowTitle(), QStringLiteral("エラー情報"));
    QCOMPARE(frame->ErrorPane()->List()->model()->rowCount(),
             session.Engine().GetVerifier().RecordCount());
    QCOMPARE(session.Engine().GetVerifier().RecordCount(), 3);
    frame->UpdateMenus();
    QCOMPARE(frame->Action(kCmdCompare)->text(), QStringLiteral("比較モードを解除(&P)"));

    frame->OnCommand(kCmdCompare);  // leaves compare mode
    QVERIFY(!frame->CompareMode());
    QCOMPARE(frame->windowTitle(), WindowTitle());
    QVERIFY(!frame->ErrorPane()->isVisible());
    QCOMPARE(frame->StatusBar()->PaneText(3), QString());
    QCOMPARE(list.EntryAt(RowOf(list, QStringLiteral("a.txt")))->compareStatus.load(), VerdictNone);
    QVERIFY(session.Fake().dialogHandlers.empty());
}

void ListModeTest::rerunInCompareModeCountsAgain() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    MakeComparedTree(scratch);
    if (QTest::currentTestFailed()) return;
    Session session;
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    session.Fake().dialogHandlers.push_back(CompareAnswer(hashList, tree));
    frame->OnCommand(kCmdCompare);
    QVERIFY(frame->Enumerating());
    QVERIFY(session.WaitIdle());
    frame->OnCommand(kCmdRun);  // the targets were only registered
    QVERIFY(session.WaitIdle());
    const QString counts = QStringLiteral(" ○:1  △:0  ×:1  －:2");
    QCOMPARE(frame->StatusBar()->PaneText(3), counts);

    frame->OnCommand(kCmdRerunAll);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->JobActive(), kLongWait);
    // Counted from zero again, not added to what the first run found.
    QCOMPARE(frame->StatusBar()->PaneText(3), counts);
    QCOMPARE(session.Engine().GetVerifier().RecordCount(), 3);
}

void ListModeTest::closedErrorPaneKeepsCompareMode() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    MakeComparedTree(scratch);
    if (QTest::currentTestFailed()) return;
    Session session({tree});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    session.Fake().dialogHandlers.push_back(CompareAnswer(hashList, QString()));
    frame->OnCommand(kCmdCompare);
    QVERIFY(frame->CompareMode());
    QVERIFY(frame->ErrorPane()->isVisible());
    frame->ErrorPane()->setFloating(true);
    QVERIFY(frame->ErrorPane()->isVisible());

    frame->ErrorPane()->close();
    QVERIFY(frame->CompareMode());
    QVERIFY(frame->windowTitle().endsWith(hashList));
    frame->UpdateMenus();
    QCOMPARE(frame->Action(kCmdCompare)->text(), QStringLiteral("비교(&P)..."));

    frame->OnCommand(kCmdCompare);  // leaves compare mode instead of opening the dialog
    QVERIFY(!frame->CompareMode());
    QCOMPARE(frame->windowTitle(), WindowTitle());

    // A list that cannot be read leaves compare mode off.
    session.Fake().dialogHandlers.push_back(
        CompareAnswer(scratch.filePath(QStringLiteral("none.alst")), QString()));
    frame->OnCommand(kCmdCompare);
    QVERIFY(!frame->CompareMode());
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QCOMPARE(session.Fake().boxes[0].text, QStringLiteral("ハッシュリストが読み込めませんでした"));
    QCOMPARE(session.Fake().boxes[0].caption, QStringLiteral("エラー"));
}

void ListModeTest::outputEqualsTheBatchLists() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    const QString input = scratch.filePath(QStringLiteral("in")) + QLatin1Char('/');
    WriteFile(input + QStringLiteral("a.txt"), "abc");
    WriteFile(input + QStringLiteral("b.bin"), Pattern(70000));
    WriteFile(input + QStringLiteral("sub/c.dat"), Pattern(123456));
    const QString out = scratch.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    int exitCode = -1;
    const QString said =
        RunProgram(scratch.path(),
                   {QStringLiteral("--bgrun"), QStringLiteral("/MD5"), QStringLiteral("/TCRC"),
                    QStringLiteral("/TALST"), QStringLiteral("/SUBFOLDER"),
                    QStringLiteral("/OUT:") + out + QStringLiteral("/cli.txt"), input},
                   &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(said));

    Session session({input});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    frame->OnCommand(kCmdRun);
    QVERIFY(session.WaitIdle());
    // Rows are written in the list's order: the path order is the batch job's.
    frame->FileList()->SortByColumn(2);
    QTRY_COMPARE_WITH_TIMEOUT(
        Names(session.List()),
        (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.bin"), QStringLiteral("c.dat")}),
        kLongWait);
    session.Fake().dialogHandlers.push_back(OutputAnswer(out + QStringLiteral("/gui.txt"), {0, 3}));
    frame->OnCommand(kCmdChooseOutputFile);

    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    // The lists written, by their own names.
    QCOMPARE(session.Fake().boxes[0].text,
             out + QStringLiteral("/gui.md5\n") + out + QStringLiteral("/gui.alst\nに出力しました"));
    QCOMPARE(session.Fake().boxes[0].caption, QStringLiteral("正常完了"));
    QVERIFY(session.Settings().outputPath.empty());
    for (const QString& suffix : {QStringLiteral(".md5"), QStringLiteral(".alst")}) {
        QCOMPARE(ReadFile(out + QStringLiteral("/gui") + suffix),
                 ReadFile(out + QStringLiteral("/cli") + suffix));
    }

    // A selection writes the same lines for its rows alone.
    const int row = RowOf(session.List(), QStringLiteral("b.bin"));
    frame->FileList()->selectRow(row);
    session.Fake().dialogHandlers.push_back(OutputAnswer(out + QStringLiteral("/one.txt"), {0}));
    frame->OnCommand(kCmdOutputSelected);
    QCOMPARE(session.Fake().boxes.size(), size_t(2));
    const QByteArray one = ReadFile(out + QStringLiteral("/one.md5"));
    QVERIFY(!one.isEmpty());
    // The same row, padded to this list's own longest name.
    const auto rowOf = [](const QByteArray& text, const char* name) {
        for (const QByteArray& line : text.split('\n')) {
            if (line.contains(name)) return line.simplified();
        }
        return QByteArray();
    };
    QVERIFY(!rowOf(one, "b.bin").isEmpty());
    QCOMPARE(rowOf(one, "b.bin"), rowOf(ReadFile(out + QStringLiteral("/cli.md5")), "b.bin"));
    QVERIFY(!one.contains("a.txt"));

    // Without a selection 2006 does nothing, and 1003 on an empty list beeps.
    frame->FileList()->DeselectAll();
    frame->OnCommand(kCmdOutputSelected);
    frame->OnCommand(kCmdRemoveAll);
    frame->OnCommand(kCmdChooseOutputFile);
    QCOMPARE(session.Fake().beeps, 1);
    QCOMPARE(session.Fake().boxes.size(), size_t(2));
}

void ListModeTest::copyOneDigest() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    const QString input = scratch.filePath(QStringLiteral("in")) + QLatin1Char('/');
    WriteFile(input + QStringLiteral("a.txt"), "abc");
    Session session({input});
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(session.WaitIdle());
    frame->FileList()->selectRow(0);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    frame->OnCommand(kCmdCopyDigestFirst + 2);  // not hashed yet
    QCOMPARE(session.Fake().beeps, 1);
    frame->OnCommand(kCmdRun);
    QVERIFY(session.WaitIdle());
    frame->OnCommand(kCmdCopyDigestFirst + 1);  // CRC-32 is not chosen
    QCOMPARE(session.Fake().beeps, 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    frame->OnCommand(kCmdCopyDigestFirst + 2);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    frame->OnCommand(kCmdSmallLetter);
    frame->OnCommand(kCmdCopyDigestFirst + 2);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(session.Fake().beeps, 2);

    // A whole list of the selection, in the layout of the menu chosen.
    frame->OnCommand(kCmdCopyAlstAll);
    QVERIFY2(QGuiApplication::clipboard()->text().contains(
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72"), Qt::CaseInsensitive),
             qPrintable(QGuiApplication::clipboard()->text()));
    QVERIFY(session.Fake().boxes.empty());
}

void ListModeTest::columnWidthsAndFontRoundTrip() {
    QFile::remove(settingsFile);  // a first run
    {
        Session session;
        CListModeFrame* frame = session.Frame();
        QVERIFY(frame != nullptr);
        QCOMPARE(frame->FileList()->columnWidth(0), 24);
        frame->FileList()->setColumnWidth(2, 231);
        QFont chosen(QStringLiteral("DejaVu Sans"));
        chosen.setPointSize(14);
        session.Fake().fontAnswers.push_back(chosen);
        frame->OnCommand(kCmdFont);
        QCOMPARE(session.Fake().fontsOffered.size(), size_t(1));
        frame->resize(700, 400);
        frame->OnCommand(kCmdExit);
        QTRY_VERIFY_WITH_TIMEOUT(session.controller->QuitRequested(), kLongWait);
    }
    const QMap<QString, QString> ini = ReadIni(settingsFile);
    QCOMPARE(ini.value(QStringLiteral("ColumnWidth/01")), QStringLiteral("24"));
    QCOMPARE(ini.value(QStringLiteral("ColumnWidth/03")), QStringLiteral("231"));
    QCOMPARE(ini.value(QStringLiteral("Option/LV_FontName")), QStringLiteral("DejaVu Sans"));
    QCOMPARE(ini.value(QStringLiteral("Option/LV_FontPoint")), QStringLiteral("140"));
    QCOMPARE(ini.value(QStringLiteral("Window/cx")), QStringLiteral("700"));
    QCOMPARE(ini.value(QStringLiteral("Option/ListMode")), QStringLiteral("1"));

    Session session;
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QCOMPARE(frame->FileList()->columnWidth(2), 231);
    QCOMPARE(frame->FileList()->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(frame->FileList()->font().pointSize(), 14);
    QCOMPARE(frame->width(), 700);
    // The chooser starts from the list's font.
    session.Fake().fontAnswers.clear();
    frame->OnCommand(kCmdFont);
    QCOMPARE(session.Fake().fontsOffered.at(0).family(), QStringLiteral("DejaVu Sans"));
}

void ListModeTest::basicModeCompareHandedOver() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    MakeComparedTree(scratch);
    if (QTest::currentTestFailed()) return;
    WriteFile(settingsFile,
              "[Option]\r\nListMode=0\r\nCalcCRC16=0\r\nCalcCRC32=1\r\nSubfolder=1\r\n");
    Session session;
    auto* basic = qobject_cast<CBasicModeDlg*>(session.controller->ModeWindow());
    QVERIFY(basic != nullptr);
    session.Fake().dialogHandlers.push_back(CompareAnswer(hashList, tree));

    basic->OnCommand(kCmdCompare);
    QTRY_VERIFY_WITH_TIMEOUT(session.Frame() != nullptr, kLongWait);
    CListModeFrame* frame = session.Frame();
    QTRY_VERIFY_WITH_TIMEOUT(frame->CompareMode(), kLongWait);
    QVERIFY(session.WaitIdle());  // registered and, as the settings say, hashed at once

    QCOMPARE(frame->windowTitle(), WindowTitle() + QStringLiteral(" - ") + hashList);
    QCOMPARE(frame->StatusBar()->PaneText(3), QStringLiteral(" ○:1  △:0  ×:1  －:2"));
    QCOMPARE(session.List().Count(), 3);
    QVERIFY(!session.controller->compareRequest);
    QVERIFY(session.Settings().inputPaths.empty());
    QVERIFY(session.Fake().boxes.empty());
}

void ListModeTest::modeSwitchBothWays() {
    Session session;
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    frame->OnCommand(kCmdSwitchMode);
    QTRY_VERIFY_WITH_TIMEOUT(
        qobject_cast<CBasicModeDlg*>(session.controller->ModeWindow()) != nullptr, kLongWait);
    QCOMPARE(session.Settings().ListMode, 0);
    QVERIFY(!session.controller->QuitRequested());
    auto* basic = qobject_cast<CBasicModeDlg*>(session.controller->ModeWindow());
    basic->OnCommand(kCmdSwitchMode);
    QTRY_VERIFY_WITH_TIMEOUT(session.Frame() != nullptr, kLongWait);
    QCOMPARE(session.Settings().ListMode, 1);
    QVERIFY(session.Frame()->menuBar()->isVisible());
}

void ListModeTest::commandLineHashListOffered_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("taken as a hash list") << true;
    QTest::newRow("taken as a file") << false;
}

void ListModeTest::commandLineHashListOffered() {
    QFETCH(bool, yes);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    const QString list = scratch.filePath(QStringLiteral("list.lst"));
    WriteFile(list, "");
    Session session({list}, false);
    session.Fake().boxAnswers.push_back(yes ? BoxAnswer::Yes : BoxAnswer::No);
    QString offered;
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        offered = static_cast<CCompareDlg&>(dialog).HashFileBox()->currentText();
        return int(QDialog::Rejected);
    });
    Settle();
    QVERIFY(session.Frame() != nullptr);
    QVERIFY(session.WaitIdle());
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QCOMPARE(session.Fake().boxes[0].text,
             list + QStringLiteral("\nをハッシュリストとして読み込みますか？"));
    QCOMPARE(offered, yes ? list : QString());
    QCOMPARE(Names(session.List()), yes ? QStringList{} : QStringList{QStringLiteral("list.lst")});
    QVERIFY(session.Settings().inputPaths.empty());
}

void ListModeTest::displayTogglesAndContextMenu() {
    Session session;
    CListModeFrame* frame = session.Frame();
    QVERIFY(frame != nullptr);
    AppSettings& settings = session.Settings();
    const int fullPath = settings.DisplayFullPath;
    frame->OnCommand(kCmdGridLines);
    QCOMPARE(settings.LV_GridLines, 1);
    QVERIFY(frame->FileList()->showGrid());
    frame->OnCommand(kCmdRelativePaths);
    QCOMPARE(settings.DisplayFullPath, fullPath != 0 ? 0 : 1);
    frame->OnCommand(kCmdAlwaysOnTop);
    QVERIFY(frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    frame->OnCommand(kCmdAutoStart);
    QCOMPARE(settings.CalcHashAutoStart, 1);
    frame->UpdateMenus();
    for (int id : {int(kCmdGridLines), int(kCmdAlwaysOnTop), int(kCmdAutoStart)}) {
        QVERIFY2(frame->Action(id)->isChecked(), qPrintable(QString::number(id)));
    }
    QCOMPARE(frame->Action(kCmdRelativePaths)->isChecked(), settings.DisplayFullPath == 0);
    // Without a selection the row commands are off; the file transfers stay on and do nothing.
    for (int id : {int(kCmdRunSelected), int(kCmdRemoveSelected), kCmdCopyDigestFirst + 2}) {
        QVERIFY2(!frame->ContextAction(id)->isEnabled(), qPrintable(QString::number(id)));
    }
    for (int id : {int(kCmdRemoveAll), int(kCmdCopyFiles), int(kCmdCutFiles), int(kCmdPaste),
                   int(kCmdTrash)}) {
        QVERIFY2(frame->ContextAction(id)->isEnabled(), qPrintable(QString::number(id)));
    }

    // Only the chosen algorithms' items are offered.
    frame->OnCommand(kCmdAlgorithmFirst + 8);  // RIPEMD-160 besides MD5
    frame->PrepareContextMenu();
    for (int k = 0; k < kAlgorithmCount; ++k) {
        const bool chosen = k == 2 || k == 8;
        for (int first :
             {kCmdCopyDigestFirst, kCmdCopyWinCrcFirst, kCmdCopyLftFirst, kCmdCopyLstFirst}) {
            QCOMPARE(frame->ContextAction(first + k)->isVisible(), chosen);
        }
    }
    QCOMPARE(session.Fake().beeps, 0);
}

// The windows speak English when the settings choose it or leave it to a locale that is neither
// Japanese nor Korean (ctest runs the window tests under C.UTF-8); the core's verdicts follow
// the same choice.
void ListModeTest::textsFollowTheLanguage_data() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QString>("paneTitle");
    QTest::addColumn<QString>("differs");
    QTest::addColumn<QString>("leaveCompare");
    // English mnemonics are letters of the words, Help on Alt+H as elsewhere.
    const QStringList english{QStringLiteral("&File"), QStringLiteral("Ha&sh"),
                              QStringLiteral("&View"), QStringLiteral("Op&tions"),
                              QStringLiteral("&Help")};
    const QStringList original{QStringLiteral("파일(&F)"), QStringLiteral("해쉬(&H)"),
                               QStringLiteral("표시(&V)"), QStringLiteral("옵션(&T)"),
                               QStringLiteral("도움말(&E)")};
    for (const char* language : {"en", "", "unknown"}) {
        QTest::newRow(*language ? language : "locale")
            << QByteArray(language) << english << QStringLiteral("Error details")
            << QStringLiteral("The size differs") << QStringLiteral("Leave Com&pare Mode");
    }
    for (const char* language : {"orig", "ko", "ja_JP"}) {
        QTest::newRow(language)
            << QByteArray(language) << original << QStringLiteral("エラー情報")
            << QStringLiteral("ファイルサイズが違います") << QStringLiteral("比較モードを解除(&P)");
    }
}

void ListModeTest::textsFollowTheLanguage() {
    QFETCH(QByteArray, language);
    QFETCH(QStringList, menus);
    QFETCH(QString, paneTitle);
    QFETCH(QString, differs);
    QFETCH(QString, leaveCompare);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/list-XXXXXX"));
    MakeComparedTree(scratch);
    if (QTest::currentTestFailed()) return;
    const QByteArray listBefore = ReadFile(hashList);
    WriteFile(settingsFile,
              "[Option]\r\nCalcCRC16=0\r\nCalcMD5=1\r\nSubfolder=1\r\n"
              "CalcHashAutoStart=1\r\nListMode=1\r\nLanguage=" +
                  language + "\r\n");
    {
        Session session;
        CListModeFrame* frame = session.Frame();
        QVERIFY(frame != nullptr);
        QStringList titles;
        for (QAction* action : frame->menuBar()->actions()) {
            if (action->menu() != nullptr) titles << action->text();
        }
        QCOMPARE(titles, menus);

        session.Fake().dialogHandlers.push_back(CompareAnswer(hashList, tree));
        frame->OnCommand(kCmdCompare);
        QVERIFY(session.WaitIdle());
        QVERIFY(frame->ErrorPane() != nullptr);
        QCOMPARE(frame->ErrorPane()->windowTitle(), paneTitle);
        const QAbstractItemModel* model = frame->ErrorPane()->List()->model();
        QStringList cells;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->index(row, column).data().toString();
            }
        }
        QVERIFY2(cells.contains(differs), qPrintable(cells.join(QLatin1Char('|'))));
        if (language == "en") {
            QCOMPARE(frame->ContextAction(kCmdRunSelected)->text(), QStringLiteral("Run S&elected"));
            // One file is "1 file".
            session.Fake().dialogHandlers.push_back(CompareAnswer(hashList, tree + QStringLiteral("a.txt")));
            frame->OnCommand(kCmdCompare);  // leaves compare mode
            frame->OnCommand(kCmdCompare);
            QVERIFY(session.WaitIdle());
            QCOMPARE(frame->StatusBar()->PaneText(0), QStringLiteral(" 1 file   "));
        }
        frame->UpdateMenus();
        QCOMPARE(frame->Action(kCmdCompare)->text(), leaveCompare);
        frame->OnCommand(kCmdCompare);
    }
    // Once the window is gone the original texts are back for whatever runs next.
    QCOMPARE(QCoreApplication::translate("velquist", "エラー発生"), QStringLiteral("エラー発生"));
    QCOMPARE(ReadFile(hashList), listBefore);
}

QTEST_MAIN(ListModeTest)
#include "list_mode_test.moc"
