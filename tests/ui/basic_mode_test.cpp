// The basic-mode window and its controller, driven through their real widgets, with every modal
// question answered by the stand-ins and batch jobs running on real files.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include <QUrl>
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
#include "ui/dialogs/convert_dlg.h"
#include "ui/list/list_mode_frame.h"
#include "ui/support/drop_events.h"
#include "ui/support/fake_ui_services.h"
#include "ui/support/test_files.h"

using namespace velquist;

namespace {

constexpr int kLongWait = 120000;                   // a busy two-core machine running sanitizers
constexpr qint64 kLargeFileSize = qint64(2) << 30;  // seconds of MD5 on any machine

const QString kDoneText = QStringLiteral("処理が正常に完了しました");
const QString kDoneCaption = QStringLiteral("通知");
const QString kErrorCaption = QStringLiteral("エラー発生");

// Algorithm box indexes.
constexpr int kCrc16 = 0;
constexpr int kCrc32 = 1;
constexpr int kMd5 = 2;
constexpr int kSha1 = 3;
constexpr int kSha256 = 4;
constexpr int kRipemd160 = 8;
// Format box indexes: WinCRC, .lft, .lst, .alst.
constexpr int kWinCrc = 0;
constexpr int kLft = 1;
constexpr int kLst = 2;
constexpr int kAlst = 3;
constexpr int kGnu = 4;
constexpr int kBsd = 5;
constexpr int kSfv = 6;

// Bytes that differ along the file, so a misplaced chunk changes every digest.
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

QStringList BoxItems(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

QStringList FromStd(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) list << QString::fromStdString(text);
    return list;
}

// Lets posted messages, mode switches and deferred deletions run their course.
void Settle() {
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The stand-ins, plus a look at the window at the moment a message box comes up: a real box is
// modal, so what the window shows then is what the user reads beside it.
class ObservedUi final : public UiServices {
public:
    ObservedUi() { SetUiServices(this); }
    ~ObservedUi() override { SetUiServices(nullptr); }

    BoxAnswer MessageBox(QWidget* parent, const QString& text, const QString& caption, BoxIcon icon,
                         BoxButtons buttons) override {
        if (onBox) onBox();
        return fake.MessageBox(parent, text, caption, icon, buttons);
    }
    void Beep() override { fake.Beep(); }
    QStringList OpenFileNames(QWidget* parent, const QString& title, const QString& start,
                              const QString& filter) override {
        return fake.OpenFileNames(parent, title, start, filter);
    }
    QString OpenFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override {
        return fake.OpenFileName(parent, title, start, filter);
    }
    QString SaveFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override {
        return fake.SaveFileName(parent, title, start, filter);
    }
    QString ExistingFolder(QWidget* parent, const QString& title, const QString& start) override {
        return fake.ExistingFolder(parent, title, start);
    }
    int ExecDialog(QDialog& dialog) override { return fake.ExecDialog(dialog); }
    bool OpenUrl(const QUrl& url) override { return fake.OpenUrl(url); }
    std::unique_ptr<TrayIcon> CreateTrayIcon(QWidget* owner) override {
        return fake.CreateTrayIcon(owner);
    }
    bool CanStayOnTop() override { return fake.CanStayOnTop(); }

    FakeUiServices fake;  // installs itself first; this object takes its place
    std::function<void()> onBox;
};

// One run of the program with windows: the controller made from a command line, started, and
// unless asked otherwise given the time its window needs to take the command line over, as it
// has before a user can act.
struct Session {
    explicit Session(const QStringList& arguments = {}, bool settle = true) {
        // A first run opens list mode; these sessions are about the basic window.
        std::vector<std::string> texts{"velquist", "/BM"};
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
    ~Session() {
        // A failed test may leave a job behind; the controller must not be destroyed under it.
        if (CBasicModeDlg* window = Window();
            window != nullptr && window->State() != CBasicModeDlg::Idle) {
            window->OnCommand(kCmdCancel);
        }
        controller.reset();
        Settle();
    }

    CBasicModeDlg* Window() const {
        return controller ? qobject_cast<CBasicModeDlg*>(controller->ModeWindow()) : nullptr;
    }
    AppSettings& Settings() const { return controller->Settings(); }
    FakeUiServices& Fake() { return ui.fake; }

    ObservedUi ui;
    std::unique_ptr<CMainCtrlWnd> controller;
};

// Clicks a check box on its indicator: the box spans its grid cell, and a click on the empty
// part of the cell beyond the label misses it.
void Click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
}

// Sets the algorithm and format boxes by clicking those that differ.
void Choose(CBasicModeDlg* window, const QList<int>& algorithms, const QList<int>& formats) {
    for (int i = 0; i < kAlgorithmCount; ++i) {
        if (window->AlgorithmBox(i)->isChecked() != algorithms.contains(i)) {
            Click(window->AlgorithmBox(i));
        }
    }
    for (int i = 0; i < kFormatCount; ++i) {
        if (window->FormatBox(i)->isChecked() != formats.contains(i)) {
            Click(window->FormatBox(i));
        }
    }
}

QList<bool> BoxStates(CBasicModeDlg* window) {
    QList<bool> states;
    for (int i = 0; i < kAlgorithmCount; ++i) states << window->AlgorithmBox(i)->isChecked();
    for (int i = 0; i < kFormatCount; ++i) states << window->FormatBox(i)->isChecked();
    return states;
}


// A point of the window's margin, where no control lies.
QPoint Background(QWidget* window) {
    return QPoint(1, window->height() / 2);
}

QMimeData* UrlsOf(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

QMenu* MenuHolding(CBasicModeDlg* window, int id) {
    for (QMenu* menu : window->Menus()->findChildren<QMenu*>()) {
        if (menu->actions().contains(window->Action(id))) return menu;
    }
    return nullptr;
}

}  // namespace

class BasicModeTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void batchJobWritesWhatTheProgramWritesWithoutWindow_data();
    void batchJobWritesWhatTheProgramWritesWithoutWindow();
    void cancelWhilePausedLeavesNothingBehind();
    void jobWithoutFilesEndsInErrorBox_data();
    void jobWithoutFilesEndsInErrorBox();
    void completionNamesFilesTheListsCannotCarry();
    void conversionReportsItsOutcome_data();
    void conversionReportsItsOutcome();
    void exclusiveChoiceToggles_data();
    void exclusiveChoiceToggles();
    void runRefusedWithoutWhatItNeeds_data();
    void runRefusedWithoutWhatItNeeds();
    void refusalsWhileJobRuns_data();
    void refusalsWhileJobRuns();
    void closingDuringAJobAsksToCancelIt_data();
    void closingDuringAJobAsksToCancelIt();
    void dropsFillBoxesByWhereTheyLand_data();
    void dropsFillBoxesByWhereTheyLand();
    void droppedHashListOffered_data();
    void droppedHashListOffered();
    void commandLineHashListOffered_data();
    void commandLineHashListOffered();
    void compareHandsOverToListMode();
    void settingsSavedOnceAtExit_data();
    void settingsSavedOnceAtExit();
    void commandLineModeAndRun();
    void unusableSettingsFileNamedOnceAndKept();
    void notificationArea();
    void withoutNotificationAreaMinimises();
    void oneVersionEverywhere();
    void readmeShownWithoutAViewer();
    void menuStatesFollowTheJob_data();
    void menuStatesFollowTheJob();

private:
    // A job on the large file, paused at once so that it stays unfinished as long as needed.
    void StartPausedJob(CBasicModeDlg* window, const QString& outputFolder);

    std::unique_ptr<QTemporaryDir> shared;
    QString largeFile;
    QString settingsFile;
};

void BasicModeTest::initTestCase() {
    shared = std::make_unique<QTemporaryDir>(TestRoot() + QStringLiteral("/basic-shared-XXXXXX"));
    QVERIFY(shared->isValid());
    // Sparse: it costs no disk space, and hashing it takes seconds.
    largeFile = shared->filePath(QStringLiteral("large.bin"));
    QFile file(largeFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(kLargeFileSize));
    settingsFile = QString::fromStdString(SettingsFilePath());
    QVERIFY(!settingsFile.isEmpty());
}

void BasicModeTest::init() {
    // Each test starts from the settings a first run has, in the original texts it compares.
    WriteFile(settingsFile, "[Option]\r\nLanguage=orig\r\n");
}

void BasicModeTest::cleanupTestCase() {
    QFile::remove(settingsFile);
    shared.reset();
}

void BasicModeTest::StartPausedJob(CBasicModeDlg* window, const QString& outputFolder) {
    window->InputBox()->setEditText(largeFile);
    window->OutputBox()->setEditText(outputFolder + QStringLiteral("/large.txt"));
    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    QCOMPARE(window->State(), CBasicModeDlg::Running);
    QTest::mouseClick(window->Button(kCmdPauseButton), Qt::LeftButton);
    QCOMPARE(window->State(), CBasicModeDlg::Paused);
}

void BasicModeTest::batchJobWritesWhatTheProgramWritesWithoutWindow_data() {
    QTest::addColumn<QList<int>>("algorithms");
    QTest::addColumn<QList<int>>("formats");
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<int>("lists");
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("bytes");

    QTest::newRow("MD5 and SHA-256 as WinCRC, format 1 and 2, with subfolders")
        << QList<int>{kMd5, kSha256} << QList<int>{kWinCrc, kLst, kAlst} << true
        << QStringList{"/MD5", "/SHA256", "/TCRC", "/TLST", "/TALST", "/SUBFOLDER"} << 5
        << QStringLiteral("3") << QStringLiteral("1,304,570");
    QTest::newRow("CRC-32 and RIPEMD-160 as .lft and format 2, top folder only")
        << QList<int>{kCrc32, kRipemd160} << QList<int>{kLft, kAlst} << false
        << QStringList{"/CRC32", "/RIPEMD160", "/TLFT", "/TALST", "/NOSUBFOLDER"} << 3
        << QStringLiteral("2") << QStringLiteral("70,003");
    QTest::newRow("CRC-32 and SHA-256 as the GNU, BSD and SFV files of other tools")
        << QList<int>{kCrc32, kSha256} << QList<int>{kGnu, kBsd, kSfv} << true
        << QStringList{"/CRC32", "/SHA256", "/TGNU", "/TBSD", "/TSFV", "/SUBFOLDER"} << 4
        << QStringLiteral("3") << QStringLiteral("1,304,570");
}

void BasicModeTest::batchJobWritesWhatTheProgramWritesWithoutWindow() {
    QFETCH(QList<int>, algorithms);
    QFETCH(QList<int>, formats);
    QFETCH(bool, subfolders);
    QFETCH(QStringList, switches);
    QFETCH(int, lists);
    QFETCH(QString, files);
    QFETCH(QString, bytes);

    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString input = scratch.filePath(QStringLiteral("in")) + QLatin1Char('/');
    WriteFile(input + QStringLiteral("a.txt"), "abc");
    WriteFile(input + QStringLiteral("b.bin"), Pattern(70000));
    WriteFile(input + QStringLiteral("sub/c.dat"), Pattern(1234567));
    const QString out = scratch.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));

    // The program without a window, from a copy of its own so that its settings stay here.
    const QString program = scratch.filePath(QStringLiteral("velquist"));
    QVERIFY(QFile::copy(QStringLiteral(VELQUIST_EXECUTABLE), program));
    QProcess batch;
    batch.setProcessChannelMode(QProcess::MergedChannels);
    batch.start(program, QStringList{QStringLiteral("--bgrun"),
                                     QStringLiteral("/OUT:") + out + QStringLiteral("/cli.txt")}
                             << switches << input);
    QVERIFY(batch.waitForFinished(kLongWait));
    QVERIFY2(batch.exitCode() == 0, batch.readAll().constData());

    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    Choose(window, algorithms, formats);
    if (window->SubfolderBox()->isChecked() != subfolders) {
        Click(window->SubfolderBox());
    }
    window->InputBox()->setEditText(input);
    window->OutputBox()->setEditText(out + QStringLiteral("/gui.txt"));
    QStringList atBox;
    int progressAtBox = -1;
    session.ui.onBox = [&] {
        atBox = {window->DoneFiles()->text(), window->FoundFiles()->text(),
                 window->DoneBytes()->text(), window->FoundBytes()->text()};
        progressAtBox = window->ProgressBar()->value();
    };

    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    QVERIFY(window->State() != CBasicModeDlg::Idle);
    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);

    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QCOMPARE(session.Fake().boxes[0].text, kDoneText);
    QCOMPARE(session.Fake().boxes[0].caption, kDoneCaption);
    QCOMPARE(atBox, (QStringList{files, files + QStringLiteral(" 파일   "), bytes,
                                 bytes + QStringLiteral(" 바이트")}));
    QCOMPARE(progressAtBox, 65536);
    QCOMPARE(window->State(), CBasicModeDlg::Idle);
    // The box closed: the figures stay until the next job starts.
    QCOMPARE((QStringList{window->DoneFiles()->text(), window->FoundFiles()->text(),
                          window->DoneBytes()->text(), window->FoundBytes()->text()}),
             atBox);
    QCOMPARE(window->ProgressBar()->value(), 65536);

    QStringList cliLists = QDir(out).entryList({QStringLiteral("cli.*")}, QDir::Files);
    QStringList guiLists = QDir(out).entryList({QStringLiteral("gui.*")}, QDir::Files);
    QCOMPARE(cliLists.size(), lists);
    QCOMPARE(guiLists.size(), lists);
    for (const QString& name : cliLists) {
        const QString twin = QStringLiteral("gui") + name.mid(3);
        QVERIFY2(guiLists.contains(twin), qPrintable(twin));
        QCOMPARE(ReadFile(out + QLatin1Char('/') + twin), ReadFile(out + QLatin1Char('/') + name));
    }

    // The boxes keep what was typed, and their drop-downs offer that, not the lists written.
    QCOMPARE(window->InputBox()->itemText(0), input);
    QCOMPARE(window->InputBox()->currentText(), input);
    QCOMPARE(BoxItems(window->OutputBox()), QStringList{out + QStringLiteral("/gui.txt")});
    QCOMPARE(window->OutputBox()->currentText(), out + QStringLiteral("/gui.txt"));
}

