#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <cerrno>
#include <string>
#include <vector>

#include "algo/algorithm_set.h"
#include "platform/process.h"
#include "settings/app_settings.h"
#include "settings/list_format.h"
#include "ui/common/ui_text.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/dialogs/convert_dlg.h"
#include "ui/dialogs/hash_speed_dlg.h"
#include "ui/support/drop_events.h"
#include "ui/support/fake_ui_services.h"

using namespace velquist;

namespace {

QPushButton* ButtonWithText(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

QPushButton* NamedButton(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Makes the named entries in dir (a trailing '/' makes a folder) and returns their URLs, folders
// without their slash, as a file manager hands them over.
QList<QUrl> MakeEntries(const QTemporaryDir& dir, const QStringList& names) {
    QList<QUrl> urls;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            urls << QUrl::fromLocalFile(path.chopped(1));
        } else {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            urls << QUrl::fromLocalFile(path);
        }
    }
    return urls;
}

// A point of the dialog's margin, where no control lies.
QPoint Background(QWidget* dialog) {
    const QPoint at(1, dialog->height() / 2);
    return dialog->childAt(at) == nullptr ? at : QPoint(1, 1);
}

QPoint DropPoint(QWidget* dialog, QWidget* firstBox, QWidget* secondBox, const QString& where) {
    if (where == QLatin1String("first")) return CenterOf(dialog, firstBox);
    if (where == QLatin1String("second")) return CenterOf(dialog, secondBox);
    return Background(dialog);
}

int CurrentNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : -1000;
}

// Whether the first entry of a chooser's filter shows a file of that name, letter case as it
// is (some desktops' choosers compare it).
bool FirstFilterShows(const QString& filter, const QString& name) {
    const QString first = filter.section(QStringLiteral(";;"), 0, 0);
    const QString patterns = first.mid(first.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern));
        if (wildcard.match(name).hasMatch()) return true;
    }
    return false;
}

// Every kind of list the program reads, by the names they come with.
const QStringList kReadableListNames{
    QStringLiteral("SHA256SUMS"), QStringLiteral("photos.sha256sums"), QStringLiteral("MD5SUMS"),
    QStringLiteral("all.sums"),   QStringLiteral("disk.sfv"),          QStringLiteral("a.rmd160"),
    QStringLiteral("a.crc32"),    QStringLiteral("tree.md5.lst"),      QStringLiteral("tree.alst"),
    QStringLiteral("tree.sha512.lft")};

}  // namespace

class DialogsTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compareListsHistoriesInTheirBoxes();
    void compareRefusesEmptyHashFile();
    void compareAcceptsEmptyTargets();
    void compareDrop_data();
    void compareDrop();
    void compareChoosers();
    void dragsNeedLocalFiles();
    void convertFormats_data();
    void convertFormats();
    void convertDrop_data();
    void convertDrop();
    void convertChoosers();
    void speedReport();
};

void DialogsTest::compareListsHistoriesInTheirBoxes() {
    FakeUiServices ui;
    AppSettings settings;
    settings.AddOutputHistory("/lists/old.md5");
    settings.AddOutputHistory("/lists/new.sha1");
    settings.AddInputHistory("/data/");
    settings.Subfolder = 1;
    CCompareDlg dlg(settings);

    QCOMPARE(dlg.windowTitle(), QStringLiteral("비교"));
    QCOMPARE(dlg.HashFileBox()->count(), 2);
    QCOMPARE(dlg.HashFileBox()->itemText(0), QStringLiteral("/lists/new.sha1"));
    QCOMPARE(dlg.HashFileBox()->itemText(1), QStringLiteral("/lists/old.md5"));
    QCOMPARE(dlg.TargetsBox()->count(), 1);
    QCOMPARE(dlg.TargetsBox()->itemText(0), QStringLiteral("/data/"));
    QVERIFY(dlg.HashFileBox()->currentText().isEmpty());
    QVERIFY(dlg.SubfolderBox()->isChecked());

    dlg.SetHashFile(QStringLiteral("/x/list.md5"));
    dlg.SetTargets(QStringLiteral("\"/x/a\" \"/x/b\""));
    QCOMPARE(dlg.HashFileBox()->currentText(), QStringLiteral("/x/list.md5"));
    QCOMPARE(dlg.TargetsBox()->currentText(), QStringLiteral("\"/x/a\" \"/x/b\""));
}

