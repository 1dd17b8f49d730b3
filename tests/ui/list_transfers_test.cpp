// Files between the list window and the desktop: drops, the clipboard in the file managers'
// formats, and the trash, with a real engine and every question answered by the stand-ins.
#include <sys/stat.h>

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cerrno>
#include <functional>
#include <initializer_list>
#include <memory>

#include "engine/hash_engine.h"
#include "settings/app_settings.h"
#include "ui/common/commands.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/list_mode_frame.h"
#include "ui/list/progress_status_bar.h"
#include "ui/support/app_session.h"
#include "ui/support/drop_events.h"
#include "ui/support/test_files.h"

using namespace velquist;

namespace {

QStringList Paths(const IndexedEntryList& list) {
    QStringList paths;
    for (int32_t i = 0; i < list.Count(); ++i) {
        paths << QString::fromUtf8(list.EntryAt(i)->path.c_str());
    }
    return paths;
}

QList<QUrl> Urls(const QStringList& texts) {
    QList<QUrl> urls;
    for (const QString& text : texts) {
        urls << (text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text));
    }
    return urls;
}

QMimeData* UriList(const QStringList& texts) {
    auto* data = new QMimeData;
    data->setUrls(Urls(texts));
    return data;
}

// Drops on the middle of the file list, and lets the window take the drop over.
bool DropOnList(CListModeFrame* frame, const QMimeData& data) {
    const bool taken = DragAndDrop(frame, CenterOf(frame, frame->FileList()->viewport()), data);
    QCoreApplication::sendPostedEvents(frame, QEvent::MetaCall);
    return taken;
}

void SelectRows(QTableView* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (int row : rows) {
        list->selectionModel()->select(list->QTableView::model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// A home and data folder of the test's own while it lives, so that the trash used is one on the
// files' own file system (a file elsewhere would go to that file system's top-level trash).
class TemporaryHome final {
public:
    TemporaryHome(const QString& home, const QString& data)
        : oldHome(qgetenv("HOME")), oldData(qgetenv("XDG_DATA_HOME")) {
        qputenv("HOME", home.toUtf8());
        if (data.isEmpty()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", data.toUtf8());
        }
    }
    ~TemporaryHome() {
        qputenv("HOME", oldHome);
        if (oldData.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", oldData);
        }
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

private:
    QByteArray oldHome;
    QByteArray oldData;
};

// Files of a small tree, each with its own content.
QStringList MakeFiles(const QTemporaryDir& scratch, const QStringList& names) {
    QStringList paths;
    for (const QString& name : names) {
        paths << scratch.filePath(name);
        WriteFile(paths.back(), name.toUtf8());
    }
    return paths;
}

}  // namespace

class ListTransfersTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void dropsRegisterLocalFilesOnly_data();
    void dropsRegisterLocalFilesOnly();
    void droppedHashListOffered_data();
    void droppedHashListOffered();
    void dropAndPasteRefusedWhileEnumerating();
    void copyAndCutInTheFileManagersFormats_data();
    void copyAndCutInTheFileManagersFormats();
    void pasteFromAFileManagerRegistersLikeADrop_data();
    void pasteFromAFileManagerRegistersLikeADrop();
    void trashKeepsTheRows_data();
    void trashKeepsTheRows();
    void trashFailuresToldInOneBox_data();
    void trashFailuresToldInOneBox();

private:
    // A list window holding the files, enumerated and idle.
    static void Register(AppSession& session, const QStringList& paths);

    QString settingsFile;
};

void ListTransfersTest::initTestCase() {
    settingsFile = QString::fromStdString(SettingsFilePath());
    QVERIFY(!settingsFile.isEmpty());
}

void ListTransfersTest::init() {
    WriteFile(settingsFile,
              "[Option]\r\nCalcCRC16=0\r\nCalcMD5=1\r\nSubfolder=1\r\nCalcHashAutoStart="
              "0\r\nDisplayQuery1=1\r\nListMode=1\r\nLanguage=orig\r\n");
}

void ListTransfersTest::cleanupTestCase() {
    QFile::remove(settingsFile);
}

void ListTransfersTest::Register(AppSession& session, const QStringList& paths) {
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    std::unique_ptr<QMimeData> data(UriList(paths));
    QVERIFY(DropOnList(frame, *data));
    QVERIFY(session.WaitIdle());
    QCOMPARE(Paths(session.List()), paths);
}

void ListTransfersTest::dropsRegisterLocalFilesOnly_data() {
    QTest::addColumn<QStringList>("names");   // local files of the scratch folder
    QTest::addColumn<QStringList>("remote");  // addresses dropped after them
    QTest::newRow("three files, in drop order")
        << QStringList{QStringLiteral("c.bin"), QStringLiteral("a.txt"), QStringLiteral("b.md5")}
        << QStringList{};
    QTest::newRow("only a remote address")
        << QStringList{} << QStringList{QStringLiteral("https://example.org/a.md5")};
    QTest::newRow("a file and remote addresses")
        << QStringList{QStringLiteral("a.txt")}
        << QStringList{QStringLiteral("sftp://host/b.txt"), QStringLiteral("smb://host/c")};
}

void ListTransfersTest::dropsRegisterLocalFilesOnly() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, remote);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/transfers-XXXXXX"));
    const QStringList paths = MakeFiles(scratch, names);
    AppSession session;
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    std::unique_ptr<QMimeData> data(UriList(paths + remote));
    QVERIFY(DropOnList(frame, *data));
    QVERIFY(session.WaitIdle());
    QCOMPARE(Paths(session.List()), paths);
    // A remote address is never dropped silently: one box names each.
    QCOMPARE(session.fake.boxes.size(), size_t(remote.isEmpty() ? 0 : 1));
    for (const QString& address : remote) {
        QVERIFY2(session.fake.boxes[0].text.contains(address), qPrintable(address));
    }
    QVERIFY(session.Settings().inputPaths.empty());
}

