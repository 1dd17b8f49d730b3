#pragma once

#include <cstdint>
#include <string_view>

#include "engine/entry_list.h"
#include "engine/reserved_buffer.h"

namespace velquist {

// The list of a batch job. Files are hashed in the order they were found (the inserted walk)
// while a second array of the same entries, order, is sorted by path for the output walk.
// Statuses are not used: every entry stays idle.
//
// order has room for as many entries as the list, so an entry is either in both arrays or in
// neither.
class BatchEntryList : public EntryList {
public:
    explicit BatchEntryList(int32_t capacity = kMaxEntries) : EntryList(capacity) {}
    ~BatchEntryList() override;

    bool Prepare() override;
    FileEntry* AddEntry(std::string_view folder, std::string_view name, const LocalTime& time,
                        uint64_t size, int32_t nameOffset) override;
    void Release() override;
    void Compact() override;
    void Clear() override;

    // The output walk over order. It does not lock: it runs after the sort has been joined.
    FileEntry* First() override;
    FileEntry* Next() override;
    void EndWalk() override {}
    // Sorts order by path (ComparePaths). Only the start and length of order are read under
    // the lock: path texts never change, and no entry is added or removed while a batch job
    // sorts, so the hashing thread is never held up.
    void Sort() override;

    // The hashing walk over the entries in insertion order (each step under the lock).
    FileEntry* FirstInserted();
    FileEntry* NextInserted();

protected:
    FileEntry** Order() const { return reinterpret_cast<FileEntry**>(order.Base()); }

    ReservedBuffer order;
    int32_t orderCursor = 0;
    int32_t insertCursor = 0;
};

}  // namespace velquist