void DialogsTest::compareRefusesEmptyHashFile() {
    FakeUiServices ui;
    AppSettings settings;
    CCompareDlg dlg(settings);
    dlg.show();
    dlg.SetTargets(QStringLiteral("/data/"));

    ButtonWithText(&dlg, QStringLiteral("실행"))->click();

    QCOMPARE(ui.beeps, 1);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(settings.InComboBox.entries.empty());
    QVERIFY(settings.OutComboBox.entries.empty());
}

void DialogsTest::compareAcceptsEmptyTargets() {
    FakeUiServices ui;
    AppSettings settings;
    CCompareDlg dlg(settings);
    dlg.show();
    dlg.SetHashFile(QStringLiteral("/lists/all.alst"));
    dlg.SubfolderBox()->setChecked(true);

    ButtonWithText(&dlg, QStringLiteral("실행"))->click();

    QCOMPARE(ui.beeps, 0);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.hashFile, QStringLiteral("/lists/all.alst"));
    QVERIFY(dlg.targets.isEmpty());
    QCOMPARE(settings.OutComboBox.entries, std::vector<std::string>{"/lists/all.alst"});
    QVERIFY(settings.InComboBox.entries.empty());
    QCOMPARE(settings.Subfolder, 1);

    // The box's state is stored either way, so clearing it sticks too.
    CCompareDlg again(settings);
    again.SetHashFile(QStringLiteral("/lists/all.alst"));
    again.SetTargets(QStringLiteral("/data/x.bin"));
    again.SubfolderBox()->setChecked(false);
    again.accept();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(again.targets, QStringLiteral("/data/x.bin"));
    QCOMPARE(settings.Subfolder, 0);
    QCOMPARE(settings.InComboBox.entries, std::vector<std::string>{"/data/x.bin"});
}

// "@" stands for the scratch folder; "first" is the hash file box, "second" the targets box.
void DialogsTest::compareDrop_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("hashFile");
    QTest::addColumn<QString>("targets");

    // clang-format off
    QTest::newRow("hash list on background")
        << "background" << QStringList{"list.sha1"} << "@/list.sha1" << "";
    QTest::newRow("upper-case hash list on background")
        << "background" << QStringList{"LIST.ALST"} << "@/LIST.ALST" << "";
    QTest::newRow("other file on background")
        << "background" << QStringList{"list.txt"} << "" << "@/list.txt";
    QTest::newRow("hash list among others on background")
        << "background" << QStringList{"a.md5", "b.bin"} << "" << "\"@/a.md5\" \"@/b.bin\"";
    QTest::newRow("folder on background") << "background" << QStringList{"sub/"} << "" << "@/sub/";
    QTest::newRow("three files on hash file box")
        << "first" << QStringList{"a.txt", "b.md5", "c.md5"} << "@/a.txt" << "";
    QTest::newRow("folder on hash file box") << "first" << QStringList{"sub/"} << "@/sub/" << "";
    QTest::newRow("hash list on targets box")
        << "second" << QStringList{"list.sha1"} << "" << "@/list.sha1";
    QTest::newRow("two files on targets box")
        << "second" << QStringList{"a.txt", "b.txt"} << "" << "\"@/a.txt\" \"@/b.txt\"";
    QTest::newRow("file and folder on targets box")
        << "second" << QStringList{"a.txt", "sub/"} << "" << "\"@/a.txt\" \"@/sub/\"";
    // clang-format on
}