void BasicModeTest::cancelWhilePausedLeavesNothingBehind() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);

    window->InputBox()->setEditText(largeFile);
    window->OutputBox()->setEditText(scratch.path() + QStringLiteral("/large.txt"));
    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->DoneBytes()->text() != QStringLiteral("0"), kLongWait);
    // A file counts as done when it is, not when it was begun.
    QCOMPARE(window->DoneFiles()->text(), QStringLiteral("0"));
    QTest::mouseClick(window->Button(kCmdPauseButton), Qt::LeftButton);
    QCOMPARE(window->State(), CBasicModeDlg::Paused);
    QCOMPARE(window->Button(kCmdPauseButton)->text(), QStringLiteral("継続"));
    QVERIFY(!window->TimerActive());
    QTest::mouseClick(window->Button(kCmdCancel), Qt::LeftButton);

    QCOMPARE(window->State(), CBasicModeDlg::Idle);
    QCOMPARE(window->Phase(), CBasicModeDlg::NoPhase);
    QVERIFY(!window->TimerActive());
    QCOMPARE(window->DoneFiles()->text(), QStringLiteral("0"));
    QCOMPARE(window->FoundFiles()->text(), QStringLiteral("0 파일   "));
    QCOMPARE(window->DoneBytes()->text(), QStringLiteral("0"));
    QCOMPARE(window->FoundBytes()->text(), QStringLiteral("0 바이트"));
    QCOMPARE(window->ProgressBar()->value(), 0);
    QCOMPARE(window->Button(kCmdPauseButton)->text(), QStringLiteral("일시정지"));
    QVERIFY(window->Button(kCmdOk)->isEnabled());
    QVERIFY(!window->Button(kCmdCancel)->isEnabled());
    QVERIFY(!window->Button(kCmdPauseButton)->isEnabled());
    Settle();
    QVERIFY(session.Fake().boxes.empty());
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), QStringList());

    // The next job runs as if nothing had happened.
    const QString small = scratch.filePath(QStringLiteral("small.bin"));
    WriteFile(small, "123456789");
    window->InputBox()->setEditText(small);
    window->OutputBox()->setEditText(scratch.filePath(QStringLiteral("small.txt")));
    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);
    QCOMPARE(session.Fake().boxes[0].text, kDoneText);
    QCOMPARE(QDir(scratch.path()).entryList({QStringLiteral("*.crc")}, QDir::Files),
             QStringList{QStringLiteral("small.crc")});
    QVERIFY(ReadFile(scratch.filePath(QStringLiteral("small.crc"))).contains("6F91"));
}

