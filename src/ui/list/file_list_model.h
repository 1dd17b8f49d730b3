#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "ui/list/run_state.h"

namespace velquist {

class AppSettings;
class IndexedEntryList;

// The file list's rows are the work list's entries, read when a cell is painted: the model keeps
// only the column keys and the row count it last announced, never a text or an object per row,
// so a million rows cost the model nothing and every cell shows the entry's live state.
class FileListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    FileListModel(IndexedEntryList& list, const AppSettings& settings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Replaces the columns (a reset: the view forgets widths and selection).
    void SetColumnKeys(std::vector<uint32_t> keys);
    const std::vector<uint32_t>& ColumnKeys() const { return columnKeys; }
    uint32_t KeyAt(int column) const;
    int ColumnOf(uint32_t key) const;  // -1 when not shown

    // Announces the list's new length: growth as inserted rows at the end, a shrink as rows
    // removed from the end. Returns the previous count.
    int SetItemCount(int count);

    void SetRunState(RunState state) { runState = state; }
    RunState GetRunState() const { return runState; }
    void SetCompareView(bool on) { compareView = on; }
    bool CompareView() const { return compareView; }

    // The status image of the entry at row: its display status, or the pause image for a file
    // being hashed while the run is paused. -1 when the row has no entry.
    int StatusImageAt(int row) const;

private:
    IndexedEntryList& list;
    const AppSettings& settings;
    std::vector<uint32_t> columnKeys;
    int itemCount = 0;
    RunState runState = RunState::Idle;
    bool compareView = false;
};

}  // namespace velquist
