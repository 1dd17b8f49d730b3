// Whether the windows' results are whole, and say so when they are not: a compared list checked
// where its files are, files registered once, and what could not be read named to the user.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "engine/hash_engine.h"
#include "settings/app_settings.h"
#include "ui/basic/basic_mode_dlg.h"
#include "ui/common/commands.h"
#include "ui/controller/main_ctrl_wnd.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/dialogs/input_dlg.h"
#include "ui/dialogs/output_dlg.h"
#include "ui/list/error_pane.h"
#include "ui/list/list_mode_frame.h"
#include "ui/list/progress_status_bar.h"
#include "ui/support/app_session.h"
#include "ui/support/ordinary_user.h"
#include "ui/support/test_files.h"

using namespace velquist;

// A permission case runs again as an ordinary user when this is root; its verdict is the
// child's.
#define RUN_AS_ORDINARY_USER()                              \
    do {                                                    \
        const int childStatus = RunCaseAsOrdinaryUser();    \
        if (childStatus >= 0) {                             \
            QCOMPARE(childStatus, 0);                       \
            return;                                         \
        }                                                   \
    } while (false)

namespace {

constexpr int kLongWait = 120000;  // a busy two-core machine running sanitizers

// The program without a window, from a copy of its own so that its settings stay apart.
void RunProgram(const QString& folder, const QStringList& arguments) {
    const QString program = folder + QStringLiteral("/velquist");
    if (!QFile::exists(program)) QFile::copy(QStringLiteral(VELQUIST_EXECUTABLE), program);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(kLongWait));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());
}

// A tree of four files, two of them in a subfolder.
QString MakeTree(const QTemporaryDir& scratch) {
    const QString tree = scratch.filePath(QStringLiteral("tree")) + QLatin1Char('/');
    WriteFile(tree + QStringLiteral("a.txt"), "abc");
    WriteFile(tree + QStringLiteral("d.txt"), "four");
    WriteFile(tree + QStringLiteral("b/mb0.bin"), QByteArray(5000, 'x'));
    WriteFile(tree + QStringLiteral("b/c.txt"), "sea");
    return tree;
}

std::function<int(QDialog&)> InputAnswer(const QString& path, bool subfolders) {
    return [path, subfolders](QDialog& dialog) {
        auto& input = static_cast<CInputDlg&>(dialog);
        input.PathBox()->setEditText(path);
        input.SubfolderBox()->setChecked(subfolders);
        input.accept();
        return input.result();
    };
}

std::function<int(QDialog&)> OutputAnswer(const QString& path, int format) {
    return [path, format](QDialog& dialog) {
        auto& output = static_cast<COutputDlg&>(dialog);
        output.PathBox()->setEditText(path);
        for (int i = 0; i < kFormatCount; ++i) output.FormatBox(i)->setChecked(i == format);
        output.accept();
        return output.result();
    };
}

// The tree with a folder and a file that its owner cannot read (mode 000).
QString MakeTreeWithUnreadable(const QTemporaryDir& scratch) {
    const QString tree = MakeTree(scratch);
    WriteFile(tree + QStringLiteral("locked/inside.txt"), "hidden");
    WriteFile(tree + QStringLiteral("secret.txt"), "secret");
    for (const char* name : {"locked", "secret.txt"}) {
        QFile::setPermissions(tree + QLatin1String(name), QFileDevice::Permissions());
    }
    return tree;
}

}  // namespace

class CompletenessTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void compareLooksWhereTheListNamesFiles_data();
    void compareLooksWhereTheListNamesFiles();
    void registeringAgainAddsOnlyNewFiles_data();
    void registeringAgainAddsOnlyNewFiles();
    void basicWindowNamesWhatItCouldNotRead_data();
    void basicWindowNamesWhatItCouldNotRead();
    void listWindowNamesWhatItCouldNotRead();

private:
    QString SettingsFile() const { return QString::fromStdString(SettingsFilePath()); }
};

void CompletenessTest::init() {
    WriteFile(SettingsFile(), "[Option]\r\nCalcCRC16=0\r\nCalcMD5=1\r\nSubfolder=0\r\n"
                              "CalcHashAutoStart=1\r\nListMode=1\r\n");
}

void CompletenessTest::cleanupTestCase() {
    QFile::remove(SettingsFile());
}

