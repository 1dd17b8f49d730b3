#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace velquist {

// Measures how fast each algorithm hashes a buffer in memory and prints MB/s and milliseconds,
// then the times and speeds relative to CRC-16 = 100.
class CHashSpeedDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CHashSpeedDlg(QWidget* parent = nullptr);

    // The measurement of the start button; public for tests.
    void Measure();
    QPlainTextEdit* Output() const { return output; }
    QPushButton* StartButton() const { return startButton; }

private:
    QPlainTextEdit* output;
    QPushButton* startButton;
    bool introShown = false;
};

}  // namespace velquist
