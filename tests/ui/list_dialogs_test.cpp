#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "settings/app_settings.h"
#include "settings/list_format.h"
#include "ui/common/ui_text.h"
#include "ui/dialogs/input_dlg.h"
#include "ui/dialogs/output_dlg.h"
#include "ui/support/drop_events.h"
#include "ui/support/fake_ui_services.h"

using namespace velquist;

namespace {

using Strings = std::vector<std::string>;

QPushButton* ButtonWithText(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

QPushButton* NamedButton(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

void ClickRun(QDialog* dialog) {
    ButtonWithText(dialog, QStringLiteral("실행"))->click();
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

}  // namespace

class ListDialogsTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inputShowsHistoryAndSubfolder();
    void inputRun_data();
    void inputRun();
    void outputBoxesFromSettings_data();
    void outputBoxesFromSettings();
    void outputRunNeedsPathAndFormat();
    void drops_data();
    void drops();
    void choosers();
};

void ListDialogsTest::inputShowsHistoryAndSubfolder() {
    FakeUiServices ui;
    AppSettings settings;
    settings.AddInputHistory("/old/");
    settings.AddInputHistory("/new/a.bin");
    settings.AddOutputHistory("/lists/x.md5");
    settings.Subfolder = 1;
    CInputDlg dlg(settings);

    QCOMPARE(dlg.windowTitle(), QStringLiteral("입력파일 선택"));
    QCOMPARE(dlg.PathBox()->count(), 2);
    QCOMPARE(dlg.PathBox()->itemText(0), QStringLiteral("/new/a.bin"));
    QCOMPARE(dlg.PathBox()->itemText(1), QStringLiteral("/old/"));
    QVERIFY(dlg.PathBox()->currentText().isEmpty());
    QVERIFY(dlg.SubfolderBox()->isChecked());
    QCOMPARE(dlg.SubfolderBox()->text(), QStringLiteral("하위폴더 포함"));

    settings.Subfolder = 0;
    CInputDlg unchecked(settings);
    QVERIFY(!unchecked.SubfolderBox()->isChecked());
}

void ListDialogsTest::inputRun_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("subfolder");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Strings>("paths");
    QTest::addColumn<Strings>("history");  // before: {"/b/", "/a/"}

    QTest::newRow("empty beeps") << "" << true << false << Strings{"/kept"}
                                 << Strings{"/b/", "/a/"};
    QTest::newRow("folder with subfolders")
        << "/data/" << true << true << Strings{"/data/"} << Strings{"/data/", "/b/", "/a/"};
    QTest::newRow("two quoted paths, no subfolders")
        << "\"/x/1.bin\" \"/y/\"" << false << true << Strings{"/x/1.bin", "/y/"}
        << Strings{"\"/x/1.bin\" \"/y/\"", "/b/", "/a/"};
    QTest::newRow("known text moves to the head")
        << "/a/" << false << true << Strings{"/a/"} << Strings{"/a/", "/b/"};
}

void ListDialogsTest::inputRun() {
    QFETCH(QString, text);
    QFETCH(bool, subfolder);
    QFETCH(bool, accepted);
    QFETCH(Strings, paths);
    QFETCH(Strings, history);
    FakeUiServices ui;
    AppSettings settings;
    settings.AddInputHistory("/a/");
    settings.AddInputHistory("/b/");
    settings.inputPaths = {"/kept"};
    settings.Subfolder = subfolder ? 0 : 1;
    CInputDlg dlg(settings);
    dlg.show();

    dlg.PathBox()->setEditText(text);
    dlg.SubfolderBox()->setChecked(subfolder);
    ClickRun(&dlg);

    QCOMPARE(ui.beeps, accepted ? 0 : 1);
    QCOMPARE(dlg.isVisible(), !accepted);
    QCOMPARE(dlg.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(settings.inputPaths, paths);
    QCOMPARE(settings.InComboBox.entries, history);
    // A refused run leaves "Subfolder" as it was.
    QCOMPARE(settings.Subfolder, accepted == subfolder ? 1 : 0);
}

void ListDialogsTest::outputBoxesFromSettings_data() {
    QTest::addColumn<int>("formats");
    QTest::newRow("WinCRC and alst") << int(kListWinCrc | kListFormat2);
    QTest::newRow("lft alone") << int(kListFctByCrc);
    QTest::newRow("GNU and SFV") << int(kListGnu | kListSfv);
    QTest::newRow("every format") << int(kEveryListFormat);
}

void ListDialogsTest::outputBoxesFromSettings() {
    QFETCH(int, formats);
    FakeUiServices ui;
    AppSettings settings;
    settings.SetListFormats(formats);
    settings.AddOutputHistory("/lists/one.md5");
    settings.AddInputHistory("/data/");
    COutputDlg dlg(settings);

    QCOMPARE(dlg.windowTitle(), QStringLiteral("해쉬 리스트 작성"));
    const QStringList labels{"WinCRC",        "폴더비교 툴 by CRC (*.lft)",
                             "형식1 (*.lst)", "형식2 (*.alst)",
                             "GNU (*sums)",   "BSD (*.sums)",
                             "SFV (*.sfv)"};
    for (int i = 0; i < kFormatCount; ++i) {
        QCOMPARE(dlg.FormatBox(i)->text(), labels[i]);
        QCOMPARE(dlg.FormatBox(i)->isChecked(), ((formats >> i) & 1) != 0);
    }
    QCOMPARE(dlg.PathBox()->count(), 1);
    QCOMPARE(dlg.PathBox()->itemText(0), QStringLiteral("/lists/one.md5"));
    QVERIFY(dlg.PathBox()->currentText().isEmpty());
}

void ListDialogsTest::outputRunNeedsPathAndFormat() {
    FakeUiServices ui;
    AppSettings settings;
    settings.SetListFormats(kListWinCrc | kListBsd);
    settings.OutTxtXor = 1;
    COutputDlg dlg(settings);
    dlg.show();

    // A path is needed, even with formats chosen.
    ClickRun(&dlg);
    QCOMPARE(ui.beeps, 1);
    // Then at least one format.
    dlg.PathBox()->setEditText(QStringLiteral("/out/list"));
    for (int i = 0; i < kFormatCount; ++i) dlg.FormatBox(i)->setChecked(false);
    ClickRun(&dlg);
    QCOMPARE(ui.beeps, 2);
    QVERIFY(dlg.isVisible());
    QVERIFY(settings.outputPath.empty());
    QCOMPARE(settings.ListFormatFromSettings(), kListWinCrc | kListBsd);

    dlg.FormatBox(1)->setChecked(true);
    dlg.FormatBox(5)->setChecked(true);
    ClickRun(&dlg);
    QCOMPARE(ui.beeps, 2);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(settings.outputPath, std::string("/out/list"));
    QCOMPARE(settings.FCTbyCRC, 1);
    QCOMPARE(settings.BSD, 1);
    QCOMPARE(settings.ListFormatFromSettings(), kListFctByCrc | kListBsd);
    QCOMPARE(settings.OutTxtXor, 1);
    // What was typed heads the history, not the names the writers make of it.
    QCOMPARE(settings.OutComboBox.entries, std::vector<std::string>{"/out/list"});
}

// "@" stands for the scratch folder.
void ListDialogsTest::drops_data() {
    QTest::addColumn<bool>("output");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QString>("text");

    QTest::newRow("input: folder and file")
        << false << QStringList{"sub/", "a.txt"} << "\"@/sub/\" \"@/a.txt\"";
    QTest::newRow("input: one file") << false << QStringList{"a.txt"} << "@/a.txt";
    QTest::newRow("output: two files") << true << QStringList{"a.md5", "b.md5"} << "@/a.md5";
    QTest::newRow("output: folder") << true << QStringList{"sub/"} << "@/sub/";
}

void ListDialogsTest::drops() {
    QFETCH(bool, output);
    QFETCH(QStringList, dropped);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeUiServices ui;
    AppSettings settings;
    std::unique_ptr<QDialog> dlg;
    QComboBox* box = nullptr;
    if (output) {
        auto* made = new COutputDlg(settings);
        box = made->PathBox();
        dlg.reset(made);
    } else {
        auto* made = new CInputDlg(settings);
        box = made->PathBox();
        dlg.reset(made);
    }
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));

