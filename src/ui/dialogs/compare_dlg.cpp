#include "ui/dialogs/compare_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "hashlist/check_targets.h"
#include "platform/path_helpers.h"
#include "settings/app_settings.h"
#include "ui/common/path_widgets.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"

namespace velquist {

namespace {

QString HashListFilter() {
    return ReadableListFilter(CCompareDlg::tr("すべてのハッシュTextファイル"));
}

QString HashFileTitle() {
    return CCompareDlg::tr("ハッシュTextファイル指定");
}
QString TargetsTitle() {
    return CCompareDlg::tr("比較対象ファイル指定");
}

}  // namespace

CCompareDlg::CCompareDlg(AppSettings& settings, QWidget* parent)
    : QDialog(parent), settings(settings) {
    setWindowTitle(tr("비교"));
    setAcceptDrops(true);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);

    auto* hashFileLabel = new QLabel(tr("해쉬파일"), this);
    hashFileBox = NewPathBox(this, &settings.OutComboBox);
    hashFileLabel->setBuddy(hashFileBox);
    auto* hashFileBrowse =
        NewSmallButton(QStringLiteral("..."), QStringLiteral("hashFileBrowse"), this);
    auto* hashFileFolder =
        NewSmallButton(QStringLiteral("D"), QStringLiteral("hashFileFolder"), this);
    fields->addWidget(hashFileLabel, 0, 0);
    fields->addWidget(hashFileBox, 0, 1);
    fields->addWidget(hashFileBrowse, 0, 2);
    fields->addWidget(hashFileFolder, 0, 3);

    auto* targetsLabel = new QLabel(tr("검사할 파일 또는 폴더"), this);
    targetsBox = NewPathBox(this, &settings.InComboBox);
    targetsLabel->setBuddy(targetsBox);
    auto* targetsBrowse =
        NewSmallButton(QStringLiteral("..."), QStringLiteral("targetsBrowse"), this);
    auto* targetsFolder =
        NewSmallButton(QStringLiteral("D"), QStringLiteral("targetsFolder"), this);
    fields->addWidget(targetsLabel, 1, 0);
    fields->addWidget(targetsBox, 1, 1);
    fields->addWidget(targetsBrowse, 1, 2);
    fields->addWidget(targetsFolder, 1, 3);

    subfolderBox = new QCheckBox(tr("하위폴더 포함"), this);
    subfolderBox->setChecked(settings.Subfolder != 0);
    fields->addWidget(subfolderBox, 2, 0, 1, 4);
    connect(hashFileBox, &QComboBox::editTextChanged, this, &CCompareDlg::FollowListAuthor);
    FollowListAuthor(hashFileBox->currentText());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(NewRunCancelRow(this));

    connect(hashFileBrowse, &QPushButton::clicked, this, [this] {
        const QString path =
            Ui().OpenFileName(this, HashFileTitle(), hashFileBox->currentText(), HashListFilter());
        if (!path.isEmpty()) hashFileBox->setEditText(path);
    });
    connect(targetsBrowse, &QPushButton::clicked, this, [this] {
        const QStringList paths =
            Ui().OpenFileNames(this, TargetsTitle(), StartFolder(targetsBox), AllFilesFilter());
        if (!paths.isEmpty()) targetsBox->setEditText(JoinInputPaths(paths));
    });
    const auto chooseFolder = [this](QComboBox* box, const QString& title) {
        const QString folder = Ui().ExistingFolder(this, title, StartFolder(box));
        if (!folder.isEmpty()) box->setEditText(AsFolder(folder));
    };
    connect(hashFileFolder, &QPushButton::clicked, this,
            [this, chooseFolder] { chooseFolder(hashFileBox, HashFileTitle()); });
    connect(targetsFolder, &QPushButton::clicked, this,
            [this, chooseFolder] { chooseFolder(targetsBox, TargetsTitle()); });
}

void CCompareDlg::SetHashFile(const QString& path) {
    hashFileBox->setEditText(path);
}

void CCompareDlg::FollowListAuthor(const QString& path) {
    const bool byName = ReadListAuthor(ToUtf8(path)) == ListAuthor::OtherTools;
    subfolderBox->setEnabled(!byName);
    subfolderBox->setToolTip(
        byName ? tr("他のツールのチェックサムファイルは書かれた名前でファイルを開くため、"
                    "この設定は使われません")
               : QString());
}

void CCompareDlg::SetTargets(const QString& text) {
    targetsBox->setEditText(text);
}

void CCompareDlg::accept() {
    const QString file = hashFileBox->currentText();
    if (file.isEmpty()) {
        Ui().Beep();
        return;
    }
    const QString targetText = targetsBox->currentText();
    settings.AddOutputHistory(ToUtf8(file));
    // Without targets the list's own folder is checked; the history skips the empty text.
    settings.AddInputHistory(ToUtf8(targetText));
    // A box that does not apply to this list says nothing about the user's choice.
    if (subfolderBox->isEnabled()) settings.Subfolder = subfolderBox->isChecked() ? 1 : 0;
    hashFile = file;
    targets = targetText;
    QDialog::accept();
}

void CCompareDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CCompareDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();

    const QWidget* under = childAt(event->position().toPoint());
    if (IsWithin(under, hashFileBox)) {
        hashFileBox->setEditText(paths.front());
    } else if (IsWithin(under, targetsBox)) {
        targetsBox->setEditText(JoinInputPaths(paths));
    } else if (paths.size() == 1 && IsHashListFileName(ToUtf8(paths.front()))) {
        hashFileBox->setEditText(paths.front());
    } else {
        targetsBox->setEditText(JoinInputPaths(paths));
    }
}

}  // namespace velquist
