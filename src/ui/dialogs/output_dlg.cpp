#include "ui/dialogs/output_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/app_settings.h"
#include "settings/list_format.h"
#include "ui/common/path_widgets.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"

namespace velquist {

namespace {

QString FileTitle() {
    return COutputDlg::tr("出力ファイル指定");
}
QString FolderTitle() {
    return COutputDlg::tr("出力フォルダを指定してください");
}

}  // namespace

COutputDlg::COutputDlg(AppSettings& settings, QWidget* parent)
    : QDialog(parent), settings(settings) {
    setWindowTitle(tr("해쉬 리스트 작성"));
    setAcceptDrops(true);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(0, 1);
    auto* label = new QLabel(tr("출력할 파일이름"), this);
    pathBox = NewPathBox(this, &settings.OutComboBox);
    label->setBuddy(pathBox);
    auto* browse = NewSmallButton(QStringLiteral("..."), QStringLiteral("pathBrowse"), this);
    auto* folder = NewSmallButton(QStringLiteral("D"), QStringLiteral("pathFolder"), this);
    fields->addWidget(label, 0, 0, 1, 3);
    fields->addWidget(pathBox, 1, 0);
    fields->addWidget(browse, 1, 1);
    fields->addWidget(folder, 1, 2);

    auto* formatGroup = new QGroupBox(tr("출력형식"), this);
    auto* formatLayout = new QGridLayout(formatGroup);
    // Our four layouts in the first column, the other tools' files in the second. The boxes are
    // independent: any set of them may be written at once.
    const ListFormat formats = settings.ListFormatFromSettings();
    for (int i = 0; i < kFormatCount; ++i) {
        formatBoxes[i] = new QCheckBox(FormatLabel(i), formatGroup);
        formatBoxes[i]->setChecked(((formats >> i) & 1) != 0);
        formatLayout->addWidget(formatBoxes[i], i % 4, i / 4);
    }
    fields->addWidget(formatGroup, 2, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(NewRunCancelRow(this));

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path =
            Ui().SaveFileName(this, FileTitle(), pathBox->currentText(), HashTextFilter());
        if (!path.isEmpty()) pathBox->setEditText(path);
    });
    connect(folder, &QPushButton::clicked, this, [this] {
        const QString chosen = Ui().ExistingFolder(this, FolderTitle(), StartFolder(pathBox));
        if (!chosen.isEmpty()) pathBox->setEditText(AsFolder(chosen));
    });
}

QComboBox* COutputDlg::PathBox() const {
    return pathBox;
}

QCheckBox* COutputDlg::FormatBox(int index) const {
    return index >= 0 && index < kFormatCount ? formatBoxes[index] : nullptr;
}

void COutputDlg::accept() {
    const QString text = pathBox->currentText();
    ListFormat chosen = 0;
    for (int i = 0; i < kFormatCount; ++i) {
        if (formatBoxes[i]->isChecked()) chosen |= ListFormat(1) << i;
    }
    if (text.isEmpty() || chosen == 0) {
        Ui().Beep();
        return;
    }
    // The writers decide what a folder here means; a path that cannot be written is reported by
    // the frame with the writer's reason.
    settings.outputPath = ToUtf8(text);
    settings.SetListFormats(chosen);
    // What the user typed heads the box next time, also after a write that failed.
    settings.AddOutputHistory(ToUtf8(text));
    QDialog::accept();
}

void COutputDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void COutputDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // One list file is written: only the first item counts.
    pathBox->setEditText(paths.front());
}

}  // namespace velquist
