#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace velquist {

class AppSettings;

// "입력파일 선택": on OK the settings' pending input paths, "Subfolder" and the input history are
// set.
class CInputDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CInputDlg(AppSettings& settings, QWidget* parent = nullptr);
    QComboBox* PathBox() const;
    QCheckBox* SubfolderBox() const;
    void accept() override;  // empty text: beep, stays open

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AppSettings& settings;
    QComboBox* pathBox;
    QCheckBox* subfolderBox;
};

}  // namespace velquist
