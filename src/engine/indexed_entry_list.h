#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/entry_list.h"
#include "engine/entry_verifier.h"
#include "engine/path_index.h"

namespace velquist {

// Sort keys besides the algorithm ids (1 to 1024, which sort by that digest).
enum SortKey : uint32_t {
    SortNone = 0,
    SortByStatus = 0x80000001,  // done entries first, then display status, higher first
    SortByName = 0x80000003,    // file name, case folded
    SortByPath = 0x80000004,    // full path, path order
    SortByFolder = 0x80000005,  // full path, path order (the column shows the folder)
    SortBySize = 0x80000007,
    SortByTime = 0x80000008,  // time stamps before 1900 count as the earliest
    SortByProgress = 0x80000009,
};

// The list of list mode: the work list (id 1) and the reference list read from a hash list
// (id 2). Besides the entries it keeps a path index by relative name, per-entry queue states
// for the hashing thread, progress counters, an output selection and the user's sort order.
//
// Every operation takes the list lock unless it says otherwise. A thread that holds the work
// list's lock may take the reference list's (a finished entry is verified at once), never the
// reverse. Prepare, Release, Clear and RemoveEntries change the array a running Sort works on:
// the engine lets a sort finish first (RemoveEntries refuses while one runs).
class IndexedEntryList : public EntryList {
public:
    explicit IndexedEntryList(int32_t listId = 1, int32_t capacity = kMaxEntries)
        : EntryList(capacity), listId(listId) {}
    ~IndexedEntryList() override;

    bool Prepare() override;
    void ApplyLayoutToEntries() override;
    // Adds an entry; it is queued at once when CalcHashAutoStart is set.
    FileEntry* AddEntry(std::string_view folder, std::string_view name, const LocalTime& time,
                        uint64_t size, int32_t nameOffset) override;
    void Release() override;
    void Clear() override;
    void AddToTotal(int64_t delta) override;

    // For the hash list reader: an entry whose path is the relative name itself (nameOffset 0),
    // idle; time, size and digests are the caller's to fill. The list's totals do not change.
    // Null when the list is full.
    virtual FileEntry* AddEntryByPath(std::string_view path);

    // The entry at a position below Count(), else null.
    FileEntry* EntryAt(int32_t position) const;
    // The entry's index, or 0 for null.
    int32_t IndexOf(const FileEntry* entry) const;
    // Name lookups. They do not lock: the caller holds the lock while it uses the result.
    // The entry whose relative name equals relativeName byte for byte (the first added among
    // equals); failing that, the entry whose name equals it ignoring ASCII case when exactly one
    // does (names from a list made on Windows in other letter case); else null.
    FileEntry* FindByName(const char* relativeName) const;
    // Only the byte-for-byte match.
    FileEntry* FindExactName(const char* relativeName) const;
    // How many entries' relative names equal relativeName ignoring ASCII case; *first, when
    // given, gets the first added of them.
    uint32_t CountFoldedNames(const char* relativeName, FileEntry** first = nullptr) const;
    // How many entries' relative names equal relativeName byte for byte (a hash list may name
    // a file on two rows).
    uint32_t CountExactNames(const char* relativeName) const;
    // Sizes the path index for n entries (the reader, before adding). Does not lock.
    void PresizeIndex(uint64_t n);

    // The hashing walk. FirstQueued and NextQueued mark the entry they return EntryHashing,
    // put it in the set of entries in flight, and remember it as the current entry (where the
    // next search goes on) until the next search; several hashing threads may walk at once.
    // Entries in flight and the current entry are never removed by RemoveEntries, and the
    // current entry's position is followed through sorts and removals.
    FileEntry* FirstQueued();
    FileEntry* NextQueued();
    void AddCurrentBytes(uint64_t n);
    // Counts n more bytes hashed of an entry in flight, unless it was unqueued meanwhile
    // (false then: the bytes no longer count).
    bool AddEntryBytes(FileEntry* entry, uint64_t n);
    // The entry leaves hashing: done (ok) or failed. In compare mode the work list has the
    // verifier judge it at once.
    void FinishEntry(FileEntry* entry, bool ok);
    // The entry leaves hashing without a result (unqueued or stopped); its bytes are forgotten.
    void LeaveEntry(FileEntry* entry);
    void EndRun();
    // The entries being hashed now: whether entry is one (compared by address only, so a
    // removed entry's stale pointer may be asked about), and their positions.
    bool IsInFlight(const FileEntry* entry) const;
    std::vector<int32_t> InFlightPositions() const;

