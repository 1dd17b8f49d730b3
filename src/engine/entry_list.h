#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "algo/algorithm_id.h"
#include "algo/algorithm_set.h"
#include "engine/file_entry.h"
#include "engine/reserved_pointer_array.h"
#include "platform/file_info.h"
#include "platform/sync.h"

namespace velquist {

class AppSettings;

// The owner of a job's file entries. The enumeration thread adds entries, the hashing thread
// walks and updates them, a sort thread may reorder them and the user-interface thread reads
// and edits them, all at once; one re-entrant lock per list serialises every structural change,
// the counters and the queue states.
//
// Entries live in address space reserved once (see ReservedPointerArray), so adding never moves
// them. A full list refuses further entries: AddEntry returns null with errno ENOSPC (or the
// errno of a failed commit) and changes nothing.
//
// A list is usable only after Prepare. Prepare, Release, Clear and ApplyLayoutToEntries are for
// times when no worker uses the list.
class EntryList {
public:
    // Entries a list holds at most.
    static constexpr int32_t kMaxEntries = 16777216;

    // capacity: the most entries the list takes (at most kMaxEntries); smaller only in tests.
    explicit EntryList(int32_t capacity = kMaxEntries);
    virtual ~EntryList();
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;

    // Empties the list for a new job and reserves its address space anew; counters and mask
    // become 0. False (errno set) when the address space cannot be had; the list then takes no
    // entries until a Prepare succeeds.
    virtual bool Prepare();
    // Lays out the digest records for the mask's algorithms and keeps the mask.
    // blake2bBytes: the BLAKE2b digest length of the list (see DigestLayout).
    void SetMask(AlgorithmMask newMask, int32_t blake2bBytes = DigestLayout::kFullBlake2bBytes);
    // After SetMask on a list with entries: every entry becomes idle without a verdict and gets
    // a fresh digest record of the new layout.
    virtual void ApplyLayoutToEntries();
    // Adds an entry for the file name in folder (which ends with '/'); path is folder + name,
    // and the relative name starts nameOffset bytes into it. Returns the entry, or null when the
    // list is full or not prepared (errno set).
    virtual FileEntry* AddEntry(std::string_view folder, std::string_view name,
                                const LocalTime& time, uint64_t size, int32_t nameOffset) = 0;
    // Destroys every entry and returns the address space; the mask stays.
    virtual void Release();
    // The output walk of the hash list writers: First gives the first entry or null, Next the
    // following one or null at the end; EndWalk ends the walk.
    virtual FileEntry* First() = 0;
    virtual FileEntry* Next() = 0;
    virtual void EndWalk() = 0;
    // Puts the list in the order it is written or shown in.
    virtual void Sort() = 0;
    // The current sort key; 0 for a list that has none.
    virtual uint32_t GetSortKey() const { return 0; }
    // Gives back the memory the current entries do not need. Called after each input.
    virtual void Compact();
    // Destroys every entry but keeps the reserved address space; counters become 0, the mask
    // stays.
    virtual void Clear();
    // Corrects totalSize when a file's size changed since it was listed.
    virtual void AddToTotal(int64_t delta);

    // Read without the lock: a value that is being changed reads as old or new.
    int32_t Count() const { return count.load(std::memory_order_relaxed); }
    uint64_t TotalSize() const { return totalSize.load(std::memory_order_relaxed); }
    // The largest entry size and the widest relative name in display columns (DisplayWidth):
    // the writers' column widths.
    uint64_t LargestSize() const { return largestSize.load(std::memory_order_relaxed); }
    int32_t LongestName() const { return longestName.load(std::memory_order_relaxed); }
    AlgorithmMask Mask() const { return mask; }
    // Raises largestSize to size when it is larger (a file grew since it was listed).
    void RaiseLargestSize(uint64_t size);

    // Set by the engine. The indexed list reads CalcHashAutoStart from it; without settings,
    // new entries are not queued.
    const AppSettings* settings = nullptr;
    // Built from the mask; the engine points its displaySmallLetter at the setting.
    DigestLayout layout;
    // The list lock. Callers take it around a run of operations that must see one state, and
    // around FindByName.
    mutable ReentrantMutex lock;

protected:
    // Makes a new entry at the end of entries with its digest record and path, and counts it;
    // with countTotals also in totalSize, largestSize and longestName. Null when the list is
    // full (errno set). The caller holds the lock.
    FileEntry* AppendEntry(std::string_view folder, std::string_view name, const LocalTime& time,
                           uint64_t size, int32_t nameOffset, bool countTotals = true);
    // Zeroes count, totalSize, largestSize and longestName.
    void ResetCounters();

    const int32_t capacity;
    ReservedPointerArray entries;
    std::atomic<int32_t> count{0};
    std::atomic<uint64_t> totalSize{0};
    std::atomic<uint64_t> largestSize{0};
    std::atomic<int32_t> longestName{0};
    AlgorithmMask mask = 0;
};

}  // namespace velquist
