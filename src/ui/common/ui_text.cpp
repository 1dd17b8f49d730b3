#include "ui/common/ui_text.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "algo/algorithm_set.h"
#include "app/progress_text.h"
#include "engine/hash_engine.h"
#include "platform/error.h"
#include "platform/path_helpers.h"
#include "settings/app_settings.h"
#include "ui/common/translation.h"

namespace velquist {

QString JoinInputPaths(const QStringList& paths) {
    std::vector<std::string> list;
    for (const QString& path : paths) list.push_back(ToUtf8(path));
    return FromUtf8(velquist::JoinInputPaths(list));
}

QStringList SplitInputPaths(const QString& text) {
    std::vector<std::string> paths;
    ParseInputPaths(paths, ToUtf8(text));
    QStringList list;
    for (const std::string& path : paths) list << FromUtf8(path);
    return list;
}

QString WithFolderSlash(const QString& path) {
    if (!path.endsWith(QLatin1Char('/')) && QFileInfo(path).isDir()) return path + QLatin1Char('/');
    return path;
}

QStringList DroppedPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << WithFolderSlash(url.toLocalFile());
    }
    return paths;
}

bool IsWithin(const QWidget* widget, const QWidget* target) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (widget == target) return true;
    }
    return false;
}

void FillFromHistory(QComboBox* box, const PathHistory& history) {
    const QString text = box->currentText();
    box->clear();
    for (const std::string& entry : history.entries) box->addItem(FromUtf8(entry));
    box->setEditText(text);
}

namespace {

// Our own lists by algorithm and layout; patterns are no text to translate.
QString OwnListPatterns() {
    QString patterns;
    for (const AlgorithmDescriptor& algorithm : kAlgorithms) {
        patterns += QStringLiteral("*") + QString::fromLatin1(algorithm.extension) + QLatin1Char(' ');
    }
    return patterns + QStringLiteral("*.lft *.lst *.alst");
}

}  // namespace

QString HashTextFilter() {
    return QCoreApplication::translate("velquist", "모든 해쉬 텍스트 파일") +
           QStringLiteral("       (") + OwnListPatterns() + QStringLiteral(");;") +
           AllFilesFilter();
}

QString ReadableListPatterns() {
    // Ours, the GNU ones by "<algorithm>sums" (downloads name theirs "SHA256SUMS", without a dot,
    // or "b2sums.txt"), the BSD ".sums" and SFV.
    return OwnListPatterns() + QStringLiteral(" *.sfv *sums *SUMS *sums.txt *SUMS.txt");
}

QString ReadableListFilter(const QString& label) {
    return label + QStringLiteral(" (") + ReadableListPatterns() + QStringLiteral(");;") +
           AllFilesFilter();
}

QString AllFilesFilter() {
    return QCoreApplication::translate("velquist", "모든 파일 (*.*)       (*)");
}

QString ListedLines(const QStringList& lines) {
    // A trash refused for a whole folder of files would otherwise grow taller than the screen.
    constexpr qsizetype kListedInBox = 20;
    QString text = lines.mid(0, kListedInBox).join(QLatin1Char('\n'));
    if (lines.size() > kListedInBox) {
        text += QCoreApplication::translate("velquist", "\n…ほか %1 件")
                    .arg(lines.size() - kListedInBox);
    }
    return text;
}

QString WrittenListsText(const std::vector<std::string>& paths) {
    constexpr size_t kNamed = 10;
    if (paths.size() <= kNamed) {
        QStringList names;
        for (const std::string& path : paths) names << FromUtf8(path);
        return names.join(QLatin1Char('\n'));
    }
    return QCoreApplication::translate("velquist", "%1 に %2 個のリスト")
        .arg(FromUtf8(GetFolder(paths.front())))
        .arg(paths.size());
}

QString ErrorWords(uint32_t errorNumber) {
    QString text = FromUtf8(SystemErrorText(int(errorNumber)));
    if (errorNumber < uint32_t(kErrorChangedWhileRead)) {
        text += QLatin1Char('\n') +
                QCoreApplication::translate("velquist", "(エラー番号 %1)").arg(errorNumber);
    }
    return text;
}

QString EngineErrorText(const HashEngine& engine) {
    return CoreText(engine.LastErrorMessage()) + QStringLiteral("\n\n") +
           ErrorWords(engine.LastError());
}

QString Grouped(uint64_t value) {
    return FromUtf8(GroupedNumber(value));
}

}  // namespace velquist
