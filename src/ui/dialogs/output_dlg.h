#pragma once

#include <QDialog>

#include "ui/common/commands.h"

class QCheckBox;
class QComboBox;

namespace velquist {

class AppSettings;

// "해쉬 리스트 작성": on OK the settings' output path and the list format settings are set
// (our four layouts and the GNU, BSD and SFV files).
class COutputDlg final : public QDialog {
    Q_OBJECT
public:
    explicit COutputDlg(AppSettings& settings, QWidget* parent = nullptr);
    QComboBox* PathBox() const;
    QCheckBox* FormatBox(int index) const;  // list format bit number 0..6
    void accept() override;                 // empty text or no format: beep, stays open

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AppSettings& settings;
    QComboBox* pathBox;
    QCheckBox* formatBoxes[kFormatCount];
};

}  // namespace velquist