void DialogsTest::compareDrop() {
    QFETCH(QString, where);
    QFETCH(QStringList, dropped);
    QFETCH(QString, hashFile);
    QFETCH(QString, targets);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeUiServices ui;
    AppSettings settings;
    CCompareDlg dlg(settings);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    QMimeData data;
    data.setUrls(MakeEntries(dir, dropped));
    data.setText(data.urls().front().toLocalFile());  // file managers add the text as well
    const QPoint at = DropPoint(&dlg, dlg.HashFileBox(), dlg.TargetsBox(), where);
    QVERIFY(DragAndDrop(&dlg, at, data));

    QCOMPARE(dlg.HashFileBox()->currentText(), hashFile.replace(QLatin1Char('@'), dir.path()));
    QCOMPARE(dlg.TargetsBox()->currentText(), targets.replace(QLatin1Char('@'), dir.path()));
}

void DialogsTest::compareChoosers() {
    FakeUiServices ui;
    AppSettings settings;
    CCompareDlg dlg(settings);
    dlg.SetHashFile(QStringLiteral("/lists/old.md5"));
    dlg.SetTargets(QStringLiteral("\"/data/a/x.bin\" \"/other/y.bin\""));

    ui.chooserAnswers = {
        {"/lists/new.sha1"}, {"/lists/more"}, {"/pick/1.bin", "/pick/2.bin"}, {"/folder"}};
    NamedButton(&dlg, "hashFileBrowse")->click();
    QCOMPARE(dlg.HashFileBox()->currentText(), QStringLiteral("/lists/new.sha1"));
    NamedButton(&dlg, "hashFileFolder")->click();
    QCOMPARE(dlg.HashFileBox()->currentText(), QStringLiteral("/lists/more/"));
    NamedButton(&dlg, "targetsBrowse")->click();
    QCOMPARE(dlg.TargetsBox()->currentText(), QStringLiteral("\"/pick/1.bin\" \"/pick/2.bin\""));
    NamedButton(&dlg, "targetsFolder")->click();
    QCOMPARE(dlg.TargetsBox()->currentText(), QStringLiteral("/folder/"));
    // Cancelled choosers leave the boxes alone.
    NamedButton(&dlg, "hashFileBrowse")->click();
    NamedButton(&dlg, "targetsBrowse")->click();
    QCOMPARE(dlg.HashFileBox()->currentText(), QStringLiteral("/lists/more/"));
    QCOMPARE(dlg.TargetsBox()->currentText(), QStringLiteral("/folder/"));

    const QString hashTitle = QStringLiteral("ハッシュTextファイル指定");
    const QString targetTitle = QStringLiteral("比較対象ファイル指定");
    QCOMPARE(ui.choosers.size(), size_t(6));
    QCOMPARE(ui.choosers[0].title, hashTitle);
    QCOMPARE(ui.choosers[0].start, QStringLiteral("/lists/old.md5"));
    QVERIFY(ui.choosers[0].filter.startsWith(QStringLiteral("すべてのハッシュTextファイル (")));
    QVERIFY(ui.choosers[0].filter.endsWith(QStringLiteral(";;") + AllFilesFilter()));
    for (const QString& name : kReadableListNames) {
        QVERIFY2(FirstFilterShows(ui.choosers[0].filter, name), qPrintable(name));
    }
    QVERIFY(!FirstFilterShows(ui.choosers[0].filter, QStringLiteral("photo.jpg")));
    QCOMPARE(ui.choosers[1].title, hashTitle);
    QCOMPARE(ui.choosers[1].start, QStringLiteral("/lists/"));
    QCOMPARE(ui.choosers[2].title, targetTitle);
    QCOMPARE(ui.choosers[2].start, QStringLiteral("/data/a/"));
    QCOMPARE(ui.choosers[2].filter, AllFilesFilter());
    QCOMPARE(ui.choosers[3].title, targetTitle);
    QCOMPARE(ui.choosers[3].start, QStringLiteral("/pick/"));
}

