#include "ui/dialogs/input_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/path_helpers.h"
#include "settings/app_settings.h"
#include "ui/common/path_widgets.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"

namespace velquist {

namespace {

QString FilesTitle() {
    return CInputDlg::tr("파일찾기        ");
}
QString FolderTitle() {
    return CInputDlg::tr("입력폴더를 지정해주세요       ");
}

}  // namespace

CInputDlg::CInputDlg(AppSettings& settings, QWidget* parent) : QDialog(parent), settings(settings) {
    setWindowTitle(tr("입력파일 선택"));
    setAcceptDrops(true);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(0, 1);
    auto* label = new QLabel(tr("읽을 파일이름"), this);
    pathBox = NewPathBox(this, &settings.InComboBox);
    label->setBuddy(pathBox);
    auto* browse = NewSmallButton(QStringLiteral("..."), QStringLiteral("pathBrowse"), this);
    auto* folder = NewSmallButton(QStringLiteral("D"), QStringLiteral("pathFolder"), this);
    fields->addWidget(label, 0, 0, 1, 3);
    fields->addWidget(pathBox, 1, 0);
    fields->addWidget(browse, 1, 1);
    fields->addWidget(folder, 1, 2);

    subfolderBox = new QCheckBox(tr("하위폴더 포함"), this);
    subfolderBox->setChecked(settings.Subfolder != 0);
    fields->addWidget(subfolderBox, 2, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(NewRunCancelRow(this));

    connect(browse, &QPushButton::clicked, this, [this] {
        const QStringList paths =
            Ui().OpenFileNames(this, FilesTitle(), StartFolder(pathBox), AllFilesFilter());
        if (!paths.isEmpty()) pathBox->setEditText(JoinInputPaths(paths));
    });
    connect(folder, &QPushButton::clicked, this, [this] {
        const QString chosen = Ui().ExistingFolder(this, FolderTitle(), StartFolder(pathBox));
        if (!chosen.isEmpty()) pathBox->setEditText(AsFolder(chosen));
    });
}

QComboBox* CInputDlg::PathBox() const {
    return pathBox;
}

QCheckBox* CInputDlg::SubfolderBox() const {
    return subfolderBox;
}

void CInputDlg::accept() {
    const QString text = pathBox->currentText();
    if (text.isEmpty()) {
        Ui().Beep();
        return;
    }
    // Paths are not checked here: the enumeration reports what it cannot find.
    settings.AddInputHistory(ToUtf8(text));
    ParseInputPaths(settings.inputPaths, ToUtf8(text));
    settings.Subfolder = subfolderBox->isChecked() ? 1 : 0;
    QDialog::accept();
}

void CInputDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CInputDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    pathBox->setEditText(JoinInputPaths(paths));
}

}  // namespace velquist
