#include <QAbstractItemModelTester>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "engine/file_entry.h"
#include "engine/hash_engine.h"
#include "platform/file_info.h"
#include "settings/app_settings.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/file_list_model.h"
#include "ui/list/list_columns.h"
#include "ui/list/status_icons.h"
#include "ui/support/app_session.h"

using namespace velquist;

namespace {

LocalTime Stamp() {
    LocalTime time;
    time.year = 2024;
    time.month = 3;
    time.day = 9;
    time.hour = 14;
    time.minute = 5;
    time.second = 7;
    return time;
}

// A work list of the given files under /base/ with the given algorithms, none queued.
struct ListFixture {
    AppSettings settings;
    HashEngine engine;

    explicit ListFixture(AlgorithmMask mask) {
        settings.SetAlgorithmsFromMask(mask);
        settings.CalcHashAutoStart = 0;
        engine.SetOwner(settings);
        engine.PrepareWorkList();
    }

    // name may contain folders below /base/.
    FileEntry* Add(const std::string& name, uint64_t size = 1234567) {
        const size_t slash = name.rfind('/');
        const std::string folder =
            "/base/" + (slash == std::string::npos ? std::string() : name.substr(0, slash + 1));
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        return engine.WorkList().AddEntry(folder, file, Stamp(), size, 6);
    }

    // Marks the entry done with digest bytes 0xA0, 0xA1, ... in every algorithm's slot.
    void Finish(FileEntry* entry) {
        const DigestLayout& layout = engine.WorkList().layout;
        for (int32_t i = 0; i < layout.total; ++i) entry->digests[i] = uint8_t(0xA0 + i % 16);
        entry->status = EntryDone;
    }
};

QStringList RowTexts(const FileListModel& model, int row) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column) {
        texts << model.data(model.index(row, column)).toString();
    }
    return texts;
}

QStringList Headings(const FileListModel& model) {
    QStringList headings;
    for (int column = 0; column < model.columnCount(); ++column) {
        headings << model.headerData(column, Qt::Horizontal).toString();
    }
    return headings;
}

// Records the regions a widget is asked to paint.
class PaintRecorder final : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

}  // namespace

class FileListTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cellTexts_data();
    void cellTexts();
    void pathColumnFollowsFullPathSetting();
    void columnsForMask_data();
    void columnsForMask();
    void widthsRoundTripThroughSettingsFile();
    void statusImages_data();
    void statusImages();
    void headerClicksSortThroughEngine();
    void deleteKeyAndRightClick();
    void growthPaintsOnlyNewRowsAndProgressCellAlone();
    void selectionIndices();
    void headerHeightFollowsFont();
};

void FileListTest::cellTexts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<qulonglong>("bytesDone");
    QTest::addColumn<bool>("lowerCase");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("digest");  // what each digest column shows

    const QString upper = QStringLiteral("A0A1A2A3");
    QTest::newRow("idle") << int(EntryIdle) << 100ull << 0ull << false << "0%" << QString();
    QTest::newRow("queued") << int(EntryQueued) << 100ull << 0ull << false << "0%" << QString();
    QTest::newRow("hashing a quarter") << int(EntryHashing) << 200ull << 50ull << false << "25%"
                                       << QString();
    QTest::newRow("hashing a zero-byte file") << int(EntryHashing) << 0ull << 0ull << false
                                              << "100%" << QString();
    QTest::newRow("failed") << int(EntryFailed) << 100ull << 40ull << false << "0%"
                            << "could not open";
    QTest::newRow("done upper case") << int(EntryDone) << 100ull << 100ull << false << "100%"
                                     << upper;
    QTest::newRow("done lower case") << int(EntryDone) << 100ull << 100ull << true << "100%"
                                     << upper.toLower();
}

