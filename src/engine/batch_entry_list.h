#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "engine/entry_list.h"
#include "engine/reserved_buffer.h"

namespace velquist {

// The list of a batch job. Files are hashed in the order they were found (the inserted walk)
// while a second array of the same entries, order, is sorted by path for the output walk.
// Statuses are not used, except that a job that keeps going past unreadable files marks them
// EntryFailed; every other entry stays idle.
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
    // The entry inserted at position (0 the first found), or null; for walks of their own. It
    // does not lock, so that hashing threads taking files side by side do not queue on the
    // lock: only once nothing is added any more (a batch run hashes after its enumeration).
    FileEntry* InsertedAt(int32_t position) const;
    // The same while the walk may still be adding entries: null for one not yet added. It does
    // not lock either: AddEntry counts an entry as found only once it is complete, and slots
    // never move, so threads that wait for the walk's next file do not contend with it for the
    // lock on every file.
    FileEntry* FoundAt(int32_t position) const;

    // After the sort: takes the entries marked EntryFailed (files that could not be read) out
    // of the output walk, and sizes the columns for the entries that remain.
    void LeaveOutFailed();

protected:
    FileEntry** Order() const { return reinterpret_cast<FileEntry**>(order.Base()); }

    ReservedBuffer order;
    // Entries of order that the output walk covers; -1 for all of them.
    int32_t OutputCount() const { return outputCount >= 0 ? outputCount : Count(); }

    int32_t orderCursor = 0;
    int32_t insertCursor = 0;
    int32_t outputCount = -1;
    std::atomic<int32_t> found{0};
};

}  // namespace velquist
