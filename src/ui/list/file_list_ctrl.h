#pragma once

#include <QTableView>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/list/run_state.h"

namespace velquist {

class AppSettings;
class HashEngine;
class FileListModel;  // QAbstractTableModel over the engine's work list, in file_list_model.h
struct FileEntry;

// The list window's client area: every row one entry of the engine's work list, read on demand.
class CFileListCtrl final : public QTableView {
    Q_OBJECT
public:
    CFileListCtrl(HashEngine& engine, AppSettings& settings, QWidget* parent = nullptr);
    ~CFileListCtrl() override;

    void InitialUpdate();     // ApplyListStyle + RebuildColumns
    void ApplyListStyle();    // grid lines from LV_GridLines, the list font from LV_FontName/Point
    void RebuildColumns();    // six fixed columns + one per selected algorithm, widths from ColumnWidth
    void SaveColumnWidths();  // widths back into ColumnWidth

    void RefreshItemCount();  // follow the work list's Count (growth repaints only new rows)
    void RepaintAll();        // after a sort, a display toggle (relative paths, lower case)
    // The rows (or only the progress cells) of these entries, found under one hold of the list
    // lock: files start and end far more often than the window could take the lock for each.
    void RedrawEntryRows(std::span<const FileEntry* const> entries);
    void InvalidateProgressCells(std::span<const FileEntry* const> entries);
    void RedrawEntryRow(const FileEntry* entry) { RedrawEntryRows({&entry, 1}); }
    void InvalidateProgressCell(const FileEntry* entry) { InvalidateProgressCells({&entry, 1}); }

    std::vector<int32_t> GetSelectedIndices(bool ascending) const;  // empty when none
    int32_t GetFirstSelected() const;                                // -1 when none
    void SelectAll();
    void DeselectAll();

    void SetRunState(RunState state);
    RunState GetRunState() const;
    void SetCompareView(bool on);
    bool CompareView() const;

    FileListModel* Model() const;

    // The sort key a click on column asks for (the path column's depends on DisplayFullPath);
    // 0 for no column.
    uint32_t SortKeyOfColumn(int column) const;
    // What a click on the heading of column does: sorts through the engine, ascending unless
    // the list is already sorted ascending by that key.
    void SortByColumn(int column);
    // The header's arrow on the column the list is ordered by, pointing the way it is ordered.
    void ShowSortIndicator();
    // Lays the rows out; after mere growth it paints only the new rows.
    void doItemsLayout() override;
    // Typing does not jump to a matching row: Qt's search would read every row's text, which
    // stalls the window on a large list.
    void keyboardSearch(const QString& search) override;

Q_SIGNALS:
    // The Delete key asks for command 2034 (remove selected).
    void CommandRequested(int id);
    // A right click: the frame shows the context menu at this global position.
    void ContextMenuRequested(const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Paints under one hold of the work list's lock. The cells read it one by one, and the
    // threads that add and hash entries take it thousands of times a second: waiting once per
    // cell, a screen could wait hundreds of times for a thread that had just been descheduled.
    void paintEvent(QPaintEvent* event) override;

private:
    // The header's height and the rows' height for the current font.
    void FitHeightsToFont();
    // The width that shows a whole time stamp in the current font.
    int TimeColumnFit() const;
    // A width that shows the algorithm's whole digest (by its bit) in the list font.
    int DigestColumnFit(int bit) const;
    std::vector<int> RowsOf(std::span<const FileEntry* const> entries) const;

    HashEngine& engine;
    AppSettings& settings;
    FileListModel* model;
    // Rows were only added since the last layout: the next layout repaints just those.
    int grownFrom = -1;
};

}  // namespace velquist
