#include "ui/list/error_pane.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "algo/algorithm_id.h"
#include "engine/app_messages.h"
#include "engine/file_entry.h"
#include "engine/hash_engine.h"
#include "hashlist/verifier.h"
#include "platform/message_target.h"
#include "settings/app_settings.h"
#include "settings/list_format.h"
#include "ui/common/ui_text.h"
#include "ui/list/list_columns.h"
#include "ui/list/status_icons.h"
#include "ui/support/fake_ui_services.h"

using namespace velquist;

namespace {

QStringList Headings(const QTableView* list) {
    QStringList headings;
    const QAbstractItemModel* model = list->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        headings << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return headings;
}

bool WaitFor(QueueMessageTarget& target, uint32_t wanted) {
    PostedMessage message;
    while (target.Wait(std::chrono::seconds(60), &message)) {
        if (message.message == wanted) return true;
    }
    return false;
}

QString Md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// One row of the pane as the user reads it.
struct ShownRow {
    QString message;
    QString folder;
    QString size;
    QString md5;
    qint64 icon = 0;
};

// A tree hashed into a hash list, then changed, and checked against the list as list mode does
// it: a file of new size, a file of new content, a file gone, a new file, one unchanged.
class ComparedTree {
public:
    ComparedTree() {
        settings.SetAlgorithmsFromMask(AlgoCrc32 | AlgoMd5);
        settings.Subfolder = 1;
        settings.CalcHashAutoStart = 1;
        engine.SetOwner(settings);
        engine.SetMessageTarget(&target);
    }

    bool Run() {
        const QString tree = dir.filePath(QStringLiteral("tree"));
        for (const char* name : {"same.txt", "size.txt", "sub/content.txt", "gone.txt"}) {
            Write(name, QByteArray("content of ") + name);
        }
        settings.SetListFormats(kListFormat2);
        settings.inputPaths = {ToUtf8(tree)};
        settings.outputPath = ToUtf8(dir.filePath(QStringLiteral("tree.txt")));
        if (!engine.PrepareBatchList() || engine.StartBatch() != 0) return false;
        if (!WaitFor(target, WM_APP_HASH_DONE)) return false;
        engine.JoinHashing();
        engine.ClearAll();
        engine.ReleaseBatchList();

        Write("size.txt", "content of size.txt, and more");
        // Its bytes change under the same size and time stamp: not an edit, possible corruption.
        const QString content = dir.filePath(QStringLiteral("tree/sub/content.txt"));
        const QDateTime written = QFileInfo(content).lastModified();
        Write("sub/content.txt", "CONTENT OF sub/content.txt");
        QFile touched(content);
        if (!touched.open(QIODevice::ReadWrite) ||
            !touched.setFileTime(written, QFileDevice::FileModificationTime)) {
            return false;
        }
        QFile::remove(dir.filePath(QStringLiteral("tree/gone.txt")));
        Write("new.txt", "new");

        if (!engine.PrepareWorkList()) return false;
        if (!engine.LoadReferenceList(ToUtf8(dir.filePath(QStringLiteral("tree.alst"))))) {
            return false;
        }
        settings.inputPaths = {ToUtf8(tree)};
        if (engine.StartEnumeration(false, true) != 0 || !WaitFor(target, WM_APP_ENUM_DONE)) {
            return false;
        }
        engine.JoinEnumeration();
        settings.inputPaths.clear();
        if (engine.StartHashing() != 0 || !WaitFor(target, WM_APP_HASH_DONE)) return false;
        engine.JoinHashing();
        engine.FindMissing();
        return true;
    }

    // A file of the tree that was never hashed, judged: the verifier adds one record for it.
    FileEntry* JudgeUnhashedFile(const char* name) {
        const std::string folder = ToUtf8(dir.filePath(QStringLiteral("tree/")));
        FileEntry* entry =
            engine.WorkList().AddEntry(folder, name, LocalTime{}, 0, int32_t(folder.size()));
        engine.GetVerifier().VerifyEntry(entry, true);
        return entry;
    }

