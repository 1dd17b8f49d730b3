#include "ui/common/commands.h"

#include "algo/algorithm_set.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QUrl>
#include <QWidget>

#include "engine/hash_engine.h"
#include "platform/path_helpers.h"
#include "ui/common/translation.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"
#include "ui/dialogs/convert_dlg.h"
#include "ui/dialogs/hash_speed_dlg.h"

namespace velquist {

namespace {


// Each group runs from high to idle; the mnemonics follow the keyboard's rows.
const char* const kPriorityItems[15] = {
    QT_TRANSLATE_NOOP("velquist", "작동시 - 높음(&Q)"),
    QT_TRANSLATE_NOOP("velquist", "작동시 - 보통이상(&W)"),
    QT_TRANSLATE_NOOP("velquist", "작동시 - 보통(&E)"),
    QT_TRANSLATE_NOOP("velquist", "작동시 - 보통이하(&R)"),
    QT_TRANSLATE_NOOP("velquist", "작동시 - 낮음(&T)"),
    QT_TRANSLATE_NOOP("velquist", "비작동시 - 높음(&A)"),
    QT_TRANSLATE_NOOP("velquist", "비작동시 - 보통이상(&S)"),
    QT_TRANSLATE_NOOP("velquist", "비작동시 - 보통(&D)"),
    QT_TRANSLATE_NOOP("velquist", "비작동시 - 보통이하(&F)"),
    QT_TRANSLATE_NOOP("velquist", "비작동시 - 낮음(&G)"),
    QT_TRANSLATE_NOOP("velquist", "최소화시 - 높음(&Z)"),
    QT_TRANSLATE_NOOP("velquist", "최소화시 - 보통이상(&X)"),
    QT_TRANSLATE_NOOP("velquist", "최소화시 - 보통(&C)"),
    QT_TRANSLATE_NOOP("velquist", "최소화시 - 보통이하(&V)"),
    QT_TRANSLATE_NOOP("velquist", "최소화시 - 낮음(&B)"),
};

}  // namespace

QString FormatLabel(int index) {
    static const char* const kLabels[kFormatCount] = {
        "WinCRC",
        QT_TRANSLATE_NOOP("velquist", "폴더비교 툴 by CRC (*.lft)"),
        QT_TRANSLATE_NOOP("velquist", "형식1 (*.lst)"),
        QT_TRANSLATE_NOOP("velquist", "형식2 (*.alst)"),
        "GNU (*sums)",
        "BSD (*.sums)",
        "SFV (*.sfv)",
    };
    return QCoreApplication::translate("velquist", kLabels[index]);
}

QString WindowTitle() {
    // The build's own version, the one users report problems against.
    return QStringLiteral("Velquist  ver" VELQUIST_VERSION);
}

QAction* AddCommand(QMenu* menu, int id, const QString& text, bool checkable) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    action->setCheckable(checkable);
    return action;
}

QString AlgorithmMenuItem(int index) {
    // The mnemonics run through the digits, then the letters.
    static constexpr char kMnemonics[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static_assert(sizeof kMnemonics - 1 >= kAlgorithmCount);
    return QString::fromLatin1(kAlgorithms[size_t(index)].name) + QStringLiteral("(&") +
           QLatin1Char(kMnemonics[index]) + QLatin1Char(')');
}

void AddAlgorithmCommands(QMenu* menu) {
    for (int i = 0; i < kAlgorithmCount; ++i) {
        AddCommand(menu, kCmdAlgorithmFirst + i, AlgorithmMenuItem(i), true);
    }
}

void AddPriorityMenu(QMenu* menu) {
    QMenu* priorities = menu->addMenu(QCoreApplication::translate("velquist", "우선순위(&P)"));
    for (int i = 0; i < 15; ++i) {
        if (i > 0 && i % 5 == 0) priorities->addSeparator();
        AddCommand(priorities, kPriorityCommandFirst + i,
                   QCoreApplication::translate("velquist", kPriorityItems[i]), true);
    }
    priorities->setToolTipsVisible(true);
}

void UpdateCommands(QWidget* root, const std::function<CommandState(int)>& state) {
    for (QAction* action : root->findChildren<QAction*>()) {
        bool isCommand = false;
        const int id = action->data().toInt(&isCommand);
        if (!isCommand || id == 0) continue;
        const CommandState current = state(id);
        action->setEnabled(current.enabled);
        if (id >= kPriorityCommandFirst && id <= kPriorityCommandLast) {
            // Without privileges Linux lets a program lower its priority but never raise it
            // again, so a class that could not be undone is disabled rather than applied.
            action->setToolTip(
                current.enabled
                    ? QString()
                    : QCoreApplication::translate(
                          "velquist", "この優先度に変えると元に戻せないため使えません"));
        }
        if (action->isCheckable()) action->setChecked(current.checked);
    }
}

QString AboutText() {
    return WindowTitle() +
           QCoreApplication::translate("velquist", "\nVelquistライブラリ ver%1")
               .arg(QStringLiteral(VELQUIST_VERSION)) +
           QCoreApplication::translate("velquist", "\nMITライセンスで公開しています");
}

QString UncarriedNamesLines(const std::vector<UncarriedName>& names) {
    constexpr size_t kShown = 20;
    QStringList lines;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        lines << QStringLiteral("\"%1\" (%2)")
                     .arg(FromUtf8(names[i].name), QString::fromUtf8(names[i].why));
    }
    if (names.size() > kShown) lines << QStringLiteral("... (%1)").arg(names.size());
    return lines.join(QLatin1Char('\n'));
}