void CompletenessTest::compareLooksWhereTheListNamesFiles_data() {
    QTest::addColumn<QString>("format");  // the switch the list was written with
    QTest::addColumn<bool>("folderGiven");
    QTest::addColumn<bool>("byName");  // another tool's layout, whose files are opened by name
    QTest::newRow("GNU list, folder given") << QStringLiteral("/TGNU") << true << true;
    QTest::newRow("GNU list, folder box empty") << QStringLiteral("/TGNU") << false << true;
    QTest::newRow("format 1 list, folder given") << QStringLiteral("/TLST") << true << false;
    QTest::newRow("format 2 list, folder box empty") << QStringLiteral("/TALST") << false << false;
}

void CompletenessTest::compareLooksWhereTheListNamesFiles() {
    QFETCH(QString, format);
    QFETCH(bool, folderGiven);
    QFETCH(bool, byName);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/complete-XXXXXX"));
    const QString tree = MakeTree(scratch);
    // Named after the tree and beside it, where a check without a folder looks.
    RunProgram(scratch.path(), {QStringLiteral("--bgrun"), QStringLiteral("/SHA256"), format,
                                QStringLiteral("/SUBFOLDER"),
                                QStringLiteral("/OUT:") + scratch.filePath(QStringLiteral("tree.txt")),
                                tree});
    const QStringList written = QDir(scratch.path()).entryList({QStringLiteral("tree.*")});
    QCOMPARE(written.size(), 1);
    const QString hashList = scratch.filePath(written.front());

    AppSession session;
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    bool boxEnabled = false;
    QString boxTip;
    session.fake.dialogHandlers.push_back([&](QDialog& dialog) {
        auto& compare = static_cast<CCompareDlg&>(dialog);
        compare.SetHashFile(hashList);
        compare.SetTargets(folderGiven ? tree : QString());
        boxEnabled = compare.SubfolderBox()->isEnabled();
        boxTip = compare.SubfolderBox()->toolTip();
        compare.accept();
        return compare.result();
    });
    frame->OnCommand(kCmdCompare);
    QVERIFY(session.WaitIdle());

    QCOMPARE(boxEnabled, !byName);
    QCOMPARE(boxTip.isEmpty(), !byName);
    QCOMPARE(frame->StatusBar()->PaneText(3), QStringLiteral(" ○:4  △:0  ×:0  －:0"));
    // Searched for this check only: the choice the basic window shares is as the user left it.
    QCOMPARE(session.Settings().Subfolder, 0);
    QVERIFY2(frame->ErrorPane()->SearchedIn().contains(tree), qPrintable(frame->ErrorPane()->SearchedIn()));
    QVERIFY(session.fake.boxes.empty());
}

void CompletenessTest::registeringAgainAddsOnlyNewFiles_data() {
    QTest::addColumn<bool>("firstWithSubfolders");
    QTest::addColumn<int>("skipped");
    QTest::newRow("top files, then the whole tree") << false << 2;
    QTest::newRow("the whole tree twice") << true << 4;
}

void CompletenessTest::registeringAgainAddsOnlyNewFiles() {
    QFETCH(bool, firstWithSubfolders);
    QFETCH(int, skipped);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/complete-XXXXXX"));
    const QString tree = MakeTree(scratch);
    // The status bar's units are compared in the original texts.
    WriteFile(SettingsFile(), "[Option]\r\nCalcCRC16=0\r\nCalcMD5=1\r\nCalcHashAutoStart=0\r\n"
                              "ListMode=1\r\nLanguage=orig\r\n");
    AppSession session;
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    session.fake.dialogHandlers.push_back(InputAnswer(tree, firstWithSubfolders));
    session.fake.dialogHandlers.push_back(InputAnswer(tree, true));
    frame->OnCommand(kCmdChooseInputFiles);
    QVERIFY(session.WaitIdle());
    QVERIFY(frame->StatusBar()->PaneText(3).isEmpty());
    frame->OnCommand(kCmdChooseInputFiles);
    QVERIFY(session.WaitIdle());

    QCOMPARE(session.List().Count(), 4);
    QCOMPARE(frame->StatusBar()->PaneText(0), QStringLiteral(" 4 파일   "));
    QCOMPARE(frame->StatusBar()->PaneText(1), QStringLiteral(" 5,010 바이트"));
    QVERIFY2(frame->StatusBar()->PaneText(3).contains(QString::number(skipped)),
             qPrintable(frame->StatusBar()->PaneText(3)));
}

