#include "ui/common/path_widgets.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "platform/path_helpers.h"
#include "ui/common/ui_text.h"

namespace velquist {

QComboBox* NewPathBox(QWidget* parent, const PathHistory* history, int minimumCharacters) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(minimumCharacters);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->setAcceptDrops(false);
    box->lineEdit()->setAcceptDrops(false);
    if (history != nullptr) FillFromHistory(box, *history);
    return box;
}

QPushButton* NewSmallButton(const QString& text, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    // One letter or three dots say little by themselves.
    if (text == QLatin1String("D")) {
        button->setToolTip(QCoreApplication::translate("velquist", "폴더 선택"));
    } else if (text == QLatin1String("...")) {
        button->setToolTip(QCoreApplication::translate("velquist", "파일 선택"));
    }
    const QFontMetrics metrics = button->fontMetrics();
    button->setFixedWidth(std::max(metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth(),
                                   metrics.height()) +
                          12);
    return button;
}

QBoxLayout* NewRunCancelRow(QDialog* dialog) {
    auto* okButton = new QPushButton(QCoreApplication::translate("velquist", "실행"), dialog);
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QCoreApplication::translate("velquist", "취소"), dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    QObject::connect(okButton, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

QString StartFolder(const QComboBox* box) {
    const QStringList paths = SplitInputPaths(box->currentText());
    return paths.isEmpty() ? QString() : FromUtf8(GetFolder(ToUtf8(paths.front())));
}

QString AsFolder(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}  // namespace velquist
