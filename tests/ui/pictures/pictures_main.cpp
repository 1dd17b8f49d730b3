// Renders every window and dialog into PNG files so that a person can look at them: run by
// scripts/pictures under a virtual X display with a CJK font. Not a test: it checks nothing.
//   velquist_pictures OUTPUT_FOLDER

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <cstdio>

#include "engine/hash_engine.h"
#include "settings/app_settings.h"
#include "ui/basic/basic_mode_dlg.h"
#include "ui/common/commands.h"
#include "ui/controller/main_ctrl_wnd.h"
#include "ui/dialogs/compare_dlg.h"
#include "ui/dialogs/convert_dlg.h"
#include "ui/dialogs/hash_speed_dlg.h"
#include "ui/dialogs/input_dlg.h"
#include "ui/dialogs/output_dlg.h"
#include "ui/list/error_pane.h"
#include "ui/list/file_list_ctrl.h"
#include "ui/list/list_mode_frame.h"
#include "ui/support/fake_ui_services.h"

using namespace velquist;

namespace {

QString outputFolder;
QString nameSuffix;  // "_en" for the English pictures

void Save(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    QTest::qWait(150);
    const QString path =
        outputFolder + QLatin1Char('/') + name + nameSuffix + QStringLiteral(".png");
    if (!widget->grab().save(path)) std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

void Show(QWidget* widget) {
    widget->show();
    (void)QTest::qWaitForWindowExposed(widget);
}

// A menu of the menu bar opened, with the window behind it.
void SaveMenu(QMenuBar* bar, int index, const QString& name) {
    QMenu* menu = bar->actions().at(index)->menu();
    menu->popup(bar->mapToGlobal(bar->actionGeometry(bar->actions().at(index)).bottomLeft()));
    (void)QTest::qWaitForWindowExposed(menu);
    Save(menu, name);
    menu->hide();
}

// Lets posted messages and mode switches run.
void Settle(int milliseconds = 50) {
    QCoreApplication::sendPostedEvents();
    QTest::qWait(milliseconds);
}

CListModeFrame* WaitForIdleList(CMainCtrlWnd& controller) {
    auto* frame = qobject_cast<CListModeFrame*>(controller.ModeWindow());
    for (int i = 0; i < 3000 && frame != nullptr && (frame->Enumerating() || frame->JobActive());
         ++i) {
        QTest::qWait(10);
    }
    return frame;
}

void ListWindowPictures(CMainCtrlWnd& controller, const QString& photos, const QString& big) {
    AppSettings& s = controller.Settings();
    auto* services = static_cast<FakeUiServices*>(&Ui());
    s.CalcHashAutoStart = 1;
    s.CalcCRC32 = 1;
    s.inputPaths = {photos.toStdString()};
    static_cast<CBasicModeDlg*>(controller.ModeWindow())->OnCommand(kCmdSwitchMode);
    Settle();
    CListModeFrame* frame = WaitForIdleList(controller);
    if (frame == nullptr) {
        std::fprintf(stderr, "the list window did not open\n");
        return;
    }
    frame->resize(1100, 560);
    Settle();
    Save(frame, QStringLiteral("list_idle"));
    for (int i = 0; i < frame->Menus()->actions().size(); ++i) {
        SaveMenu(frame->Menus(), i, QStringLiteral("list_menu_%1").arg(i + 1));
    }
    frame->FileList()->selectRow(1);
    frame->PrepareContextMenu();
    frame->ContextMenu()->popup(frame->mapToGlobal(QPoint(200, 150)));
    (void)QTest::qWaitForWindowExposed(frame->ContextMenu());
    Save(frame->ContextMenu(), QStringLiteral("list_context_menu"));
    frame->ContextMenu()->hide();

    // The list the comparison reads, written by the window itself; then the tree changes.
    const QString list = photos + QStringLiteral("../アルバム.alst");
    services->dialogHandlers.push_back([&](QDialog& dialog) {
        auto& output = static_cast<COutputDlg&>(dialog);
        output.PathBox()->setEditText(photos + QStringLiteral("../アルバム.txt"));
        for (int i = 0; i < kFormatCount; ++i) output.FormatBox(i)->setChecked(i == 3);
        Show(&output);
        Save(&output, QStringLiteral("output_dialog"));
        output.accept();
        return output.result();
    });
    frame->OnCommand(kCmdChooseOutputFile);
    QFile::remove(photos + QStringLiteral("바다.png"));
    QFile::remove(photos + QStringLiteral("家族写真.jpg"));
    QFile changed(photos + QStringLiteral("notes.txt"));
    if (changed.open(QIODevice::WriteOnly)) changed.write("changed");
    changed.close();
    QFile added(photos + QStringLiteral("새 파일.txt"));
    if (added.open(QIODevice::WriteOnly)) added.write("new");
    added.close();

    frame->StartCompare(list, photos);
    WaitForIdleList(controller);
    Settle(200);
    Save(frame, QStringLiteral("list_compare_docked"));
    frame->ErrorPane()->setFloating(true);
    frame->ErrorPane()->resize(760, 220);
    frame->ErrorPane()->move(frame->geometry().bottomLeft() + QPoint(40, -160));
    Settle(200);
    {
        // The screen itself, where the floating pane sits over the window.
        const QRect area = frame->frameGeometry().united(frame->ErrorPane()->frameGeometry());
        const QString path = outputFolder + QStringLiteral("/list_compare_floating.png");
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr ||
            !screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        }
        std::printf("%s\n", qPrintable(path));
    }
    Save(frame->ErrorPane(), QStringLiteral("list_compare_floating_pane"));
    frame->ErrorPane()->setFloating(false);
    frame->LeaveCompareMode();

    // A run on a large file, once going and once paused.
    services->dialogHandlers.push_back([&](QDialog& dialog) {
        auto& input = static_cast<CInputDlg&>(dialog);
        input.PathBox()->setEditText(big);
        Show(&input);
        Save(&input, QStringLiteral("input_dialog"));
        input.accept();
        return input.result();
    });
    frame->OnCommand(kCmdChooseInputFiles);
    // Registered again: the files already listed are said to be left out, in the status bar.
    services->dialogHandlers.push_back([&](QDialog& dialog) {
        auto& input = static_cast<CInputDlg&>(dialog);
        input.PathBox()->setEditText(photos);
        input.accept();
        return input.result();
    });
    for (int i = 0; i < 500 && frame->InFlight().empty(); ++i) QTest::qWait(10);
    QTest::qWait(1500);
    frame->FileList()->scrollToBottom();
    Save(frame, QStringLiteral("list_running"));
    frame->OnCommand(kCmdPause);
    Save(frame, QStringLiteral("list_paused"));
    frame->OnCommand(kCmdCancelAll);
    WaitForIdleList(controller);
    frame->OnCommand(kCmdChooseInputFiles);
    WaitForIdleList(controller);
    frame->FileList()->SortByColumn(3);  // by size, the header showing its arrow
    Settle(200);
    Save(frame, QStringLiteral("list_registered_again"));
    frame->OnCommand(kCmdCancelAll);
    WaitForIdleList(controller);

    // Every box the window showed, as a person would see it.
    for (size_t i = 0; i < services->boxes.size(); ++i) {
        const ShownBox& shown = services->boxes[i];
        QMessageBox box(shown.icon == BoxIcon::Warning    ? QMessageBox::Warning
                        : shown.icon == BoxIcon::Question ? QMessageBox::Question
                                                          : QMessageBox::Information,
                        shown.caption, shown.text, QMessageBox::Ok, frame);
        Show(&box);
        Save(&box, QStringLiteral("list_box_%1").arg(i + 1));
    }
    services->boxes.clear();
    frame->OnCommand(kCmdExit);
}

}  // namespace

