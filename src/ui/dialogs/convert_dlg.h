#pragma once

#include <QDialog>
#include <QString>

#include "settings/list_format.h"
#include "ui/common/commands.h"

class QCheckBox;
class QComboBox;

namespace velquist {

class AppSettings;

// The modal dialog that names a hash list to convert, the path the new lists are named from
// and the layouts to write. The caller runs the conversion with the results after OK.
class CConvertDlg final : public QDialog {
    Q_OBJECT
public:
    CConvertDlg(AppSettings& settings, QWidget* parent = nullptr);

    QString source;
    QString destination;
    ListFormat formats = 0;

    QComboBox* SourceBox() const { return sourceBox; }
    QComboBox* DestinationBox() const { return destinationBox; }
    QCheckBox* FormatBox(int index) const { return formatBoxes[index]; }  // bit number

    void accept() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AppSettings& settings;
    QComboBox* sourceBox;
    QComboBox* destinationBox;
    QCheckBox* formatBoxes[kFormatCount];
};

}  // namespace velquist