void ListTransfersTest::droppedHashListOffered_data() {
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("comparing");  // a compare runs when the list is dropped
    QTest::newRow("taken as a hash list") << true << false;
    QTest::newRow("taken as a file") << false << false;
    QTest::newRow("taken as a hash list while comparing") << true << true;
}

void ListTransfersTest::droppedHashListOffered() {
    QFETCH(bool, yes);
    QFETCH(bool, comparing);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/transfers-XXXXXX"));
    const QStringList list = MakeFiles(scratch, {QStringLiteral("sums.md5")});
    AppSession session;
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    if (comparing) {
        const QString folder = scratch.filePath(QStringLiteral("checked")) + QLatin1Char('/');
        WriteFile(folder + QStringLiteral("a.txt"), "abc");
        WriteFile(folder + QStringLiteral("a.md5"), "900150983cd24fb0d6963f7d28e17f72  a.txt\n");
        frame->StartCompare(folder + QStringLiteral("a.md5"), folder);
        QVERIFY(session.WaitIdle());
        QVERIFY(frame->CompareMode());
    }
    // The dialog opens with compare mode already left, whatever the answer to it.
    bool compareModeAtDialog = true;
    // The list window only ever sets the ask flag; a drop asks again after an earlier answer.
    session.Settings().askAsHashList = false;
    session.fake.boxAnswers.push_back(yes ? BoxAnswer::Yes : BoxAnswer::No);
    QString offered;
    session.fake.dialogHandlers.push_back([&](QDialog& dialog) {
        offered = static_cast<CCompareDlg&>(dialog).HashFileBox()->currentText();
        compareModeAtDialog = frame->CompareMode();
        return int(QDialog::Rejected);
    });
    std::unique_ptr<QMimeData> data(UriList(list));
    QVERIFY(DropOnList(frame, *data));
    QVERIFY(session.WaitIdle());
    QCOMPARE(session.fake.boxes.size(), size_t(1));
    QCOMPARE(session.fake.boxes[0].buttons, BoxButtons::YesNo);
    QVERIFY(session.fake.boxes[0].text.startsWith(list[0] + QLatin1Char('\n')));
    QCOMPARE(offered, yes ? list[0] : QString());
    if (yes) QVERIFY(!compareModeAtDialog);
    QVERIFY(!frame->CompareMode());
    if (!comparing) QCOMPARE(Paths(session.List()), yes ? QStringList{} : list);
}

void ListTransfersTest::dropAndPasteRefusedWhileEnumerating() {
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/transfers-XXXXXX"));
    const QStringList first = MakeFiles(scratch, {QStringLiteral("a.txt"), QStringLiteral("b")});
    const QStringList second = MakeFiles(scratch, {QStringLiteral("c.txt")});
    AppSession session;
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    std::unique_ptr<QMimeData> data(UriList(first));
    QVERIFY(DropOnList(frame, *data));
    // Its end is a posted message not yet delivered: the enumeration counts as running.
    QVERIFY(frame->Enumerating());
    std::unique_ptr<QMimeData> more(UriList(second));
    QVERIFY(!DropOnList(frame, *more));
    QGuiApplication::clipboard()->setMimeData(UriList(second));
    frame->OnCommand(kCmdAccelPaste);
    QCOMPARE(session.fake.beeps, 1);
    QVERIFY(session.WaitIdle());
    QCOMPARE(Paths(session.List()), first);
    // Once it has ended, both are taken again.
    QVERIFY(DropOnList(frame, *more));
    QVERIFY(session.WaitIdle());
    frame->OnCommand(kCmdPaste);
    QVERIFY(session.WaitIdle());
    // The paste names files the drop registered already.
    QCOMPARE(Paths(session.List()), first + second);
    QVERIFY(frame->StatusBar()->PaneText(3).contains(QLatin1Char('1')));
}