void BasicModeTest::jobWithoutFilesEndsInErrorBox_data() {
    QTest::addColumn<QString>("input");  // "@" is the scratch folder
    QTest::newRow("pattern matching nothing") << QStringLiteral("@/none-*.zzz");
    QTest::newRow("empty folder") << QStringLiteral("@/empty/");
}

void BasicModeTest::jobWithoutFilesEndsInErrorBox() {
    QFETCH(QString, input);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("empty"))));
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    window->InputBox()->setEditText(input.replace(QLatin1Char('@'), scratch.path()));
    window->OutputBox()->setEditText(scratch.filePath(QStringLiteral("out.txt")));

    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);

    const ShownBox& box = session.Fake().boxes[0];
    QCOMPARE(box.caption, kErrorCaption);
    QVERIFY2(box.text.startsWith(QStringLiteral("ハッシュを取得すべきファイル数が0個でした")),
             qPrintable(box.text));
    // Where none were found, and why in words before the number.
    QVERIFY2(box.text.contains(QLatin1Char('\n') + input + QLatin1Char('\n')), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(qt_error_string(ENOENT) + QStringLiteral("\n(エラー番号 2)")),
             qPrintable(box.text));
    QCOMPARE(window->State(), CBasicModeDlg::Idle);
    QVERIFY(!QFile::exists(scratch.filePath(QStringLiteral("out.crc"))));
}