void FileListTest::cellTexts() {
    QFETCH(int, status);
    QFETCH(qulonglong, size);
    QFETCH(qulonglong, bytesDone);
    QFETCH(bool, lowerCase);
    QFETCH(QString, progress);
    QFETCH(QString, digest);

    // CRC-32 and MD5: the CRC-32 digest is the record's first four bytes.
    ListFixture fixture(AlgoCrc32 | AlgoMd5);
    fixture.settings.DisplaySmallLetter = lowerCase ? 1 : 0;
    FileEntry* entry = fixture.Add("sub/file.bin", size);
    if (status == EntryDone) fixture.Finish(entry);
    entry->status = static_cast<EntryStatus>(status);
    entry->bytesDone = bytesDone;
    if (status == EntryFailed) entry->errorText = "could not open";

    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    list.RefreshItemCount();
    const QStringList texts = RowTexts(*list.Model(), 0);
    QCOMPARE(texts.size(), 8);
    QCOMPARE(texts[0], QString());  // the status column shows only its image
    QCOMPARE(texts[1], QStringLiteral("file.bin"));
    QCOMPARE(texts[2], QStringLiteral("sub/"));
    QCOMPARE(texts[3], SizeText(size));
    QCOMPARE(texts[4], TimeText(Stamp()));
    QCOMPARE(texts[5], progress);
    QCOMPARE(texts[6], digest);
    if (status == EntryDone) {
        QCOMPARE(texts[7].size(), 32);  // MD5
    } else {
        QCOMPARE(texts[7], digest);
    }
}

void FileListTest::pathColumnFollowsFullPathSetting() {
    ListFixture fixture(AlgoMd5);
    fixture.Add("direct.txt");
    fixture.Add("a/b/deep.txt", 1234567);
    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    list.RefreshItemCount();
    const FileListModel& model = *list.Model();
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString());
    QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("a/b/"));
    QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("1,234,567"));
    fixture.settings.DisplayFullPath = 1;
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("/base/"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("/base/a/b/"));
    // Size and progress line up on the right, headings included.
    for (int column : {3, 5}) {
        QCOMPARE(model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                     .value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
    }
    // Rows past the list's end (removed before the view heard of it) are blank.
    QCOMPARE(model.data(model.index(5, 1)).toString(), QString());
}

void FileListTest::columnsForMask_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("digestHeadings");
    QTest::addColumn<int>("lastSlot");

    QTest::newRow("RIPEMD-160 alone") << int(AlgoRipemd160) << QStringList{"RIPEMD-160"} << 14;
    QTest::newRow("CRC-16 and SHA-256")
        << int(AlgoCrc16 | AlgoSha256) << QStringList{"CRC16", "SHA-256"} << 10;
    QTest::newRow("all") << int(kAllAlgorithms)
                         << QStringList{"CRC16",      "CRC32",      "MD5",      "SHA-1",
                                        "SHA-256",    "SHA-384",    "SHA-512",  "RIPEMD-128",
                                        "RIPEMD-160", "RIPEMD-256", "RIPEMD-320", "SHA-224",
                                        "SHA3-224",   "SHA3-256",   "SHA3-384", "SHA3-512",
                                        "BLAKE2b",    "BLAKE3",     "XXH32",    "XXH64",
                                        "XXH3-64",    "XXH128"}
                         << 27;
    QTest::newRow("BLAKE3 and XXH3") << int(AlgoBlake3 | AlgoXxh3_64)
                                     << QStringList{"BLAKE3", "XXH3-64"} << 26;
}

void FileListTest::columnsForMask() {
    QFETCH(int, mask);
    QFETCH(QStringList, digestHeadings);
    QFETCH(int, lastSlot);

    ListFixture fixture(mask);
    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    const QStringList expected = QStringList{"!",           "File Name ", "Path      ",
                                             "Size  (bytes)", "Update  ",   "Progress  "} +
                                 digestHeadings;
    QCOMPARE(Headings(*list.Model()), expected);
    QCOMPARE(FileListSlot(list.Model()->KeyAt(list.Model()->columnCount() - 1)), lastSlot);
}