void ListTransfersTest::copyAndCutInTheFileManagersFormats_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("cut");
    QTest::newRow("copy item") << int(kCmdCopyFiles) << false;
    QTest::newRow("Ctrl+C") << int(kCmdAccelCopy) << false;
    QTest::newRow("cut item") << int(kCmdCutFiles) << true;
    QTest::newRow("Ctrl+X") << int(kCmdAccelCut) << true;
}

void ListTransfersTest::copyAndCutInTheFileManagersFormats() {
    QFETCH(int, command);
    QFETCH(bool, cut);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/transfers-XXXXXX"));
    const QStringList paths = MakeFiles(
        scratch, {QStringLiteral("a.txt"), QStringLiteral("b c.txt"), QStringLiteral("ü#%.bin")});
    AppSession session;
    Register(session, paths);
    CListModeFrame* frame = session.ListFrame();
    QGuiApplication::clipboard()->clear();
    frame->OnCommand(command);  // nothing selected: nothing placed
    const QMimeData* none = QGuiApplication::clipboard()->mimeData();
    QVERIFY(none == nullptr || none->formats().isEmpty());

    SelectRows(frame->FileList(), {0, 2});
    if (command == kCmdAccelCopy || command == kCmdAccelCut) {
        // Through the key itself, which the list's own copy of a cell text must not take.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame->FileList(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
    } else {
        frame->OnCommand(command);
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QStringList chosen{paths[0], paths[2]};
    QCOMPARE(data->urls(), Urls(chosen));
    QByteArray gnome = cut ? "cut" : "copy";
    for (const QString& path : chosen) gnome += '\n' + QUrl::fromLocalFile(path).toEncoded();
    QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")), gnome);
    QCOMPARE(data->data(QStringLiteral("application/x-kde-cutselection")),
             QByteArray(cut ? "1" : "0"));
    QCOMPARE(data->text(), chosen.join(QLatin1Char('\n')));
    // A cut moves nothing by itself.
    for (const QString& path : paths) QVERIFY(QFile::exists(path));
    QCOMPARE(session.List().Count(), 3);
}

void ListTransfersTest::pasteFromAFileManagerRegistersLikeADrop_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("manager");
    QTest::newRow("GNOME cut, menu item") << int(kCmdPaste) << QStringLiteral("gnome");
    QTest::newRow("GNOME format alone, Ctrl+V") << int(kCmdAccelPaste)
                                                << QStringLiteral("gnome-only");
    QTest::newRow("KDE cut, menu item") << int(kCmdPaste) << QStringLiteral("kde");
    QTest::newRow("our own copy, Ctrl+V") << int(kCmdAccelPaste) << QStringLiteral("ours");
}

void ListTransfersTest::pasteFromAFileManagerRegistersLikeADrop() {
    QFETCH(int, command);
    QFETCH(QString, manager);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/transfers-XXXXXX"));
    const QStringList paths =
        MakeFiles(scratch, {QStringLiteral("one.txt"), QStringLiteral("two words.bin")});
    QByteArray gnome = "cut";
    for (const QString& path : paths) gnome += '\n' + QUrl::fromLocalFile(path).toEncoded();
    auto* data = new QMimeData;
    if (manager != QLatin1String("gnome-only")) data->setUrls(Urls(paths));
    if (manager.startsWith(QLatin1String("gnome"))) {
        data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome + '\n');
    }
    if (manager == QLatin1String("kde")) {
        data->setData(QStringLiteral("application/x-kde-cutselection"), "1");
    }
    AppSession session;
    CListModeFrame* frame = session.ListFrame();
    QVERIFY(frame != nullptr);
    if (manager == QLatin1String("ours")) {
        delete data;
        Register(session, paths);
        frame->FileList()->SelectAll();
        frame->OnCommand(kCmdCutFiles);
    } else {
        QGuiApplication::clipboard()->setMimeData(data);
    }
    frame->OnCommand(command);
    QVERIFY(session.WaitIdle());
    // Pasting the window's own rows adds nothing: they are registered already.
    QCOMPARE(Paths(session.List()), paths);
    for (const QString& path : paths) QVERIFY(QFile::exists(path));
    QVERIFY(session.fake.boxes.empty());
}

void ListTransfersTest::trashKeepsTheRows_data() {
    QTest::addColumn<bool>("newAccount");  // no data folder and no XDG_DATA_HOME yet
    QTest::newRow("data folder named") << false;
    QTest::newRow("new account") << true;
}

