#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;

namespace velquist {

class AppSettings;

// The modal dialog that starts compare mode: a hash list and the files or folders to check
// against it. The caller may preset the two boxes before running it and reads the results
// after it was accepted.
class CCompareDlg final : public QDialog {
    Q_OBJECT
public:
    CCompareDlg(AppSettings& settings, QWidget* parent = nullptr);

    void SetHashFile(const QString& path);
    void SetTargets(const QString& text);
    // After OK: the hash list's path and the targets in input-box syntax (one path, or several
    // each in double quotes; may be empty).
    QString hashFile;
    QString targets;

    // The controls, for tests.
    QComboBox* HashFileBox() const { return hashFileBox; }
    QComboBox* TargetsBox() const { return targetsBox; }
    QCheckBox* SubfolderBox() const { return subfolderBox; }

    void accept() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Other tools' lists name each file to open, so the subfolder choice does not apply to them.
    void FollowListAuthor(const QString& path);

    AppSettings& settings;
    QComboBox* hashFileBox;
    QComboBox* targetsBox;
    QCheckBox* subfolderBox;
};

}  // namespace velquist