void FileListTest::widthsRoundTripThroughSettingsFile() {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("velquist.ini")).toStdString();
    {
        ListFixture fixture(AlgoRipemd160);
        QCOMPARE(fixture.settings.ColumnWidth[0], -100);
        CFileListCtrl list(fixture.engine, fixture.settings);
        list.InitialUpdate();
        QCOMPARE(list.columnWidth(0), 24);
        for (int column : {1, 2, 3, 5}) QCOMPARE(list.columnWidth(column), 100);
        // And the digest column to a whole digest.
        QVERIFY(list.columnWidth(6) >
                list.fontMetrics().horizontalAdvance(QStringLiteral("0123456789ABCDEF").repeated(3).left(40)));
        // Never sized, the time column is fitted to a whole time stamp.
        LocalTime late = Stamp();
        late.month = 12;
        late.day = 28;
        late.hour = 23;
        QVERIFY(list.columnWidth(4) >= 100);
        QVERIFY(list.columnWidth(4) > list.fontMetrics().horizontalAdvance(TimeText(late)));

        list.setColumnWidth(6, 123);
        list.setColumnWidth(1, 211);
        list.SaveColumnWidths();
        QCOMPARE(fixture.settings.ColumnWidth[14], 123);
        QCOMPARE(fixture.settings.ColumnWidth[1], 211);
        QCOMPARE(fixture.settings.SaveSettings(path), 0);
    }
    ListFixture reread(AlgoRipemd160);
    QCOMPARE(reread.settings.LoadSettings(path), 0);
    QCOMPARE(reread.settings.ColumnWidth[0], 24);
    CFileListCtrl list(reread.engine, reread.settings);
    list.InitialUpdate();
    QCOMPARE(list.columnWidth(0), 24);
    QCOMPARE(list.columnWidth(1), 211);
    QCOMPARE(list.columnWidth(6), 123);

    // A different algorithm's column keeps the RIPEMD-160 width stored while it is not shown.
    reread.settings.SetAlgorithmsFromMask(AlgoMd5);
    list.SaveColumnWidths();
    list.RebuildColumns();
    QCOMPARE(list.Model()->columnCount(), 7);
    list.setColumnWidth(6, 77);
    list.SaveColumnWidths();
    QCOMPARE(reread.settings.ColumnWidth[8], 77);
    QCOMPARE(reread.settings.ColumnWidth[14], 123);
}

void FileListTest::statusImages_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("compareView");
    QTest::addColumn<int>("runState");
    QTest::addColumn<int>("image");

    const int running = int(RunState::Running);
    const int paused = int(RunState::Paused);
    QTest::newRow("idle") << int(EntryIdle) << int(VerdictNone) << false << running << 0;
    QTest::newRow("queued") << int(EntryQueued) << int(VerdictNone) << false << running << 1;
    QTest::newRow("hashing") << int(EntryHashing) << int(VerdictNone) << false << running << 2;
    QTest::newRow("failed") << int(EntryFailed) << int(VerdictNone) << false << running << 3;
    QTest::newRow("done") << int(EntryDone) << int(VerdictNone) << false << running << 4;
    QTest::newRow("hashing, paused") << int(EntryHashing) << int(VerdictNone) << false << paused
                                     << kPauseImage;
    QTest::newRow("queued, paused") << int(EntryQueued) << int(VerdictNone) << false << paused
                                    << 1;
    QTest::newRow("match in compare view") << int(EntryDone) << int(VerdictMatch) << true
                                           << running << 9;
    QTest::newRow("verdict outside compare view") << int(EntryDone) << int(VerdictDiffers)
                                                  << false << running << 4;
    QTest::newRow("no verdict yet in compare view") << int(EntryQueued) << int(VerdictNone)
                                                    << true << running << 1;
    QTest::newRow("not listed") << int(EntryFailed) << int(VerdictNotListed) << true << running
                                << 5;
    QTest::newRow("differs") << int(EntryDone) << int(VerdictDiffers) << true << running << 7;
    QTest::newRow("uncertain") << int(EntryDone) << int(VerdictUncertain) << true << running
                               << 8;
}

void FileListTest::statusImages() {
    QFETCH(int, status);
    QFETCH(int, verdict);
    QFETCH(bool, compareView);
    QFETCH(int, runState);
    QFETCH(int, image);

    ListFixture fixture(AlgoMd5);
    FileEntry* entry = fixture.Add("one");
    entry->status = static_cast<EntryStatus>(status);
    entry->compareStatus = static_cast<Verdict>(verdict);
    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    list.RefreshItemCount();
    list.SetCompareView(compareView);
    list.SetRunState(static_cast<RunState>(runState));
    QCOMPARE(list.Model()->StatusImageAt(0), image);
    const QIcon icon = list.Model()->data(list.Model()->index(0, 0), Qt::DecorationRole)
                           .value<QIcon>();
    QCOMPARE(icon.cacheKey(), StatusIcon(image).cacheKey());
}