void DialogsTest::dragsNeedLocalFiles() {
    FakeUiServices ui;
    AppSettings settings;
    CCompareDlg compare(settings);
    CConvertDlg convert(settings);
    for (QDialog* dlg : {static_cast<QDialog*>(&compare), static_cast<QDialog*>(&convert)}) {
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.org/list.md5"))});
        QVERIFY(!DragAndDrop(dlg, Background(dlg), remote));
        QMimeData text;
        text.setText(QStringLiteral("/tmp/list.md5"));
        QVERIFY(!DragAndDrop(dlg, Background(dlg), text));
        QMimeData local;
        local.setUrls({QUrl(QStringLiteral("https://example.org/a.md5")),
                       QUrl::fromLocalFile(QStringLiteral("/tmp/b.md5"))});
        QVERIFY(DragAndDrop(dlg, Background(dlg), local));
    }
    // Only the local file of the mixed drop arrived.
    QCOMPARE(compare.HashFileBox()->currentText(), QStringLiteral("/tmp/b.md5"));
    QCOMPARE(convert.SourceBox()->currentText(), QStringLiteral("/tmp/b.md5"));
}

void DialogsTest::convertFormats_data() {
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<int>("formats");  // 0: refused

    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("WinCRC") << QList<int>{0} << int(kListWinCrc);
    QTest::newRow("lft and alst") << QList<int>{1, 3} << int(kListFctByCrc | kListFormat2);
    QTest::newRow("lst") << QList<int>{2} << int(kListFormat1);
    QTest::newRow("our four") << QList<int>{0, 1, 2, 3} << int(kAllListFormats);
    QTest::newRow("GNU and SFV") << QList<int>{4, 6} << int(kListGnu | kListSfv);
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4, 5, 6} << int(kEveryListFormat);
}

void DialogsTest::convertFormats() {
    QFETCH(QList<int>, checked);
    QFETCH(int, formats);
    FakeUiServices ui;
    AppSettings settings;
    settings.AddOutputHistory("/lists/older.lst");
    CConvertDlg dlg(settings);
    dlg.show();

    QCOMPARE(dlg.windowTitle(), QStringLiteral("해쉬리스트 변환"));
    const QStringList labels{"WinCRC",      "폴더비교 툴 by CRC (*.lft)", "형식1 (*.lst)",
                             "형식2 (*.alst)", "GNU (*sums)", "BSD (*.sums)", "SFV (*.sfv)"};
    for (int i = 0; i < labels.size(); ++i) {
        QCOMPARE(dlg.FormatBox(i)->text(), labels[i]);
        QVERIFY(!dlg.FormatBox(i)->isChecked());
    }
    // Both boxes offer the lists written before.
    QCOMPARE(dlg.SourceBox()->itemText(0), QStringLiteral("/lists/older.lst"));
    QCOMPARE(dlg.DestinationBox()->itemText(0), QStringLiteral("/lists/older.lst"));

    dlg.SourceBox()->setEditText(QStringLiteral("/lists/in.md5"));
    dlg.DestinationBox()->setEditText(QStringLiteral("/lists/out.txt"));
    for (int index : checked) dlg.FormatBox(index)->setChecked(true);
    ButtonWithText(&dlg, QStringLiteral("실행"))->click();

    if (formats == 0) {
        QCOMPARE(ui.beeps, 1);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(settings.OutComboBox.entries, std::vector<std::string>{"/lists/older.lst"});
        return;
    }
    QCOMPARE(ui.beeps, 0);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.formats, formats);
    QCOMPARE(dlg.source, QStringLiteral("/lists/in.md5"));
    QCOMPARE(dlg.destination, QStringLiteral("/lists/out.txt"));
    QCOMPARE(settings.OutComboBox.entries,
             (std::vector<std::string>{"/lists/in.md5", "/lists/older.lst"}));
    // The next dialog starts from these inputs, as it must after a conversion that failed.
    CConvertDlg again(settings);
    QCOMPARE(again.SourceBox()->currentText(), QStringLiteral("/lists/in.md5"));
    QCOMPARE(again.DestinationBox()->currentText(), QStringLiteral("/lists/out.txt"));
    for (int i = 0; i < kFormatCount; ++i) QCOMPARE(again.FormatBox(i)->isChecked(), checked.contains(i));
}