    std::map<QString, ShownRow> Shown(const CErrorPane& pane) const {
        std::map<QString, ShownRow> rows;
        const QAbstractItemModel* model = pane.List()->model();
        const std::vector<uint32_t>& keys = pane.ColumnKeys();
        const auto column = [&](uint32_t key) {
            return int(std::find(keys.begin(), keys.end(), key) - keys.begin());
        };
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto text = [&](uint32_t key) {
                return model->index(row, column(key)).data().toString();
            };
            ShownRow shown{text(kKeyMessage), text(kKeyFolder), text(kKeySize), text(AlgoMd5)};
            shown.icon = model->index(row, column(kKeyStatus))
                             .data(Qt::DecorationRole)
                             .value<QIcon>()
                             .cacheKey();
            rows[text(kKeyName)] = shown;
        }
        return rows;
    }

    QTemporaryDir dir;
    AppSettings settings;
    QueueMessageTarget target;
    HashEngine engine;

private:
    void Write(const char* name, const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("tree/") + QString::fromUtf8(name));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }
};

}  // namespace

class ErrorPaneTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnsFollowTheHashList_data();
    void columnsFollowTheHashList();
    void styleFollowsTheSettings();
    void rowsShowTheRecordsOfACompare();
    void refreshRepaintsOnlyWhatChanged();
};

void ErrorPaneTest::columnsFollowTheHashList_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>(
        "after");  // the headings after "!", "エラー情報", "File Name ", "Path      "
    QTest::addColumn<QList<int>>("slots");  // their ColumnWidth2 slots

    QTest::newRow("WinCRC: no sizes, no times")
        << 0 << int(AlgoCrc32) << QStringList{"CRC32"} << QList<int>{7};
    QTest::newRow("times without sizes")
        << 2 << int(AlgoMd5 | AlgoSha1) << QStringList{"Update  ", "MD5", "SHA-1"}
        << QList<int>{5, 8, 9};
    QTest::newRow("sizes and times")
        << 3 << int(AlgoCrc16 | AlgoRipemd320)
        << QStringList{"Size  (bytes)", "Update  ", "CRC16", "RIPEMD-320"}
        << QList<int>{4, 5, 6, 16};
}

void ErrorPaneTest::columnsFollowTheHashList() {
    QFETCH(int, flags);
    QFETCH(int, mask);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, slots);
    FakeUiServices ui;
    AppSettings settings;
    for (int slot = 0; slot < kColumnWidthCount; ++slot)
        settings.ColumnWidth2[size_t(slot)] = 300 + slot;
    settings.ColumnWidth2[0] = -100;
    // What is chosen for hashing does not matter: the columns are the hash list's.
    settings.SetAlgorithmsFromMask(AlgoSha512);
    HashEngine engine;
    engine.SetOwner(settings);
    engine.ReferenceList().listFlags = flags;
    engine.ReferenceList().SetMask(mask);
    CErrorPane pane(engine, settings);
    pane.RebuildErrorColumns();

    QCOMPARE(Headings(pane.List()),
             QStringList({"!", "エラー情報", "File Name ", "Path      "}) + after);
    // Never sized, the status column gets room for its image, and keeps it.
    QCOMPARE(settings.ColumnWidth2[0], 24);
    QCOMPARE(pane.List()->columnWidth(0), 24);
    slots = QList<int>{0, 1, 2, 3} + slots;
    for (int column = 1; column < slots.size(); ++column) {
        QCOMPARE(pane.List()->columnWidth(column), 300 + slots[column]);
    }

    // Widths go back to their own slots; slots of columns not shown keep their values.
    for (int column = 0; column < slots.size(); ++column) {
        pane.List()->setColumnWidth(column, 200 + column);
    }
    pane.SaveErrorColumnWidths();
    for (int slot = 0; slot < kColumnWidthCount; ++slot) {
        const int column = int(slots.indexOf(slot));
        QCOMPARE(settings.ColumnWidth2[size_t(slot)], column >= 0 ? 200 + column : 300 + slot);
    }
}