void ListTransfersTest::trashKeepsTheRows() {
    QFETCH(bool, newAccount);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/transfers-XXXXXX"));
    const QStringList paths = MakeFiles(
        scratch, {QStringLiteral("keep.txt"), QStringLiteral("old.txt"), QStringLiteral("x y.bin")});
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString data = newAccount ? home + QStringLiteral("/.local/share")
                                    : home + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(newAccount ? home : data));
    const TemporaryHome temporaryHome(home, newAccount ? QString() : data);
    // The trash is never made in the current folder, whatever is missing.
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(scratch.path()));
    QStringList left = QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.removeOne(QFileInfo(paths[1]).fileName());
    left.removeOne(QFileInfo(paths[2]).fileName());
    AppSession session;
    Register(session, paths);
    CListModeFrame* frame = session.ListFrame();
    frame->OnCommand(kCmdRun);
    QVERIFY(session.WaitIdle());
    const QList<int> statuses{EntryDone, EntryDone, EntryDone};

    SelectRows(frame->FileList(), {1, 2});
    frame->OnCommand(kCmdTrash);
    QVERIFY(session.fake.boxes.empty());
    QVERIFY(QFile::exists(paths[0]));
    for (const QString& path : {paths[1], paths[2]}) {
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(!QFile::exists(path), qPrintable(path));
        QCOMPARE(ReadFile(data + QStringLiteral("/Trash/files/") + name), name.toUtf8());
        const QString info =
            QString::fromUtf8(ReadFile(data + QStringLiteral("/Trash/info/") + name +
                                       QStringLiteral(".trashinfo")));
        QVERIFY2(info.startsWith(QStringLiteral("[Trash Info]\n")), qPrintable(info));
        // The path is percent-encoded by the letter of the trash's rules, but older Qt versions
        // write it as it is; either reads back as the path.
        const QStringList lines = info.split(QLatin1Char('\n'));
        const QStringList named = lines.filter(QRegularExpression(QStringLiteral("^Path=")));
        QCOMPARE(named.size(), 1);
        QCOMPARE(QUrl::fromPercentEncoding(named[0].mid(5).toUtf8()), path);
        QVERIFY(info.contains(QStringLiteral("\nDeletionDate=")));
    }
    struct stat trash {};
    QCOMPARE(stat(QFile::encodeName(data + QStringLiteral("/Trash")).constData(), &trash), 0);
    QCOMPARE(trash.st_mode & 07777, mode_t(0700));
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left);
    QVERIFY(QDir::setCurrent(workingFolder));
    // The rows still show what the files held.
    QCOMPARE(Paths(session.List()), paths);
    QList<int> after;
    for (int32_t i = 0; i < session.List().Count(); ++i) {
        after << int(session.List().EntryAt(i)->status.load());
    }
    QCOMPARE(after, statuses);
}

void ListTransfersTest::trashFailuresToldInOneBox_data() {
    QTest::addColumn<bool>("trashBlocked");  // else one file vanished since it was registered
    QTest::newRow("a file gone") << false;
    QTest::newRow("no room in the trash") << true;
}

void ListTransfersTest::trashFailuresToldInOneBox() {
    QFETCH(bool, trashBlocked);
    QTemporaryDir scratch(TestRoot() + QStringLiteral("/transfers-XXXXXX"));
    const QStringList paths = MakeFiles(scratch, {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString data = home + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Trash/info")));
    // A file where the trash keeps its files: nothing can be moved in, not even by root.
    if (trashBlocked) WriteFile(data + QStringLiteral("/Trash/files"), "not a folder");
    const TemporaryHome temporaryHome(home, data);
    AppSession session;
    Register(session, paths);
    if (!trashBlocked) QVERIFY(QFile::remove(paths[0]));
    CListModeFrame* frame = session.ListFrame();
    frame->FileList()->SelectAll();
    frame->OnCommand(kCmdTrash);
    QCOMPARE(session.fake.boxes.size(), size_t(1));
    const ShownBox& box = session.fake.boxes[0];
    QCOMPARE(box.icon, BoxIcon::Warning);
    const QStringList failed = trashBlocked ? paths : QStringList{paths[0]};
    for (const QString& path : paths) {
        QCOMPARE(box.text.contains(path + QLatin1Char('\n')), failed.contains(path));
    }
    if (!trashBlocked) {
        QVERIFY2(box.text.contains(qt_error_string(ENOENT)), qPrintable(box.text));
        QVERIFY(!QFile::exists(paths[1]));
    } else {
        for (const QString& path : paths) QVERIFY(QFile::exists(path));
        QVERIFY(QDir(data + QStringLiteral("/Trash/info")).isEmpty());
    }
    QCOMPARE(Paths(session.List()), paths);
}

QTEST_MAIN(ListTransfersTest)
#include "list_transfers_test.moc"