// A name the lists would read back as another name is told in the completion box, since a
// check of those lists will not find the file.
void BasicModeTest::completionNamesFilesTheListsCannotCarry() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString input = scratch.filePath(QStringLiteral("in")) + QLatin1Char('/');
    WriteFile(input + QStringLiteral("plain.txt"), "a");
    WriteFile(input + QStringLiteral("back\\slash.txt"), "b");
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    Choose(window, {kMd5}, {kWinCrc});
    window->InputBox()->setEditText(input);
    window->OutputBox()->setEditText(scratch.filePath(QStringLiteral("out.txt")));

    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);

    const ShownBox& box = session.Fake().boxes[0];
    QCOMPARE(box.caption, kDoneCaption);
    QVERIFY2(box.text.startsWith(kDoneText + QStringLiteral("\n\n")), qPrintable(box.text));
    // Quoted, so that blanks at either end of a name show.
    QVERIFY2(box.text.endsWith(QStringLiteral(":\n\"back\\slash.txt\" (it holds a '\\')")),
             qPrintable(box.text));
}

void BasicModeTest::conversionReportsItsOutcome_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("textStart");
    QTest::newRow("into a list without sizes")
        << kBsd << QStringLiteral("正常完了") << QStringLiteral("正しく変換できました");
    // Sizes the list does not have would all read as 0 and check as changed files.
    QTest::newRow("into a layout with sizes")
        << kWinCrc << kErrorCaption << QStringLiteral("変換できませんでした\n\n");
}

void BasicModeTest::conversionReportsItsOutcome() {
    QFETCH(int, format);
    QFETCH(QString, caption);
    QFETCH(QString, textStart);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString source = scratch.filePath(QStringLiteral("list.md5sums"));
    WriteFile(source, "d41d8cd98f00b204e9800998ecf8427e  empty.txt\n");
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        auto& convert = static_cast<CConvertDlg&>(dialog);
        convert.SourceBox()->setEditText(source);
        convert.DestinationBox()->setEditText(scratch.filePath(QStringLiteral("new.txt")));
        convert.FormatBox(format)->setChecked(true);
        convert.accept();
        return convert.result();
    });

    window->OnCommand(kCmdConvert);

    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    const ShownBox& box = session.Fake().boxes[0];
    QCOMPARE(box.caption, caption);
    QVERIFY2(box.text.startsWith(textStart), qPrintable(box.text));
    QCOMPARE(QFile::exists(scratch.filePath(QStringLiteral("new.sums"))), format == kBsd);
    QVERIFY(!QFile::exists(scratch.filePath(QStringLiteral("new.md5"))));
}

void BasicModeTest::exclusiveChoiceToggles_data() {
    QTest::addColumn<bool>("formats");    // the format boxes, else the algorithm boxes
    QTest::addColumn<bool>("exclusive");  // HashXor or OutTxtXor on
    QTest::newRow("algorithms, exclusive") << false << true;
    QTest::newRow("algorithms, each its own") << false << false;
    QTest::newRow("formats, exclusive") << true << true;
    QTest::newRow("formats, each its own") << true << false;
}

void BasicModeTest::exclusiveChoiceToggles() {
    QFETCH(bool, formats);
    QFETCH(bool, exclusive);
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    const int count = formats ? kFormatCount : kAlgorithmCount;
    auto box = [&](int i) { return formats ? window->FormatBox(i) : window->AlgorithmBox(i); };
    const int clicked = formats ? kLst : kMd5;
    const QList<int> before =
        formats ? QList<int>{kWinCrc, kAlst} : QList<int>{kCrc16, kSha1, kSha256};
    if (formats) {
        Choose(window, {kCrc32}, before);
    } else {
        Choose(window, before, {kWinCrc});
    }
    if (exclusive) window->OnCommand(formats ? kCmdOutTxtXor : kCmdHashXor);

    Click(box(clicked));
    for (int i = 0; i < count; ++i) {
        const bool expected = i == clicked || (!exclusive && before.contains(i));
        QVERIFY2(box(i)->isChecked() == expected, qPrintable(box(i)->text()));
    }
    // Clicked again: an exclusive choice keeps one box on, an independent one turns off.
    Click(box(clicked));
    QCOMPARE(box(clicked)->isChecked(), exclusive);
    QCOMPARE(session.Fake().beeps, 0);
}

void BasicModeTest::runRefusedWithoutWhatItNeeds_data() {
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("algorithm");
    QTest::addColumn<bool>("format");
    QTest::addColumn<QString>("why");  // what the box names
    QTest::newRow("empty input box") << false << true << true << true << QStringLiteral("入力欄");
    QTest::newRow("empty output box") << true << false << true << true << QStringLiteral("出力欄");
    QTest::newRow("no algorithm") << true << true << false << true << QStringLiteral("ハッシュの種類");
    QTest::newRow("no format") << true << true << true << false << QStringLiteral("出力形式");
}

void BasicModeTest::runRefusedWithoutWhatItNeeds() {
    QFETCH(bool, input);
    QFETCH(bool, output);
    QFETCH(bool, algorithm);
    QFETCH(bool, format);
    QFETCH(QString, why);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString file = scratch.filePath(QStringLiteral("data.bin"));
    WriteFile(file, "data");
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    Choose(window, algorithm ? QList<int>{kCrc32} : QList<int>{},
           format ? QList<int>{kWinCrc} : QList<int>{});
    window->InputBox()->setEditText(input ? file : QString());
    window->OutputBox()->setEditText(output ? scratch.filePath(QStringLiteral("data.txt"))
                                            : QString());

    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);

    // Not a bare beep: the box says what is missing.
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QVERIFY2(session.Fake().boxes[0].text.contains(why), qPrintable(session.Fake().boxes[0].text));
    QCOMPARE(window->State(), CBasicModeDlg::Idle);
    QVERIFY(window->Button(kCmdOk)->isEnabled());
    Settle();
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.bin")});
    QVERIFY(session.Settings().InComboBox.entries.empty());
}

enum Refused {
    kCloseWindow,
    kExitCommand,
    kSwitchCommand,
    kCompareCommand,
    kAlgorithmClick,
    kFormatClick,
    kDrop,
    kQuitKey,
};