void ShowAboutBox(QWidget* parent) {
    Ui().MessageBox(parent, AboutText(), QCoreApplication::translate("velquist", "버전정보      "),
                    BoxIcon::Information);
}

QString ReadmePath() {
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../" VELQUIST_DOC_DIR "/README.md"));
    if (QFileInfo::exists(installed)) return QDir::cleanPath(installed);
    return QStringLiteral(VELQUIST_SOURCE_README);
}

namespace {

// The README in a window of our own, for desktops where no viewer can be started (no
// xdg-open, no file associations): reading it must not depend on them.
bool ShowReadmeWindow(QWidget* parent, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("readmeWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QFileInfo(path).fileName());
    auto* text = new QTextBrowser(window);
    text->setOpenExternalLinks(true);
    text->setMarkdown(QString::fromUtf8(file.readAll()));
    auto* close = new QPushButton(QCoreApplication::translate("velquist", "닫기"), window);
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::close);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    const QFontMetrics metrics(text->font());
    window->resize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 35);
    window->show();
    return true;
}

}  // namespace

void OpenReadme(QWidget* parent) {
    const QString path = ReadmePath();
    if (QFileInfo::exists(path) &&
        (Ui().OpenUrl(QUrl::fromLocalFile(path)) || ShowReadmeWindow(parent, path))) {
        return;
    }
    Ui().MessageBox(parent,
                    QCoreApplication::translate("velquist", "Readmeを開けませんでした\n") + path,
                    QCoreApplication::translate("velquist", "エラー発生"), BoxIcon::Warning);
}

QString WebSiteAddress() {
    return QStringLiteral(VELQUIST_WEB_SITE);
}

void OpenWebSite(QWidget* parent) {
    const QString address = WebSiteAddress();
    if (address.isEmpty()) return;
    if (!Ui().OpenUrl(QUrl(address))) {
        Ui().MessageBox(
            parent,
            QCoreApplication::translate("velquist", "Webサイトを開けませんでした\n") + address,
            QCoreApplication::translate("velquist", "エラー発生"), BoxIcon::Warning);
    }
}

void RunSpeedDialog(QWidget* parent, HashEngine& engine) {
    {
        CHashSpeedDlg dialog(parent);
        Ui().ExecDialog(dialog);
    }
    engine.ApplyPriority(parent->isActiveWindow() ? 0 : 1);
}

void RunConversion(QWidget* parent, AppSettings& settings, HashEngine& engine) {
    CConvertDlg dialog(settings, parent);
    if (Ui().ExecDialog(dialog) != QDialog::Accepted) return;
    std::vector<UncarriedName> uncarried;
    if (engine.ConvertHashList(ToUtf8(dialog.destination), ToUtf8(dialog.source), dialog.formats,
                               nullptr, &uncarried)) {
        if (uncarried.empty()) {
            Ui().MessageBox(parent, QCoreApplication::translate("velquist", "正しく変換できました"),
                            QCoreApplication::translate("velquist", "正常完了"),
                            BoxIcon::Information);
            return;
        }
        // The lists were written, but not every row is in them as it was: said as a batch job
        // says it, and not as a success.
        Ui().MessageBox(
            parent,
            QCoreApplication::translate(
                "velquist", "次の行は名前が変換先のリストに正しく書けないため、変換されていません:\n") +
                UncarriedNamesLines(uncarried),
            QCoreApplication::translate("velquist", "エラー発生"), BoxIcon::Warning);
    } else {
        // Why, when the conversion knows: a list that cannot be read, a layout that would show
        // every size as 0, a folder that cannot be written.
        QString text = QCoreApplication::translate("velquist", "変換できませんでした");
        if (engine.LastError() != 0)
            text += QStringLiteral("\n\n") + EngineErrorText(engine);
        Ui().MessageBox(parent, text, QCoreApplication::translate("velquist", "エラー発生"),
                        BoxIcon::Warning);
    }
}

bool AskToCancelJobAndQuit(QWidget* parent) {
    return Ui().MessageBox(parent,
                           QCoreApplication::translate(
                               "velquist", "処理中です。処理を中止して終了しますか？"),
                           QStringLiteral("Velquist"), BoxIcon::Question,
                           BoxButtons::YesNo) == BoxAnswer::Yes;
}

bool OfferAsHashList(QWidget* parent, AppSettings& settings, const QString& path) {
    if (!IsHashListFileName(ToUtf8(path))) return false;
    if (settings.DisplayQuery1 == 0 || !settings.askAsHashList) return true;
    return Ui().MessageBox(parent,
                           path + QCoreApplication::translate(
                                      "velquist", "\nをハッシュリストとして読み込みますか？"),
                           QStringLiteral("Velquist"), BoxIcon::Question,
                           BoxButtons::YesNo) == BoxAnswer::Yes;
}

void ApplyStayOnTop(QWidget* window, bool onTop) {
    if (!Ui().CanStayOnTop()) return;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) window->show();  // changing the flags hides the window
}

}  // namespace velquist