void CompletenessTest::basicWindowNamesWhatItCouldNotRead_data() {
    QTest::addColumn<bool>("keepGoing");
    QTest::newRow("stops at an unreadable file") << false;
    QTest::newRow("keeps going") << true;
}

void CompletenessTest::basicWindowNamesWhatItCouldNotRead() {
    RUN_AS_ORDINARY_USER();
    QFETCH(bool, keepGoing);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/complete-XXXXXX"));
    const QString tree = MakeTreeWithUnreadable(scratch);
    WriteFile(SettingsFile(), "[Option]\r\nCalcCRC16=0\r\nCalcMD5=1\r\nSubfolder=1\r\n");

    AppSession session({QStringLiteral("/BM")});
    auto* window = qobject_cast<CBasicModeDlg*>(session.controller->ModeWindow());
    QVERIFY(window != nullptr);
    if (keepGoing) window->OnCommand(kCmdKeepGoing);
    QCOMPARE(session.Settings().KeepGoing, keepGoing ? 1 : 0);
    window->InputBox()->setEditText(tree);
    window->OutputBox()->setEditText(scratch.filePath(QStringLiteral("out/tree.txt")));
    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!session.fake.boxes.empty(), kLongWait);

    const ShownBox& box = session.fake.boxes.front();
    QCOMPARE(box.icon, BoxIcon::Warning);
    QVERIFY2(box.text.contains(QStringLiteral("secret.txt")), qPrintable(box.text));
    // A job that stops at the file may stop listing before it meets the folder.
    if (keepGoing) QVERIFY2(box.text.contains(tree + QStringLiteral("locked")), qPrintable(box.text));
    QCOMPARE(box.text.contains(QStringLiteral("処理が正常に完了しました")), false);
    // A job that keeps going writes every file it could read.
    QCOMPARE(QDir(scratch.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(),
             keepGoing ? 1 : 0);
}

void CompletenessTest::listWindowNamesWhatItCouldNotRead() {
    RUN_AS_ORDINARY_USER();
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/complete-XXXXXX"));
    const QString tree = MakeTreeWithUnreadable(scratch);
    AppSession session;
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    session.fake.dialogHandlers.push_back(InputAnswer(tree, true));
    frame->OnCommand(kCmdChooseInputFiles);
    QVERIFY(session.WaitIdle());
    QVERIFY2(frame->StatusBar()->PaneText(3).contains(tree + QStringLiteral("locked")),
             qPrintable(frame->StatusBar()->PaneText(3)));
    QCOMPARE(session.List().Count(), 5);

    const QString out = scratch.filePath(QStringLiteral("out"));
    session.fake.dialogHandlers.push_back(OutputAnswer(out + QStringLiteral("/list.txt"), 2));
    frame->OnCommand(kCmdChooseOutputFile);
    QCOMPARE(session.fake.boxes.size(), size_t(1));
    const QStringList written = QDir(out).entryList(QDir::Files);
    QCOMPARE(written.size(), 1);
    const ShownBox& box = session.fake.boxes.front();
    QCOMPARE(box.icon, BoxIcon::Warning);
    QVERIFY2(box.text.contains(tree + QStringLiteral("secret.txt")), qPrintable(box.text));
    QVERIFY2(box.text.contains(out + QLatin1Char('/') + written.front()), qPrintable(box.text));
    const QByteArray list = ReadFile(out + QLatin1Char('/') + written.front());
    QVERIFY(list.contains("a.txt"));
    QVERIFY(!list.contains("secret.txt"));

    // The dialog opens again with what was typed.
    QString offered;
    session.fake.dialogHandlers.push_back([&](QDialog& dialog) {
        offered = static_cast<COutputDlg&>(dialog).PathBox()->currentText();
        return int(QDialog::Rejected);
    });
    frame->OnCommand(kCmdChooseOutputFile);
    QCOMPARE(offered, out + QStringLiteral("/list.txt"));
}

QTEST_MAIN(CompletenessTest)
#include "completeness_test.moc"
