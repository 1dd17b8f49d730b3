#pragma once

#include <QDockWidget>
#include <QTableView>
#include <cstdint>
#include <vector>

class QLabel;

namespace velquist {

class AppSettings;
class ErrorListModel;
class HashEngine;

// The compare-mode pane "エラー情報": one row per record of the engine's verifier, read on demand.
// A QDockWidget that docks on any edge, floats, and hides with its close button (hiding it does
// not leave compare mode: the frame decides that).
class CErrorPane final : public QDockWidget {
    Q_OBJECT
public:
    CErrorPane(HashEngine& engine, AppSettings& settings, QWidget* parent = nullptr);
    ~CErrorPane() override;

    // Grid lines and the list font; the header's height follows the font.
    void ApplyListStyle();
    // Columns from the hash list's flags and algorithms, widths from ColumnWidth2.
    void RebuildErrorColumns();
    // Widths back into ColumnWidth2.
    void SaveErrorColumnWidths();
    // Follows the verifier's records: one new record repaints one row.
    void RefreshErrorRows();
    // After a display toggle (lower case).
    void RepaintAll();

    // Where the compared list's files were looked for, shown above the rows; empty hides it.
    void SetSearchedIn(const QString& where);
    // The line as shown, empty while hidden; for tests.
    QString SearchedIn() const;

    // For tests and pictures.
    QTableView* List() const;
    // The key of each column (list_columns.h), in column order.
    const std::vector<uint32_t>& ColumnKeys() const;

private:
    void FitHeightsToFont();
    // A column width that shows text whole.
    int TextFit(const QString& text) const;

    HashEngine& engine;
    AppSettings& settings;
    QTableView* list;
    ErrorListModel* model;
    QLabel* searchedLabel;
};

}  // namespace velquist