void FileListTest::headerClicksSortThroughEngine() {
    ListFixture fixture(AlgoMd5);
    for (const char* name : {"b/x", "c", "a/y"}) fixture.Add(name);
    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    list.RefreshItemCount();
    list.resize(700, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const auto names = [&] {
        QStringList result;
        for (int row = 0; row < list.Model()->rowCount(); ++row) {
            result << list.Model()->data(list.Model()->index(row, 1)).toString();
        }
        return result;
    };
    const auto click = [&](int column) {
        QHeaderView* header = list.horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        fixture.engine.JoinSort();
    };

    click(1);
    QCOMPARE(names(), (QStringList{"c", "x", "y"}));
    QCOMPARE(fixture.engine.WorkList().GetSortKey(), uint32_t(SortByName));
    click(1);  // the same heading again reverses
    QCOMPARE(names(), (QStringList{"y", "x", "c"}));
    click(1);
    QCOMPARE(names(), (QStringList{"c", "x", "y"}));

    // The path column's key follows the full-path setting; a new key sorts ascending.
    QCOMPARE(list.SortKeyOfColumn(2), uint32_t(SortByFolder));
    click(2);
    QCOMPARE(fixture.engine.WorkList().GetSortKey(), uint32_t(SortByFolder));
    QVERIFY(fixture.engine.WorkList().SortAscending());
    fixture.settings.DisplayFullPath = 1;
    QCOMPARE(list.SortKeyOfColumn(2), uint32_t(SortByPath));
    click(2);
    QCOMPARE(fixture.engine.WorkList().GetSortKey(), uint32_t(SortByPath));
    QVERIFY(fixture.engine.WorkList().SortAscending());

    // One row: nothing to sort.
    ListFixture single(AlgoMd5);
    single.Add("only");
    CFileListCtrl one(single.engine, single.settings);
    one.InitialUpdate();
    one.RefreshItemCount();
    one.SortByColumn(1);
    single.engine.JoinSort();
    QCOMPARE(single.engine.WorkList().GetSortKey(), uint32_t(SortNone));
}

void FileListTest::deleteKeyAndRightClick() {
    ListFixture fixture(AlgoMd5);
    for (const char* name : {"a", "b", "zb"}) fixture.Add(name);
    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    list.RefreshItemCount();
    QSignalSpy commands(&list, &CFileListCtrl::CommandRequested);
    QSignalSpy menus(&list, &CFileListCtrl::ContextMenuRequested);

    QTest::keyClick(&list, Qt::Key_Delete);
    QCOMPARE(commands.count(), 1);
    QCOMPARE(commands.at(0).at(0).toInt(), 2034);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(commands.count(), 1);
    // Letters do not search the rows' texts.
    list.setCurrentIndex(list.Model()->index(0, 1));
    QTest::keyClicks(&list, QStringLiteral("zb"));
    QCOMPARE(list.currentIndex().row(), 0);

    const QPoint at(10, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    QCOMPARE(menus.count(), 1);
    QCOMPARE(menus.at(0).at(0).toPoint(), list.viewport()->mapToGlobal(at));
}

void FileListTest::growthPaintsOnlyNewRowsAndProgressCellAlone() {
    ListFixture fixture(AlgoMd5);
    std::vector<FileEntry*> entries;
    for (int i = 0; i < 4; ++i) entries.push_back(fixture.Add("f" + std::to_string(i)));
    CFileListCtrl list(fixture.engine, fixture.settings);
    QAbstractItemModelTester tester(list.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.InitialUpdate();
    list.RefreshItemCount();
    list.resize(800, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTRY_VERIFY(!list.viewport()->visibleRegion().isEmpty());
    PaintRecorder recorder(list.viewport());
    FlushPaints();

    const auto rowsRect = [&](int first, int last) {
        const int top = list.rowViewportPosition(first);
        const int bottom = list.rowViewportPosition(last) + list.rowHeight(last);
        return QRect(0, top, list.viewport()->width(), bottom - top);
    };

    // Growth: the four old rows are not painted again.
    recorder.painted = QRegion();
    recorder.paints = 0;
    for (int i = 4; i < 7; ++i) entries.push_back(fixture.Add("g" + std::to_string(i)));
    list.RefreshItemCount();
    QCOMPARE(list.Model()->rowCount(), 7);
    QTRY_VERIFY(recorder.paints > 0);
    FlushPaints();
    QVERIFY(!recorder.painted.intersects(rowsRect(0, 3)));
    QVERIFY(recorder.painted.intersects(rowsRect(4, 6)));

    // The progress timer's repaint: one cell.
    recorder.painted = QRegion();
    recorder.paints = 0;
    entries[2]->status = EntryHashing;
    list.InvalidateProgressCell(entries[2]);
    QTRY_VERIFY(recorder.paints > 0);
    const QRect cell = list.visualRect(list.Model()->index(2, 5));
    QCOMPARE(recorder.painted.boundingRect(), cell);

    // A file that starts or ends: its row.
    recorder.painted = QRegion();
    recorder.paints = 0;
    list.RedrawEntryRow(entries[5]);
    QTRY_VERIFY(recorder.paints > 0);
    QCOMPARE(recorder.painted.boundingRect(), rowsRect(5, 5));

    // A shrink repaints everything.
    recorder.painted = QRegion();
    recorder.paints = 0;
    const int32_t positions[] = {0, 1};
    QVERIFY(fixture.engine.WorkList().RemoveEntries(positions, 2));
    list.RefreshItemCount();
    QCOMPARE(list.Model()->rowCount(), 5);
    QTRY_VERIFY(recorder.paints > 0);
    QVERIFY(recorder.painted.contains(rowsRect(0, 4)));
    QCOMPARE(list.Model()->data(list.Model()->index(0, 1)).toString(), QStringLiteral("f2"));
}

void FileListTest::selectionIndices() {
    ListFixture fixture(AlgoMd5);
    for (int i = 0; i < 6; ++i) fixture.Add("f" + std::to_string(i));
    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    list.RefreshItemCount();
    QVERIFY(list.GetSelectedIndices(true).empty());
    QCOMPARE(list.GetFirstSelected(), -1);

    list.SelectAll();
    QCOMPARE(list.GetSelectedIndices(true), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    list.DeselectAll();
    QVERIFY(list.GetSelectedIndices(true).empty());
    QVERIFY(!list.currentIndex().isValid());

    QItemSelectionModel* selection = list.selectionModel();
    const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    selection->select(list.Model()->index(4, 0), flags);
    selection->select(list.Model()->index(1, 0), flags);
    selection->select(QItemSelection(list.Model()->index(2, 0), list.Model()->index(4, 0)), flags);
    QCOMPARE(list.GetSelectedIndices(true), (std::vector<int32_t>{1, 2, 3, 4}));
    QCOMPARE(list.GetSelectedIndices(false), (std::vector<int32_t>{4, 3, 2, 1}));
    QCOMPARE(list.GetFirstSelected(), 1);
}

void FileListTest::headerHeightFollowsFont() {
    ListFixture fixture(AlgoMd5);
    fixture.settings.LV_FontPoint = 90;
    fixture.settings.LV_GridLines = 0;
    CFileListCtrl list(fixture.engine, fixture.settings);
    list.InitialUpdate();
    QVERIFY(!list.showGrid());
    QCOMPARE(list.font().pointSizeF(), 9.0);
    const int small = list.horizontalHeader()->height();
    QCOMPARE(small, QFontMetrics(list.font()).height() + 4);

    fixture.settings.LV_FontPoint = 240;
    fixture.settings.LV_GridLines = 1;
    list.ApplyListStyle();
    QVERIFY(list.showGrid());
    QCOMPARE(list.horizontalHeader()->height(), QFontMetrics(list.font()).height() + 4);
    QVERIFY(list.horizontalHeader()->height() > small);
    QVERIFY(list.verticalHeader()->defaultSectionSize() > QFontMetrics(list.font()).height());
}

QTEST_MAIN(FileListTest)
#include "file_list_test.moc"