void ErrorPaneTest::styleFollowsTheSettings() {
    FakeUiServices ui;
    AppSettings settings;
    HashEngine engine;
    engine.SetOwner(settings);
    QMainWindow frame;
    CErrorPane pane(engine, settings, &frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, &pane);

    QCOMPARE(pane.windowTitle(), QStringLiteral("エラー情報"));
    QCOMPARE(pane.allowedAreas(), Qt::AllDockWidgetAreas);
    QVERIFY(pane.features().testFlag(QDockWidget::DockWidgetClosable));
    QVERIFY(pane.features().testFlag(QDockWidget::DockWidgetFloatable));
    QVERIFY(pane.features().testFlag(QDockWidget::DockWidgetMovable));

    settings.LV_GridLines = 0;
    settings.LV_FontPoint = 90;
    pane.ApplyListStyle();
    QVERIFY(!pane.List()->showGrid());
    const int smallHeader = pane.List()->horizontalHeader()->height();
    QCOMPARE(smallHeader, QFontMetrics(pane.List()->font()).height() + 4);

    settings.LV_GridLines = 1;
    settings.LV_FontPoint = 240;
    pane.ApplyListStyle();
    QVERIFY(pane.List()->showGrid());
    QVERIFY(pane.List()->horizontalHeader()->height() > smallHeader);
    QCOMPARE(pane.List()->horizontalHeader()->height(),
             QFontMetrics(pane.List()->font()).height() + 4);

    // Enter in the pane, even floating, closes nothing.
    frame.show();
    pane.setFloating(true);
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.List()->setFocus();
    QTest::keyClick(pane.List(), Qt::Key_Return);
    QTest::keyClick(pane.List(), Qt::Key_Enter);
    QVERIFY(pane.isVisible());
    QVERIFY(frame.isVisible());
}

void ErrorPaneTest::rowsShowTheRecordsOfACompare() {
    FakeUiServices ui;
    ComparedTree tree;
    QVERIFY(tree.dir.isValid());
    QVERIFY(tree.Run());
    CErrorPane pane(tree.engine, tree.settings);
    pane.RebuildErrorColumns();
    pane.RefreshErrorRows();

    QCOMPARE(Headings(pane.List()), QStringList({"!", "エラー情報", "File Name ", "Path      ",
                                                 "Size  (bytes)", "Update  ", "CRC32", "MD5"}));
    QCOMPARE(pane.List()->model()->rowCount(), tree.engine.GetVerifier().RecordCount());
    // Never sized, the message and time columns show a short message and a time stamp whole.
    const QFontMetrics metrics(pane.List()->font());
    QVERIFY(pane.List()->columnWidth(1) > metrics.horizontalAdvance(kSizeDiffersMessage));
    QVERIFY(pane.List()->columnWidth(5) >
            metrics.horizontalAdvance(pane.List()->model()->index(0, 5).data().toString()));
    const auto icon = [](int image) { return StatusIcon(image).cacheKey(); };
    const QString sizeMd5 = Md5Hex("content of size.txt");
    const QString contentMd5 = Md5Hex("content of sub/content.txt");
    // Differing and missing files show the hash list's row, a new file its own values.
    const std::map<QString, ShownRow> expected = {
        {"size.txt", {kSizeDiffersMessage, "", "19", sizeMd5, icon(VerdictDiffers)}},
        {"content.txt",
         {QString::fromUtf8(kDigestDiffersMessage) + ": " + kUntouchedDiffersReason, "sub/", "26",
          contentMd5, icon(VerdictDiffers)}},
        {"gone.txt",
         {kMissingMessage, "", "19", Md5Hex("content of gone.txt"), icon(VerdictMissing)}},
        {"new.txt", {kNotListedMessage, "", "3", Md5Hex("new"), icon(VerdictNotListed)}},
    };
    const std::map<QString, ShownRow> shown = tree.Shown(pane);
    QCOMPARE(shown.size(), expected.size());
    for (const auto& [name, row] : expected) {
        QVERIFY2(shown.count(name) == 1, qPrintable(name));
        const ShownRow& got = shown.at(name);
        QCOMPARE(got.message, row.message);
        QCOMPARE(got.folder, row.folder);
        QCOMPARE(got.size, row.size);
        QCOMPARE(got.md5, row.md5);
        QCOMPARE(got.icon, row.icon);
    }

    // Typing does not search the rows (which would read every record).
    QTableView* list = pane.List();
    const int first =
        list->model()->index(0, 2).data().toString() == QStringLiteral("new.txt") ? 1 : 0;
    list->setCurrentIndex(list->model()->index(first, 2));
    QTest::keyClicks(list, QStringLiteral("new"));
    QCOMPARE(list->currentIndex().row(), first);

    // Lower case applies at the next paint.
    tree.settings.DisplaySmallLetter = 1;
    pane.RepaintAll();
    QCOMPARE(tree.Shown(pane).at("size.txt").md5, sizeMd5.toLower());
}