void RenderWindows(const QTemporaryDir& scratch, const QString& tree, const QString& photos,
                   const QString& big);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: velquist_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    outputFolder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputFolder);
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    FakeUiServices services;  // nothing may wait for a person here

    // A tree with names in Japanese and Korean, and one large sparse file for a running job.
    const QString tree = scratch.filePath(QStringLiteral("写真 사진"));
    QDir().mkpath(tree);
    QFile big(tree + QStringLiteral("/大きなファイル.bin"));
    if (big.open(QIODevice::WriteOnly)) big.resize(qint64(8) << 30);
    big.close();

    // A small tree for the list window, compared against a list written before it changed.
    const QString photos = tree + QStringLiteral("/アルバム 앨범/");
    const QStringList photoNames = {
        QStringLiteral("夏休み_01.jpg"), QStringLiteral("夏休み_02.jpg"), QStringLiteral("바다.png"),
        QStringLiteral("家族写真.jpg"),  QStringLiteral("notes.txt"),     QStringLiteral("動画/旅行.mp4"),
        QStringLiteral("동영상/생일.mov"),
    };
    for (int i = 0; i < photoNames.size(); ++i) {
        const QString path = photos + photoNames[i];
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray((i + 1) * 37813, char('a' + i)));
    }

    // Every picture twice: in the original texts, then in English as the settings choose it.
    const QString settingsFile = QString::fromStdString(SettingsFilePath());
    // The setting chooses, whatever the locale: "ko" the original texts, "en" English.
    for (const char* language : {"ko", "en"}) {
        nameSuffix = language[0] == 'e' ? QStringLiteral("_en") : QString();
        QFile::remove(settingsFile);
        QDir().mkpath(QFileInfo(settingsFile).absolutePath());
        QFile ini(settingsFile);
        if (ini.open(QIODevice::WriteOnly)) {
            ini.write(QByteArray("[Option]\nLanguage=") + language + "\n");
        }
        ini.close();
        RenderWindows(scratch, tree, photos, big.fileName());
    }
    return 0;
}