    // Run control. Positions out of range are skipped.
    void ResetRunProgress();
    void QueueAll();
    void RequeueAll();
    void QueueSelected(const int32_t* positions, int32_t n, bool rerun = false);
    void UnqueueAll();
    void UnqueueSelected(const int32_t* positions, int32_t n);

    // Progress of the current run and of the whole list in units of 1/65536, at most 65536;
    // 65536 when there is nothing to do.
    uint32_t RunProgress() const;
    uint32_t OverallProgress() const;

    // Makes positions the output walk's selection, in that order, and recomputes largestSize
    // and longestName over the selected entries only. The walk skips positions that are out of
    // range; EndWalk drops the selection.
    void SetSelection(std::vector<int32_t> positions);
    FileEntry* First() override;
    FileEntry* Next() override;
    void EndWalk() override;

    // Chooses the order. The same key in the other direction reverses the list at once; a new
    // key returns true, and the caller then runs Sort (normally on the sort thread).
    bool SetSortOrder(uint32_t key, bool ascending);
    // Sorts ascending by sortKey. The lock is held only for moments (to copy the order out and
    // back, or per comparison and swap for digests), so the hashing and user-interface threads
    // keep going during a long sort.
    void Sort() override;
    uint32_t GetSortKey() const override { return sortKey; }
    bool SortAscending() const { return sortAscending; }

    // Removes the entries at the given positions, except the entry being hashed. Positions may
    // come in any order; repeats and positions out of range are ignored. Returns false, and
    // changes nothing, while a sort is running.
    bool RemoveEntries(const int32_t* positions, int32_t n);
    // Sets every entry's verdict to none.
    void ClearCompareStatus();

    int32_t CurrentIndex() const;
    uint64_t QueuedSize() const;
    uint64_t FinishedSize() const;

    // Set by the engine: verification is active for this list, and who verifies.
    std::atomic<bool> compareMode{false};
    EntryVerifier* verifier = nullptr;
    // What a hash list read from a file offers for verification: bit 0 sizes, bit 1 time
    // stamps. Set by the reader; 0 otherwise.
    int32_t listFlags = 0;
    // A checksum list whose untagged digests fit several algorithms (kRowCandidates rows): the
    // ones computed here, tried in bit order until a file matches under one, which then holds
    // for the whole list (decidedAlgorithm); and the names of those that fit but are not
    // computed here, which leave a file that matches none of ours undecided. Set by the reader.
    AlgorithmMask candidateAlgorithms = 0;
    std::string uncomputedCandidates;
    std::atomic<AlgorithmMask> decidedAlgorithm{0};
    // 1 work list, 2 reference list.
    const int32_t listId;
    // The hash list file this list was read from; empty otherwise.
    std::string sourcePath;

protected:
    uint64_t SortValue(const FileEntry& entry) const;
    void SortInPlace();
    static int CompareForSort(const void* a, const void* b, void* context);
    static void SwapForSort(void* a, void* b, void* context);
    int CompareEntries(const FileEntry* a, const FileEntry* b) const;
    // Forgets the current entry, the run's byte counts and the selection; under the lock.
    void ResetRunState();
    // Marks the first queued entry at or after position as hashing and makes it current.
    FileEntry* TakeQueuedFrom(int32_t position);
    // Queues an entry that is neither queued nor being hashed; false when it was left alone.
    bool Requeue(FileEntry* entry);
    // The first valid selected entry from selectionCursor on, or null.
    FileEntry* SelectedFromCursor();
    void ForgetEntry(FileEntry* entry);
    void RenumberFrom(int32_t position);

    // After an addition or a new order the next search starts over, as if from the top. It
    // starts at the first position that can hold a queued entry behind the walk instead: an added
    // entry, or one queued again since a search last passed it. Searching from the top each time
    // made taking the next file cost the whole list while an enumeration kept adding.
    static constexpr int32_t kNoRescan = INT32_MAX;
    int32_t rescanFrom = kNoRescan;    // where the next search starts over; kNoRescan: no restart
    int32_t requeuedFrom = kNoRescan;  // the first entry queued again since a search passed it
    uint32_t sortKey = SortNone;
    bool sortAscending = true;
    std::atomic<bool> sorting{false};
    PathIndex pathIndex;
    int32_t selectionCursor = 0;
    int32_t currentIndex = -1;
    FileEntry* currentEntry = nullptr;
    std::vector<FileEntry*> inFlight;
    std::vector<int32_t> selection;
    uint64_t queuedSize = 0;
    uint64_t runDoneSize = 0;
    uint64_t finishedSize = 0;
    uint64_t currentBytes = 0;  // of the entries in flight
};

}  // namespace velquist