void ErrorPaneTest::refreshRepaintsOnlyWhatChanged() {
    FakeUiServices ui;
    ComparedTree tree;
    QVERIFY(tree.dir.isValid());
    CErrorPane pane(tree.engine, tree.settings);
    QVERIFY(tree.Run());
    tree.settings.CalcHashAutoStart = 0;
    pane.RebuildErrorColumns();
    QAbstractItemModel* model = pane.List()->model();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy repainted(model, &QAbstractItemModel::dataChanged);
    // Checks and forgets what the last refresh announced.
    const auto expect = [&](int insertedFrom, int insertedTo, bool all, const char* step) {
        const QList<QList<QVariant>> inserts = inserted;
        const QList<QList<QVariant>> repaints = repainted;
        inserted.clear();
        repainted.clear();
        QVERIFY2(inserts.size() == (insertedFrom >= 0 ? 1 : 0), step);
        if (insertedFrom >= 0) {
            QCOMPARE(inserts.front().at(1).toInt(), insertedFrom);
            QCOMPARE(inserts.front().at(2).toInt(), insertedTo);
        }
        QVERIFY2(repaints.size() == (all ? 1 : 0), step);
        if (all) {
            QCOMPARE(repaints.front().at(0).toModelIndex().row(), 0);
            QCOMPARE(repaints.front().at(1).toModelIndex().row(), model->rowCount() - 1);
        }
        QCOMPARE(model->rowCount(), tree.engine.GetVerifier().RecordCount());
    };

    // The records of a whole run arrive at once.
    pane.RefreshErrorRows();
    expect(0, 3, true, "first refresh");
    pane.RefreshErrorRows();
    expect(-1, -1, false, "nothing new");

    // One new record: only its row.
    FileEntry* late = tree.JudgeUnhashedFile("late.txt");
    pane.RefreshErrorRows();
    expect(4, 4, false, "one record added");
    QCOMPARE(tree.Shown(pane).at("late.txt").message, QString::fromUtf8(kNoDigestMessage));

    // A record replaced: every row, since rows in between may have moved.
    tree.engine.GetVerifier().VerifyEntry(late, true);
    pane.RefreshErrorRows();
    expect(-1, -1, true, "record replaced");

    // Two new records: every row.
    tree.JudgeUnhashedFile("later.txt");
    tree.JudgeUnhashedFile("latest.txt");
    pane.RefreshErrorRows();
    expect(5, 6, true, "two records added");

    // A record whose announcement a refresh took before the record was counted (the hashing
    // thread adds records while the pane refreshes) still gets its row at the next refresh.
    tree.JudgeUnhashedFile("unannounced.txt");
    tree.engine.GetVerifier().added.exchange(0);
    pane.RefreshErrorRows();
    expect(7, 7, true, "record counted but not announced");

    // Leaving compare mode drops every record; the pane empties.
    QVERIFY(removed.isEmpty());
    tree.engine.LeaveCompare();
    pane.RefreshErrorRows();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(removed.size(), 1);
}

QTEST_MAIN(ErrorPaneTest)
#include "error_pane_test.moc"