void BasicModeTest::refusalsWhileJobRuns_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("beeps");
    // Quitting asks instead (answered No here); see closingDuringAJobAsksToCancelIt.
    QTest::newRow("closing the window") << int(kCloseWindow) << 0;
    QTest::newRow("exit command") << int(kExitCommand) << 0;
    QTest::newRow("switch to list mode") << int(kSwitchCommand) << 1;
    QTest::newRow("compare") << int(kCompareCommand) << 1;
    QTest::newRow("algorithm box") << int(kAlgorithmClick) << 1;
    QTest::newRow("format box") << int(kFormatClick) << 1;
    QTest::newRow("drop") << int(kDrop) << 0;
}

void BasicModeTest::refusalsWhileJobRuns() {
    QFETCH(int, action);
    QFETCH(int, beeps);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    StartPausedJob(window, scratch.path());
    if (QTest::currentTestFailed()) return;
    const QList<bool> boxes = BoxStates(window);
    const QString inputText = window->InputBox()->currentText();
    const bool quits = action == kCloseWindow || action == kExitCommand;
    session.Fake().boxAnswers.push_back(BoxAnswer::No);
    // A compare dialog that would be accepted if it ran at all.
    bool compareRan = false;
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        compareRan = true;
        auto& compare = static_cast<CCompareDlg&>(dialog);
        compare.SetHashFile(largeFile);
        compare.accept();
        return compare.result();
    });

    switch (action) {
        case kCloseWindow:
            QVERIFY(!window->close());
            break;
        case kExitCommand:
            window->OnCommand(kCmdExit);
            break;
        case kSwitchCommand:
            window->OnCommand(kCmdSwitchMode);
            break;
        case kCompareCommand:
            window->OnCommand(kCmdCompare);
            break;
        case kAlgorithmClick:
            Click(window->AlgorithmBox(kMd5));
            break;
        case kFormatClick:
            Click(window->FormatBox(kWinCrc));
            break;
        case kDrop: {
            std::unique_ptr<QMimeData> data(UrlsOf({scratch.path()}));
            QVERIFY(!DragAndDrop(window, Background(window), *data));
            break;
        }
    }
    Settle();

    QCOMPARE(session.Fake().beeps, beeps);
    QCOMPARE(session.Window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->State(), CBasicModeDlg::Paused);
    QCOMPARE(BoxStates(window), boxes);
    QCOMPARE(window->InputBox()->currentText(), inputText);
    QVERIFY(!compareRan);
    QVERIFY(!session.controller->compareRequest);
    QVERIFY(!session.controller->QuitRequested());
    QCOMPARE(session.Fake().boxes.size(), size_t(quits ? 1 : 0));
}

void BasicModeTest::closingDuringAJobAsksToCancelIt_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("title bar") << int(kCloseWindow);
    QTest::newRow("exit command") << int(kExitCommand);
    QTest::newRow("Ctrl+Q") << int(kQuitKey);
}

void BasicModeTest::closingDuringAJobAsksToCancelIt() {
    QFETCH(int, action);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    StartPausedJob(window, scratch.path());
    if (QTest::currentTestFailed()) return;
    session.Fake().boxAnswers.push_back(BoxAnswer::Yes);
    switch (action) {
        case kCloseWindow:
            window->close();
            break;
        case kExitCommand:
            window->OnCommand(kCmdExit);
            break;
        default:
            QCOMPARE(window->Action(kCmdExit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
            window->Action(kCmdExit)->trigger();
            break;
    }
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QCOMPARE(session.Fake().boxes[0].icon, BoxIcon::Question);
    QTRY_VERIFY_WITH_TIMEOUT(session.controller->QuitRequested(), kLongWait);
    // Cancelled, not finished: the job wrote no list.
    QVERIFY(QDir(scratch.path()).entryList(QDir::Files).isEmpty());
    QCOMPARE(session.Fake().beeps, 0);
}

void BasicModeTest::dropsFillBoxesByWhereTheyLand_data() {
    // "@" is the scratch folder; a name ending in '/' is made as a folder and dropped as the
    // file manager hands folders over, without the slash.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("two files on the output box")
        << QStringLiteral("output") << QStringList{"a.bin", "b.bin"} << QStringLiteral("old-in")
        << QStringLiteral("@/a.bin");
    QTest::newRow("two files on the input box")
        << QStringLiteral("input") << QStringList{"a.bin", "b.bin"}
        << QStringLiteral("\"@/a.bin\" \"@/b.bin\"") << QStringLiteral("old-out");
    QTest::newRow("folder on the background")
        << QStringLiteral("background") << QStringList{"dir/"} << QStringLiteral("@/dir/")
        << QStringLiteral("@/dir.txt");
    QTest::newRow("two files on the background")
        << QStringLiteral("background") << QStringList{"a.bin", "b.bin"}
        << QStringLiteral("\"@/a.bin\" \"@/b.bin\"") << QStringLiteral("@/a.txt");
}

void BasicModeTest::dropsFillBoxesByWhereTheyLand() {
    QFETCH(QString, where);
    QFETCH(QStringList, dropped);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    QStringList paths;
    for (const QString& name : dropped) {
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(scratch.filePath(name)));
            paths << scratch.filePath(name.chopped(1));
        } else {
            WriteFile(scratch.filePath(name), "x");
            paths << scratch.filePath(name);
        }
    }
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->InputBox()->setEditText(QStringLiteral("old-in"));
    window->OutputBox()->setEditText(QStringLiteral("old-out"));
    const QPoint at = where == QLatin1String("input")    ? CenterOf(window, window->InputBox())
                      : where == QLatin1String("output") ? CenterOf(window, window->OutputBox())
                                                         : Background(window);
    if (where == QLatin1String("background")) QCOMPARE(window->childAt(at), nullptr);

    std::unique_ptr<QMimeData> data(UrlsOf(paths));
    QVERIFY(DragAndDrop(window, at, *data));
    Settle();

    QCOMPARE(window->InputBox()->currentText(), input.replace(QLatin1Char('@'), scratch.path()));
    QCOMPARE(window->OutputBox()->currentText(), output.replace(QLatin1Char('@'), scratch.path()));
    QVERIFY(session.Fake().boxes.empty());
}