void RenderWindows(const QTemporaryDir& scratch, const QString& tree, const QString& photos,
                   const QString& big) {
    auto settings = std::make_unique<AppSettings>();
    // The program opens in basic mode here; the list window comes after it.
    settings->ListMode = 0;
    settings->modeOverride = true;
    auto engine = std::make_unique<HashEngine>();
    engine->SetOwner(*settings);
    CMainCtrlWnd controller(std::move(settings), std::move(engine));
    AppSettings& s = controller.Settings();
    controller.Start();
    s.CalcMD5 = 1;
    s.CalcSHA256 = 1;
    s.WinCRC = 1;
    s.Extension2 = 1;
    s.Subfolder = 1;
    s.AddInputHistory(tree.toStdString());
    s.AddOutputHistory((tree + QStringLiteral("/リスト.txt")).toStdString());
    auto* basic = static_cast<CBasicModeDlg*>(controller.ModeWindow());
    basic->OnCommand(kCmdSubfolder);  // refreshes the boxes from the settings
    basic->OnCommand(kCmdSubfolder);
    basic->InputBox()->setEditText(tree + QLatin1Char('/'));
    basic->OutputBox()->setEditText(scratch.filePath(QStringLiteral("出力/해쉬 목록.txt")));
    Show(basic);
    Save(basic, QStringLiteral("basic_idle"));
    for (int i = 0; i < basic->Menus()->actions().size(); ++i) {
        SaveMenu(basic->Menus(), i, QStringLiteral("basic_menu_%1").arg(i + 1));
    }

    basic->OnCommand(kCmdOk);
    QTest::qWait(1500);
    basic->OnCommand(kCmdPauseButton);
    Save(basic, QStringLiteral("basic_paused"));
    basic->OnCommand(kCmdPauseButton);
    QTest::qWait(1000);
    Save(basic, QStringLiteral("basic_running"));
    basic->OnCommand(kCmdCancel);

    basic->resize(basic->width() * 3 / 2, basic->height() * 3 / 2);
    Save(basic, QStringLiteral("basic_resized"));
    basic->resize(basic->minimumSizeHint());
    Save(basic, QStringLiteral("basic_smallest"));

    {
        CCompareDlg dialog(s, basic);
        dialog.SetHashFile(tree + QStringLiteral("/写真.md5"));
        dialog.SetTargets(tree + QLatin1Char('/'));
        Show(&dialog);
        Save(&dialog, QStringLiteral("compare_dialog"));
    }
    {
        // Another tool's list: the subfolder box does not apply to it and says why.
        const QString sums = tree + QStringLiteral("/SHA256SUMS");
        QFile file(sums);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(64, 'a') + "  b/mb0.bin\n");
        }
        file.close();
        CCompareDlg dialog(s, basic);
        dialog.SetHashFile(sums);
        dialog.SetTargets(tree + QLatin1Char('/'));
        Show(&dialog);
        QToolTip::showText(dialog.SubfolderBox()->mapToGlobal(QPoint(8, 8)),
                           dialog.SubfolderBox()->toolTip(), dialog.SubfolderBox());
        Save(&dialog, QStringLiteral("compare_dialog_other_tools"));
        QToolTip::hideText();
    }
    {
        // Without a viewer to start, the README in a window of the program's own.
        auto* services = static_cast<FakeUiServices*>(&Ui());
        services->openUrlSucceeds = false;
        basic->OnCommand(kCmdReadme);
        services->openUrlSucceeds = true;
        if (auto* readme = basic->findChild<QDialog*>(QStringLiteral("readmeWindow"))) {
            (void)QTest::qWaitForWindowExposed(readme);
            Save(readme, QStringLiteral("readme_window"));
            readme->close();
        }
    }
    {
        CConvertDlg dialog(s, basic);
        dialog.SourceBox()->setEditText(tree + QStringLiteral("/写真.alst"));
        dialog.DestinationBox()->setEditText(tree + QStringLiteral("/변환.txt"));
        Show(&dialog);
        Save(&dialog, QStringLiteral("convert_dialog"));
    }
    {
        CHashSpeedDlg dialog(basic);
        Show(&dialog);
        Save(&dialog, QStringLiteral("speed_dialog"));
        dialog.Measure();
        Save(&dialog, QStringLiteral("speed_dialog_measured"));
    }
    for (const auto& [name, text, caption, icon] :
         {std::tuple{"about_box",
                     AboutText(),
                     QCoreApplication::translate("velquist", "버전정보      "),
                     QMessageBox::Information},
          std::tuple{"completion_box",
                     QCoreApplication::translate("velquist::CBasicModeDlg",
                                                 "処理が正常に完了しました"),
                     QCoreApplication::translate("velquist::CBasicModeDlg", "通知"),
                     QMessageBox::Information},
          std::tuple{"quit_question_box",
                     QCoreApplication::translate("velquist",
                                                 "処理中です。処理を中止して終了しますか？"),
                     QStringLiteral("Velquist"), QMessageBox::Question},
          std::tuple{"completion_left_out_box",
                     QCoreApplication::translate(
                         "velquist::CBasicModeDlg",
                         "処理は完了しましたが、読めなかったものはリストにありません") +
                         QCoreApplication::translate(
                             "velquist::CBasicModeDlg",
                             "\n\n読めなかったため、次のものはリストにありません:\n") +
                         QCoreApplication::translate("velquist::CBasicModeDlg", "フォルダ %1 (%2)")
                             .arg(tree + QStringLiteral("/非公開"),
                                  QStringLiteral("Permission denied")) +
                         QLatin1Char('\n') + tree + QStringLiteral("/秘密.txt (Permission denied)"),
                     QCoreApplication::translate("velquist::CBasicModeDlg", "通知"),
                     QMessageBox::Warning},
          std::tuple{"hash_list_offer_box",
                     tree + QStringLiteral("/写真.md5") +
                         QCoreApplication::translate("velquist",
                                                     "\nをハッシュリストとして読み込みますか？"),
                     QStringLiteral("Velquist"), QMessageBox::Question}}) {
        QMessageBox box(icon, caption, text,
                        icon == QMessageBox::Question ? QMessageBox::Yes | QMessageBox::No
                                                      : QMessageBox::Ok,
                        basic);
        Show(&box);
        Save(&box, QString::fromLatin1(name));
    }
    ListWindowPictures(controller, photos, big);
    QCoreApplication::processEvents();
}
