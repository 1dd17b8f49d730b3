#include "ui/dialogs/convert_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "platform/path_helpers.h"
#include "settings/app_settings.h"
#include "ui/common/path_widgets.h"
#include "ui/common/ui_services.h"
#include "ui/common/ui_text.h"

namespace velquist {

CConvertDlg::CConvertDlg(AppSettings& settings, QWidget* parent)
    : QDialog(parent), settings(settings) {
    setWindowTitle(tr("해쉬리스트 변환"));
    setAcceptDrops(true);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);

    auto* sourceLabel = new QLabel(tr("변환할 파일"), this);
    sourceBox = NewPathBox(this, &settings.OutComboBox);
    sourceLabel->setBuddy(sourceBox);
    auto* sourceBrowse = NewSmallButton(QStringLiteral("..."), QStringLiteral("sourceBrowse"), this);
    fields->addWidget(sourceLabel, 0, 0);
    fields->addWidget(sourceBox, 0, 1);
    fields->addWidget(sourceBrowse, 0, 2);

    auto* destinationLabel = new QLabel(tr("변환후 저장될 파일"), this);
    destinationBox = NewPathBox(this, &settings.OutComboBox);
    destinationLabel->setBuddy(destinationBox);
    auto* destinationBrowse =
        NewSmallButton(QStringLiteral("..."), QStringLiteral("destinationBrowse"), this);
    fields->addWidget(destinationLabel, 1, 0);
    fields->addWidget(destinationBox, 1, 1);
    fields->addWidget(destinationBrowse, 1, 2);

    auto* formatGroup = new QGroupBox(tr("변환형식"), this);
    auto* formatLayout = new QGridLayout(formatGroup);
    // Our four layouts in the first column, the other tools' files in the second.
    for (int i = 0; i < kFormatCount; ++i) {
        formatBoxes[i] = new QCheckBox(FormatLabel(i), formatGroup);
        formatBoxes[i]->setChecked(((settings.convertFormats >> i) & 1) != 0);
        formatLayout->addWidget(formatBoxes[i], i % 4, i / 4);
    }
    if (!settings.convertSource.empty()) sourceBox->setEditText(FromUtf8(settings.convertSource));
    if (!settings.convertDestination.empty()) {
        destinationBox->setEditText(FromUtf8(settings.convertDestination));
    }
    fields->addWidget(formatGroup, 2, 0, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(NewRunCancelRow(this));

    connect(sourceBrowse, &QPushButton::clicked, this, [this] {
        const QString path =
            Ui().OpenFileName(this, tr("変換元"), sourceBox->currentText(),
                              ReadableListFilter(tr("모든 해쉬 텍스트 파일")));
        if (!path.isEmpty()) sourceBox->setEditText(path);
    });
    connect(destinationBrowse, &QPushButton::clicked, this, [this] {
        const QString path =
            Ui().SaveFileName(this, tr("保存先"), destinationBox->currentText(), HashTextFilter());
        if (!path.isEmpty()) destinationBox->setEditText(path);
    });
}

void CConvertDlg::accept() {
    ListFormat chosen = 0;
    for (int i = 0; i < kFormatCount; ++i) {
        if (formatBoxes[i]->isChecked()) chosen |= ListFormat(1) << i;
    }
    if (chosen == 0) {
        Ui().Beep();
        return;
    }
    // Missing or unusable paths are reported by the conversion itself, which knows why.
    source = sourceBox->currentText();
    destination = destinationBox->currentText();
    formats = chosen;
    settings.AddOutputHistory(ToUtf8(source));
    settings.convertSource = ToUtf8(source);
    settings.convertDestination = ToUtf8(destination);
    settings.convertFormats = chosen;
    QDialog::accept();
}

void CConvertDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CConvertDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();

    // One list is converted at a time: only the first item counts.
    const QString& path = paths.front();
    const QWidget* under = childAt(event->position().toPoint());
    if (IsWithin(under, sourceBox)) {
        sourceBox->setEditText(path);
    } else if (IsWithin(under, destinationBox)) {
        destinationBox->setEditText(path);
    } else if (path.endsWith(QLatin1Char('/'))) {
        destinationBox->setEditText(path);
    } else {
        // The new lists are named from the destination, each writer putting on its own
        // extension, so a neutral one keeps the source's from showing up in the new names.
        std::string named = ToUtf8(path);
        ReplaceExtension(named, ".txt");
        sourceBox->setEditText(path);
        destinationBox->setEditText(FromUtf8(named));
    }
}

}  // namespace velquist