void BasicModeTest::droppedHashListOffered_data() {
    QTest::addColumn<bool>("ask");  // DisplayQuery1
    QTest::addColumn<bool>("yes");
    QTest::newRow("asked, taken as a hash list") << true << true;
    QTest::newRow("asked, taken as a file") << true << false;
    QTest::newRow("not asked") << false << true;
}

void BasicModeTest::droppedHashListOffered() {
    QFETCH(bool, ask);
    QFETCH(bool, yes);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString list = scratch.filePath(QStringLiteral("list.md5"));
    WriteFile(list, "");
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (!ask) window->OnCommand(kCmdQuery1);
    QCOMPARE(session.Settings().DisplayQuery1, ask ? 1 : 0);
    session.Fake().boxAnswers.push_back(yes ? BoxAnswer::Yes : BoxAnswer::No);
    QString preset;
    bool compareRan = false;
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        compareRan = true;
        preset = static_cast<CCompareDlg&>(dialog).HashFileBox()->currentText();
        return int(QDialog::Rejected);
    });

    std::unique_ptr<QMimeData> data(UrlsOf({list}));
    QVERIFY(DragAndDrop(window, Background(window), *data));
    // The question comes after the drop has returned to the file manager.
    QVERIFY(session.Fake().boxes.empty());
    Settle();

    QCOMPARE(session.Fake().boxes.size(), size_t(ask ? 1 : 0));
    if (ask) {
        QCOMPARE(session.Fake().boxes[0].text,
                 list + QStringLiteral("\nをハッシュリストとして読み込みますか？"));
        QCOMPARE(session.Fake().boxes[0].caption, QStringLiteral("Velquist"));
        QCOMPARE(session.Fake().boxes[0].buttons, BoxButtons::YesNo);
    }
    QCOMPARE(compareRan, yes);
    if (yes) {
        QCOMPARE(preset, list);
        QVERIFY(window->InputBox()->currentText().isEmpty());
    } else {
        QCOMPARE(window->InputBox()->currentText(), list);
        QCOMPARE(window->OutputBox()->currentText(), scratch.filePath(QStringLiteral("list.txt")));
    }
    Settle();
    QCOMPARE(session.Window(), window);  // a rejected compare dialog leaves the window as it was
}

void BasicModeTest::commandLineHashListOffered_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("taken as a hash list") << true;
    QTest::newRow("taken as a file") << false;
}

void BasicModeTest::commandLineHashListOffered() {
    QFETCH(bool, yes);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString list = scratch.filePath(QStringLiteral("list.sha1"));
    WriteFile(list, "");
    Session session({list}, false);
    // The question comes once the window's first events run, after these answers are queued.
    session.Fake().boxAnswers.push_back(yes ? BoxAnswer::Yes : BoxAnswer::No);
    // Taken as a hash list, the list window offers the compare dialog with it.
    QString offered;
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        offered = static_cast<CCompareDlg&>(dialog).HashFileBox()->currentText();
        return int(QDialog::Rejected);
    });
    CBasicModeDlg* first = session.Window();
    QVERIFY(first != nullptr);
    QCOMPARE(first->InputBox()->currentText(), list);

    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);
    QCOMPARE(session.Fake().boxes[0].text,
             list + QStringLiteral("\nをハッシュリストとして読み込みますか？"));
    QCOMPARE(session.Fake().boxes[0].caption, QStringLiteral("Velquist"));
    if (yes) {
        QTRY_VERIFY_WITH_TIMEOUT(
            qobject_cast<CListModeFrame*>(session.controller->ModeWindow()) != nullptr, kLongWait);
    }
    Settle();
    // Asked once: the window that takes the list over does not ask again.
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QCOMPARE(session.Window() == first, !yes);
    QCOMPARE(offered, yes ? list : QString());
    if (!yes) QCOMPARE(session.Window()->InputBox()->currentText(), list);
}

void BasicModeTest::compareHandsOverToListMode() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString list = scratch.filePath(QStringLiteral("all.alst"));
    WriteFile(list, "");
    const QString targets =
        QStringLiteral("\"%1\" \"%2\"")
            .arg(scratch.filePath(QStringLiteral("a")), scratch.filePath(QStringLiteral("b")));
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        auto& compare = static_cast<CCompareDlg&>(dialog);
        compare.SetHashFile(list);
        compare.SetTargets(targets);
        compare.accept();
        return compare.result();
    });

    window->OnCommand(kCmdCompare);

    QVERIFY(session.Fake().dialogHandlers.empty());
    CMainCtrlWnd& controller = *session.controller;
    QVERIFY(controller.compareRequest);
    QCOMPARE(QString::fromStdString(controller.compareHashListPath), list);
    QCOMPARE(FromStd(session.Settings().inputPaths),
             (QStringList{scratch.filePath(QStringLiteral("a")),
                          scratch.filePath(QStringLiteral("b"))}));
    // What the dialog added to the histories stays there for the next window.
    QCOMPARE(FromStd(session.Settings().OutComboBox.entries), QStringList{list});
    QCOMPARE(FromStd(session.Settings().InComboBox.entries), QStringList{targets});

    // The list window takes the comparison over (what it makes of it is its own test's).
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CListModeFrame*>(controller.ModeWindow()) != nullptr,
                             kLongWait);
    QVERIFY(!controller.QuitRequested());
    QTRY_VERIFY_WITH_TIMEOUT(!controller.compareRequest, kLongWait);
}

void BasicModeTest::settingsSavedOnceAtExit_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("job completed") << false;
    QTest::newRow("job cancelled") << true;
}

