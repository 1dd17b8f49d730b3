#pragma once

#include <QString>

class QBoxLayout;
class QComboBox;
class QDialog;
class QPushButton;
class QWidget;

namespace velquist {

struct PathHistory;

// An editable path box. Long history entries do not widen the window, and drops are left to
// the window, which decides what a drop means by the box under the cursor. With a history, its
// entries fill the drop-down.
QComboBox* NewPathBox(QWidget* parent, const PathHistory* history = nullptr,
                      int minimumCharacters = 40);

// "..." and "D": little room, but a width that follows the font so large fonts still fit.
QPushButton* NewSmallButton(const QString& text, const QString& objectName, QWidget* parent);

// The row of the dialogs' "실행" (default, accepts) and "취소" (rejects) buttons.
QBoxLayout* NewRunCancelRow(QDialog* dialog);

// Where a chooser starts for a box: the folder of the box's first path.
QString StartFolder(const QComboBox* box);

// A chosen folder as a box shows it, with '/' at its end.
QString AsFolder(const QString& path);

}  // namespace velquist