// "@" stands for the scratch folder; "first" is the source box, "second" the destination box,
// which start out as "src" and "dst".
void DialogsTest::convertDrop_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");

    // clang-format off
    QTest::newRow("list on background")
        << "background" << QStringList{"a.md5"} << "@/a.md5" << "@/a.txt";
    QTest::newRow("name without extension on background")
        << "background" << QStringList{"list"} << "@/list" << "@/list.txt";
    QTest::newRow("two lists on background")
        << "background" << QStringList{"b.lst", "a.md5"} << "@/b.lst" << "@/b.txt";
    QTest::newRow("folder on background") << "background" << QStringList{"out/"} << "src"
                                          << "@/out/";
    QTest::newRow("two lists on source box")
        << "first" << QStringList{"b.sha1", "a.md5"} << "@/b.sha1" << "dst";
    QTest::newRow("list on destination box")
        << "second" << QStringList{"a.md5"} << "src" << "@/a.md5";
    QTest::newRow("folder on destination box") << "second" << QStringList{"out/"} << "src"
                                               << "@/out/";
    // clang-format on
}

void DialogsTest::convertDrop() {
    QFETCH(QString, where);
    QFETCH(QStringList, dropped);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeUiServices ui;
    AppSettings settings;
    CConvertDlg dlg(settings);
    dlg.SourceBox()->setEditText(QStringLiteral("src"));
    dlg.DestinationBox()->setEditText(QStringLiteral("dst"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    QMimeData data;
    data.setUrls(MakeEntries(dir, dropped));
    data.setText(data.urls().front().toLocalFile());  // file managers add the text as well
    const QPoint at = DropPoint(&dlg, dlg.SourceBox(), dlg.DestinationBox(), where);
    QVERIFY(DragAndDrop(&dlg, at, data));

    QCOMPARE(dlg.SourceBox()->currentText(), source.replace(QLatin1Char('@'), dir.path()));
    QCOMPARE(dlg.DestinationBox()->currentText(),
             destination.replace(QLatin1Char('@'), dir.path()));
}

void DialogsTest::convertChoosers() {
    FakeUiServices ui;
    AppSettings settings;
    CConvertDlg dlg(settings);
    dlg.SourceBox()->setEditText(QStringLiteral("/lists/in.md5"));
    dlg.DestinationBox()->setEditText(QStringLiteral("/lists/out.txt"));
    const QList<QPushButton*> browse{NamedButton(&dlg, "sourceBrowse"),
                                     NamedButton(&dlg, "destinationBrowse")};
    QVERIFY(browse[0] != nullptr && browse[1] != nullptr);

    // Cancelled first: the boxes keep their texts.
    browse[0]->click();
    browse[1]->click();
    QCOMPARE(dlg.SourceBox()->currentText(), QStringLiteral("/lists/in.md5"));
    QCOMPARE(dlg.DestinationBox()->currentText(), QStringLiteral("/lists/out.txt"));

    ui.chooserAnswers = {{"/other/list.sha1"}, {"/other/new"}};
    browse[0]->click();
    browse[1]->click();
    QCOMPARE(dlg.SourceBox()->currentText(), QStringLiteral("/other/list.sha1"));
    QCOMPARE(dlg.DestinationBox()->currentText(), QStringLiteral("/other/new"));

    QCOMPARE(ui.choosers.size(), size_t(4));
    for (size_t i = 0; i < ui.choosers.size(); ++i) {
        const bool isSource = i % 2 == 0;
        QCOMPARE(ui.choosers[i].title,
                 isSource ? QStringLiteral("変換元") : QStringLiteral("保存先"));
        if (isSource) {
            // A list to read: every kind is shown.
            for (const QString& name : kReadableListNames) {
                QVERIFY2(FirstFilterShows(ui.choosers[i].filter, name), qPrintable(name));
            }
        } else {
            QCOMPARE(ui.choosers[i].filter, HashTextFilter());
        }
    }
    QCOMPARE(ui.choosers[0].start, QStringLiteral("/lists/in.md5"));
    QCOMPARE(ui.choosers[1].start, QStringLiteral("/lists/out.txt"));
}

void DialogsTest::speedReport() {
    FakeUiServices ui;
    CHashSpeedDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("해쉬 계산속도 측정"));
    const QString intro = QStringLiteral(
        "測定開始ボタンを押すと、この画面に計測した速度が表示されます。各ハッシュの速度の表示の後、"
        "CRC16を100としたその他のハッシュとの相対速度の比較が表示されます。\n\n");
    QCOMPARE(dlg.Output()->toPlainText(), intro);

    const int niceBefore = CurrentNice();
    dlg.Measure();
    const int niceAfter = CurrentNice();
    QVERIFY(dlg.StartButton()->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Real-time may be refused and the class it returns to may be too; either way the process
    // must not stay raised.
    QVERIFY2(niceAfter == niceBefore || niceAfter == NiceValueOf(NormalPriorityClass),
             qPrintable(QStringLiteral("nice %1 before, %2 after").arg(niceBefore).arg(niceAfter)));
    QVERIFY(niceAfter != NiceValueOf(RealtimePriorityClass) ||
            niceBefore == NiceValueOf(RealtimePriorityClass));

    dlg.StartButton()->click();  // the button runs the same measurement
    QVERIFY(dlg.StartButton()->isEnabled());

    QString report;
    // Each comparison figure beside its algorithm, with a decimal below 10.
    QString relative = QStringLiteral("CRC16 100");
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        const char* label = algorithm.label;
        report += QString::fromLatin1(label) + QStringLiteral(R"( : \d+\.\dMB/s  \[\d+\.\dms\]\n)");
        if (QLatin1String(label) != QLatin1String("CRC16")) {
            relative += QStringLiteral(" : ") + QString::fromLatin1(label) +
                        QStringLiteral(R"( (?:\d\.\d|\d\d+))");
        }
    }
    relative += QStringLiteral(R"(\n)");
    report += QStringLiteral(R"(\n比較 \(sec\)\n)") + relative +
              QStringLiteral(R"(\n比較 \(MB/s\)\n)") + relative;
    const QRegularExpression whole(QStringLiteral("\\A") + QRegularExpression::escape(intro) +
                                   report + QStringLiteral(R"(\n\n)") + report +
                                   QStringLiteral("\\z"));
    const QString text = dlg.Output()->toPlainText();
    QVERIFY2(whole.match(text).hasMatch(), qPrintable(text));

    // At the first size the speed lines do not wrap (the length of the comparison lines depends
    // on the machine).
    int speedLines = 0;
    for (QTextBlock block = dlg.Output()->document()->firstBlock(); block.isValid();
         block = block.next()) {
        if (!block.text().contains(QStringLiteral("MB/s  ["))) continue;
        ++speedLines;
        QVERIFY2(block.lineCount() == 1, qPrintable(block.text()));
    }
    QCOMPARE(speedLines, 2 * kAlgorithmCount);  // two reports

    // The report is no input: Enter reaches the default button, which measures again.
    QVERIFY(dlg.Output()->isReadOnly());
    dlg.Output()->setFocus();
    QTest::keyClick(dlg.Output(), Qt::Key_Return);
    QVERIFY(dlg.Output()->toPlainText().size() > text.size());
    QVERIFY(dlg.Output()->toPlainText().startsWith(text));

    ButtonWithText(&dlg, QStringLiteral("닫기"))->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