void BasicModeTest::settingsSavedOnceAtExit() {
    QFETCH(bool, cancelled);
    QFile::remove(settingsFile);  // a first run, so that an early save would show
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    const QString file = scratch.filePath(QStringLiteral("data.bin"));
    WriteFile(file, "data");
    QString input = file;
    QString typedOutput;
    QPoint corner;
    {
        Session session;
        CBasicModeDlg* window = session.Window();
        QVERIFY(window != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (cancelled) {
            StartPausedJob(window, scratch.path());
            if (QTest::currentTestFailed()) return;
            input = largeFile;
            typedOutput = scratch.path() + QStringLiteral("/large.txt");
            window->OnCommand(kCmdCancel);
        } else {
            window->InputBox()->setEditText(file);
            window->OutputBox()->setEditText(scratch.filePath(QStringLiteral("data.txt")));
            QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);
            typedOutput = scratch.filePath(QStringLiteral("data.txt"));
        }
        corner = window->pos();

        window->OnCommand(kCmdExit);
        QTRY_VERIFY_WITH_TIMEOUT(session.controller->QuitRequested(), kLongWait);
        QTRY_VERIFY_WITH_TIMEOUT(session.controller->ModeWindow() == nullptr, kLongWait);
        QVERIFY2(!QFile::exists(settingsFile), "saved before the program ends");
    }

    QVERIFY(QFile::exists(settingsFile));
    const QMap<QString, QString> ini = ReadIni(settingsFile);
    QCOMPARE(ini.value(QStringLiteral("InComboBox/String01")), input);
    QVERIFY(!ini.contains(QStringLiteral("InComboBox/String02")));
    QCOMPARE(ini.value(QStringLiteral("OutComboBox/String01")), typedOutput);
    QVERIFY(!ini.contains(QStringLiteral("OutComboBox/String02")));
    // "Top" holds the left edge and "Left" the top edge.
    QCOMPARE(ini.value(QStringLiteral("Window/Top")), QString::number(corner.x()));
    QCOMPARE(ini.value(QStringLiteral("Window/Left")), QString::number(corner.y()));
    QCOMPARE(ini.value(QStringLiteral("Option/ListMode")), QStringLiteral("0"));
}

// A settings file that is no text may hold the user's own sections: the window says once, in a
// box, that it was ignored and why, runs on the defaults, and leaves the file as it was at exit.
void BasicModeTest::unusableSettingsFileNamedOnceAndKept() {
    const QByteArray binary("[Option]\r\nListMode=1\r\n\0\0\xff binary", 29);
    WriteFile(settingsFile, binary);
    {
        Session session;
        QVERIFY(session.Window() != nullptr);
        QCOMPARE(session.Fake().boxes.size(), size_t(1));
        const ShownBox& box = session.Fake().boxes.front();
        QVERIFY2(box.text.contains(QStringLiteral("'") + settingsFile + QStringLiteral("'")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("NUL bytes")), qPrintable(box.text));
        QCOMPARE(box.icon, BoxIcon::Warning);
    }
    QCOMPARE(ReadFile(settingsFile), binary);
}

void BasicModeTest::commandLineModeAndRun() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    WriteFile(settingsFile,
              "[Window]\r\nTop=123\r\nLeft=45\r\n[Option]\r\nListMode=1\r\nLanguage=orig\r\n");
    {
        Session session({QStringLiteral("/BM")});
        QVERIFY(session.Window() != nullptr);
        QVERIFY(session.Window()->isVisible());
        // Where it was left; "Top" holds the left edge.
        QCOMPARE(session.Window()->pos(), QPoint(123, 45));
    }
    QCOMPARE(ReadIni(settingsFile).value(QStringLiteral("Option/ListMode")), QStringLiteral("0"));

    // /RUN with an input: the job starts without a click, its lists named after the input.
    const QString file = scratch.filePath(QStringLiteral("data.bin"));
    WriteFile(file, "abc");
    Session session(
        {QStringLiteral("/RUN"), QStringLiteral("/MD5"), QStringLiteral("/TCRC"), file});
    QVERIFY(session.Window() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);
    QCOMPARE(session.Fake().boxes[0].text, kDoneText);
    QCOMPARE(QDir(scratch.path()).entryList({QStringLiteral("data.*")}, QDir::Files),
             (QStringList{QStringLiteral("data.bin"), QStringLiteral("data.md5")}));
    QVERIFY(ReadFile(scratch.filePath(QStringLiteral("data.md5")))
                .contains("900150983CD24FB0D6963F7D28E17F72"));

    // /RUN was for that window only: the list window a compare hands the targets to does not
    // take it for itself.
    CBasicModeDlg* first = session.Window();
    session.Fake().dialogHandlers.push_back([&](QDialog& dialog) {
        auto& compare = static_cast<CCompareDlg&>(dialog);
        compare.SetHashFile(scratch.filePath(QStringLiteral("data.md5")));
        compare.SetTargets(file);
        compare.accept();
        return compare.result();
    });
    first->OnCommand(kCmdCompare);
    QTRY_VERIFY_WITH_TIMEOUT(
        qobject_cast<CListModeFrame*>(session.controller->ModeWindow()) != nullptr, kLongWait);
    QTRY_VERIFY_WITH_TIMEOUT(!session.controller->compareRequest, kLongWait);
    Settle();
    QVERIFY(!session.Settings().run);
    QCOMPARE(session.Fake().beeps, 0);
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
}

void BasicModeTest::notificationArea() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Choose(window, {kMd5}, {kWinCrc});
    StartPausedJob(window, scratch.path());
    if (QTest::currentTestFailed()) return;

    QTest::mouseClick(window->Button(kCmdTaskTray), Qt::LeftButton);
    FakeTrayIcon* tray = session.Fake().tray;
    QVERIFY(tray != nullptr);
    QCOMPARE(window->Tray(), tray);
    QVERIFY(tray->shown);
    QVERIFY(window->InTray());
    QVERIFY(!window->isVisible());
    const QRegularExpression paused(QStringLiteral("^Velquist \\d+% 完了 \\(一時停止中\\)$"));
    const QRegularExpression running(QStringLiteral("^Velquist \\d+% 完了$"));
    QTRY_VERIFY_WITH_TIMEOUT(paused.match(tray->tip).hasMatch(), kLongWait);

    window->OnCommand(kCmdPause);  // continue, from the icon's side
    QCOMPARE(window->State(), CBasicModeDlg::Running);
    QVERIFY(!window->TimerActive());  // nothing to draw while hidden
    QTRY_VERIFY_WITH_TIMEOUT(running.match(tray->tip).hasMatch(), kLongWait);

    tray->Click();
    QVERIFY(!tray->shown);
    QVERIFY(!window->InTray());
    QVERIFY(window->isVisible());
    QVERIFY(window->TimerActive());

    // Finished while in the notification area: the window comes back, then the box.
    bool visibleAtBox = false;
    bool iconAtBox = true;
    session.ui.onBox = [&] {
        visibleAtBox = window->isVisible();
        iconAtBox = tray->shown;
    };
    window->OnCommand(kCmdTaskTray);

    QVERIFY(tray->shown);
    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);
    QCOMPARE(session.Fake().boxes[0].text, kDoneText);
    QVERIFY(visibleAtBox);
    QVERIFY(!iconAtBox);
    QVERIFY(!window->InTray());
    QVERIFY(!window->isMinimized());
}