    QMimeData data;
    data.setUrls(MakeEntries(dir, dropped));
    // A drop on the box itself lands on the dialog as well.
    QVERIFY(DragAndDrop(dlg.get(), CenterOf(dlg.get(), box), data));
    QCOMPARE(box->currentText(), text.replace(QLatin1Char('@'), dir.path()));
}

void ListDialogsTest::choosers() {
    FakeUiServices ui;
    AppSettings settings;
    CInputDlg input(settings);
    input.PathBox()->setEditText(QStringLiteral("\"/a/x.txt\" \"/b\""));
    ui.chooserAnswers = {{"/q"}, {"/p/1", "/p/2", "/p/3"}};
    NamedButton(&input, "pathFolder")->click();
    QCOMPARE(input.PathBox()->currentText(), QStringLiteral("/q/"));
    NamedButton(&input, "pathBrowse")->click();
    QCOMPARE(input.PathBox()->currentText(), QStringLiteral("\"/p/1\" \"/p/2\" \"/p/3\""));
    NamedButton(&input, "pathBrowse")->click();  // cancelled
    QCOMPARE(input.PathBox()->currentText(), QStringLiteral("\"/p/1\" \"/p/2\" \"/p/3\""));

    COutputDlg output(settings);
    output.PathBox()->setEditText(QStringLiteral("/lists/old.md5"));
    ui.chooserAnswers = {{"/lists/new.sha1"}, {"/out"}};
    NamedButton(&output, "pathBrowse")->click();
    QCOMPARE(output.PathBox()->currentText(), QStringLiteral("/lists/new.sha1"));
    NamedButton(&output, "pathFolder")->click();
    QCOMPARE(output.PathBox()->currentText(), QStringLiteral("/out/"));
    // Cancelled choosers change nothing.
    NamedButton(&output, "pathBrowse")->click();
    NamedButton(&output, "pathFolder")->click();
    QCOMPARE(output.PathBox()->currentText(), QStringLiteral("/out/"));

    QCOMPARE(ui.choosers.size(), size_t(7));
    // The folder chooser starts in the folder of the box's first path.
    QCOMPARE(ui.choosers[0].title, QStringLiteral("입력폴더를 지정해주세요       "));
    QCOMPARE(ui.choosers[0].start, QStringLiteral("/a/"));
    QCOMPARE(ui.choosers[1].title, QStringLiteral("파일찾기        "));
    QCOMPARE(ui.choosers[1].start, QStringLiteral("/q/"));
    QCOMPARE(ui.choosers[1].filter, AllFilesFilter());
    QCOMPARE(ui.choosers[3].title, QStringLiteral("出力ファイル指定"));
    QCOMPARE(ui.choosers[3].start, QStringLiteral("/lists/old.md5"));
    QCOMPARE(ui.choosers[3].filter, HashTextFilter());
    QCOMPARE(ui.choosers[4].title, QStringLiteral("出力フォルダを指定してください"));
    QCOMPARE(ui.choosers[4].start, QStringLiteral("/lists/"));
}

QTEST_MAIN(ListDialogsTest)
#include "list_dialogs_test.moc"