void BasicModeTest::withoutNotificationAreaMinimises() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    Session session;
    session.Fake().trayAvailable = false;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // MD5 of the large file takes seconds on any machine: the job is certainly still going
    // when it is paused, however long a loaded machine keeps this thread from running. (CRC-32
    // of a smaller file could end first, and then nothing would be paused.)
    Choose(window, {kMd5}, {kWinCrc});
    window->InputBox()->setEditText(largeFile);
    window->OutputBox()->setEditText(scratch.filePath(QStringLiteral("large.txt")));
    QTest::mouseClick(window->Button(kCmdOk), Qt::LeftButton);
    window->OnCommand(kCmdPause);
    QCOMPARE(window->State(), CBasicModeDlg::Paused);

    window->OnCommand(kCmdTaskTray);

    QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), kLongWait);
    QVERIFY(!window->InTray());
    QCOMPARE(window->Tray(), nullptr);
    window->OnCommand(kCmdPause);
    QCOMPARE(window->State(), CBasicModeDlg::Running);
    QVERIFY(!window->TimerActive());  // nothing to draw while minimised

    // Finished while minimised: the window is back before the box.
    bool normalAtBox = false;
    session.ui.onBox = [&] { normalAtBox = window->isVisible() && !window->isMinimized(); };
    QTRY_VERIFY_WITH_TIMEOUT(!session.Fake().boxes.empty(), kLongWait);
    QCOMPARE(session.Fake().boxes[0].text, kDoneText);
    QVERIFY(normalAtBox);
    QVERIFY(QFile::exists(scratch.filePath(QStringLiteral("large.md5"))));
}

void BasicModeTest::menuStatesFollowTheJob_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("canStayOnTop");
    QTest::addColumn<QString>("pauseText");
    QTest::newRow("idle") << int(CBasicModeDlg::Idle) << true << QStringLiteral("일시정지(&S)");
    QTest::newRow("running, no staying on top")
        << int(CBasicModeDlg::Running) << false << QStringLiteral("일시정지(&S)");
    QTest::newRow("paused") << int(CBasicModeDlg::Paused) << true << QStringLiteral("継続(&S)");
}

void BasicModeTest::menuStatesFollowTheJob() {
    QFETCH(int, state);
    QFETCH(bool, canStayOnTop);
    QFETCH(QString, pauseText);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/basic-XXXXXX"));
    Session session;
    session.Fake().canStayOnTop = canStayOnTop;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    if (state != CBasicModeDlg::Idle) {
        StartPausedJob(window, scratch.path());
        if (QTest::currentTestFailed()) return;
        if (state == CBasicModeDlg::Running) window->OnCommand(kCmdPause);
        QCOMPARE(int(window->State()), state);
    }
    const bool idle = state == CBasicModeDlg::Idle;

    Q_EMIT MenuHolding(window, kCmdRun)->aboutToShow();
    QCOMPARE(window->Action(kCmdRun)->isEnabled(), idle);
    QCOMPARE(window->Action(kCmdCancelAll)->isEnabled(), !idle);
    QCOMPARE(window->Action(kCmdPause)->isEnabled(), !idle);
    QCOMPARE(window->Action(kCmdTaskTray)->isEnabled(), !idle);
    QCOMPARE(window->Action(kCmdPause)->text(), pauseText);

    Q_EMIT MenuHolding(window, kCmdAlwaysOnTop)->aboutToShow();
    QCOMPARE(window->Action(kCmdAlwaysOnTop)->isEnabled(), canStayOnTop);
    window->Action(kCmdAlwaysOnTop)->trigger();  // as the menu item does
    QCOMPARE(session.Settings().AlwaysOnTop, canStayOnTop ? 1 : 0);
    QCOMPARE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), canStayOnTop);
}

void BasicModeTest::oneVersionEverywhere() {
    QProcess program;
    program.start(QStringLiteral(VELQUIST_EXECUTABLE), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(kLongWait));
    const QString said = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    const QString version = QStringLiteral(VELQUIST_VERSION);
    QVERIFY2(said.endsWith(QLatin1Char(' ') + version), qPrintable(said));

    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(), QStringLiteral("Velquist  ver") + version);
    window->OnCommand(kCmdAbout);
    QCOMPARE(session.Fake().boxes.size(), size_t(1));
    QCOMPARE(session.Fake().boxes[0].text.section(QLatin1Char('\n'), 0, 1),
             window->windowTitle() + QStringLiteral("\nVelquistライブラリ ver") + version);
}

void BasicModeTest::readmeShownWithoutAViewer() {
    Session session;
    CBasicModeDlg* window = session.Window();
    QVERIFY(window != nullptr);
    session.Fake().openUrlSucceeds = false;  // no xdg-open, no viewer
    window->OnCommand(kCmdReadme);
    QCOMPARE(session.Fake().openedUrls.size(), size_t(1));
    QVERIFY(session.Fake().boxes.empty());
    auto* readme = window->findChild<QDialog*>(QStringLiteral("readmeWindow"));
    QVERIFY(readme != nullptr);
    QVERIFY(readme->isVisible());
    const QString shown = readme->findChild<QTextBrowser*>()->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Velquist")), qPrintable(shown.left(200)));
    readme->close();
}

QTEST_MAIN(BasicModeTest)
#include "basic_mode_test.moc"
