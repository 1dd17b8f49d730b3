#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/entry_verifier.h"
#include "engine/file_entry.h"

namespace velquist {

class IndexedEntryList;

// The messages of verification records, shown by the error pane as they are.
inline constexpr const char kNoDigestMessage[] = "ハッシュが取得できませんでした";
inline constexpr const char kNotListedMessage[] = "HashListに存在しません";
inline constexpr const char kMissingMessage[] = "ファイルが実在しません";
inline constexpr const char kSizeDiffersMessage[] = "ファイルサイズが違います";
inline constexpr const char kDigestDiffersMessage[] = "ハッシュが違います";
inline constexpr const char kNotComputedMessage[] =
    "取得されていないハッシュがあるので完全一致するか不明です";
inline constexpr const char kTimeDiffersMessage[] = "タイムスタンプが違います";
// The reason added to a differing digest when the list's size and time stamp still hold: no
// edit leaves both as they were, so the bytes changed underneath (a failing disk, a bad copy).
inline constexpr const char kUntouchedDiffersReason[] =
    "サイズとタイムスタンプが同じなので破損の可能性があります";
// The hash list names the file on more than one row, and the rows disagree: which of them holds
// is unknown, so the file is undecided whatever it hashes to.
inline constexpr const char kConflictingRowsMessage[] =
    "HashListに同じ名前で内容の異なる行が複数あるので一致するか不明です";

// A checksum list's untagged digests fit algorithms not computed here as well as ours, and the
// file matches under none of ours: the list may have been made with one of the others (the
// record's reason names them).
inline constexpr const char kMaybeUncomputedMessage[] =
    "計算できない方式で作られたリストかもしれないので一致するか不明です";

// One verdict other than a match, as the error pane shows it.
struct VerifyRecord {
    const char* message = nullptr;
    // The entry whose values the pane shows: the work entry for VerdictNotListed, the hash
    // list's entry for the others.
    FileEntry* entry = nullptr;
    // Place among the records, in the order they were made.
    int32_t position = -1;
    // The count this record stands in.
    Verdict verdict = VerdictNone;
    // Why the file could not be looked at, for a listed file inside a folder that could not be
    // read (see SetUnreadableFolders); null otherwise. Valid while the verifier keeps it.
    const char* reason = nullptr;
};

// A folder the enumeration could not read: the relative names of its files begin with prefix
// (empty for the input folder itself), and reason tells why.
struct UnreadableListedFolder {
    std::string prefix;
    std::string reason;
};

// Checks hashed files (the work list) against a hash list read from disk (the reference list).
// Each work entry that leaves hashing gets a verdict; every verdict but a match also gets a
// record for the error pane, and every reference entry without a file gets a "missing" record.
//
// The counts always describe the verdicts on the entries: a match is counted once per work
// entry, and each other count equals the number of records of its verdict. A work entry owns
// at most one record and a reference entry at most one missing record, so verifying an entry
// again, retracting it or finding the missing ones again never counts anything twice, and two
// files whose names differ only in letter case (distinct on Linux) keep a record each.
//
// Threads: the verifier's state is guarded by the work list's lock, which every operation
// takes (the hashing thread already holds it when it calls VerifyEntry); the reference list's
// lock is taken inside it, never the other way round. The counts and the two refresh flags are
// atomic and may be read without a lock; records are read through RecordAt.
class Verifier final : public EntryVerifier {
public:
    Verifier(IndexedEntryList& workList, IndexedEntryList& referenceList);
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // Gives a work entry its verdict, first taking back whatever an earlier verification of it
    // counted. Without always, only a done entry is verified; with it, an entry that is not
    // done gets "the hash could not be obtained".
    void VerifyEntry(FileEntry* entry, bool always) override;
    // Forgets every verdict and record, then verifies every done work entry in list order.
    void RecheckAll();
    // Verifies again the files found undecided between candidate algorithms before a later
    // file decided the list's algorithm (see IndexedEntryList::candidateAlgorithms), so that
    // no verdict depends on the order the files were hashed in.
    void RejudgeCandidates();
    // Gives every reference entry whose name the work list does not hold a missing record,
    // and drops the missing record of each one whose name it now holds. An entry inside a
    // folder that could not be read is not called missing: its record says the hash could not
    // be obtained, with the folder's reason. Rejudges the candidates' undecided files first.
    void FindMissing();
    // The folders the enumeration could not read; kept until replaced or the verifier is reset
    // by ReleaseVerifier.
    void SetUnreadableFolders(std::vector<UnreadableListedFolder> folders);
    // Takes back what the entry's verification counted and drops its record; the entry's own
    // verdict field is left as it is.
    void RetractVerdict(FileEntry* entry) override;
    // Drops every record and count, and clears the verdicts on both lists' entries.
    void ResetVerifier() override;
    // As ResetVerifier, at the start of compare mode.
    void StartVerifier();
    // As ResetVerifier, and gives the records' memory back; at the end of compare mode.
    void ReleaseVerifier();

    // Three-way comparison of one algorithm's digest in two entries, each read through its
    // own list's layout; 0 when equal. An entry without that digest sorts first.
    static int CompareDigests(const FileEntry* workEntry, const FileEntry* referenceEntry,
                              AlgorithmId id);

    int32_t MatchCount() const { return matchCount.load(std::memory_order_relaxed); }
    int32_t UncertainCount() const { return uncertainCount.load(std::memory_order_relaxed); }
    int32_t DifferCount() const { return differCount.load(std::memory_order_relaxed); }
    int32_t MissingCount() const { return missingCount.load(std::memory_order_relaxed); }
    int32_t NotListedCount() const { return notListedCount.load(std::memory_order_relaxed); }

    // Number of records.
    int32_t RecordCount() const { return recordCount.load(std::memory_order_relaxed); }
    // Copies the record at a position below RecordCount() into *record; false past the end.
    bool RecordAt(int32_t position, VerifyRecord* record) const;

    // Raised when a record was removed or replaced: the pane must repaint every row. The pane
    // takes it back with changed.exchange(false).
    std::atomic<bool> changed{false};
    // Records appended since the pane last took it (added.exchange(0)).
    std::atomic<int32_t> added{0};

private:
    struct Record;

    // Who a record belongs to: the work entry it judges, or the reference entry it finds
    // missing.
    using Owner = const FileEntry*;

    void Judge(FileEntry* entry, bool failed);
    // The verdict of a row whose digest may be of any of the list's candidate algorithms.
    void JudgeCandidates(FileEntry* entry, FileEntry* reference);
    void AddRecord(Owner owner, FileEntry* shown, Verdict verdict, const char* message,
                   const char* reason = nullptr);
    // The reason of the unreadable folder the name lies in, or null.
    const char* UnreadableReason(const char* relativeName) const;
    void RemoveRecordOf(Owner owner);
    void DropAllRecords();
    void ForgetAll();
    std::atomic<int32_t>& CountOf(Verdict verdict);

    // Records by place in creation order. A removed record leaves a hole that a compaction
    // later closes; the tree counts the live records so that positions and removals cost
    // O(log n) however many records there are.
    void AppendSlot(std::unique_ptr<Record> record);
    void FreeSlot(int32_t slot);
    int32_t SlotAtPosition(int32_t position) const;
    void CompactSlots();

    IndexedEntryList& workList;
    IndexedEntryList& referenceList;

    std::atomic<int32_t> matchCount{0};
    std::atomic<int32_t> uncertainCount{0};
    std::atomic<int32_t> differCount{0};
    std::atomic<int32_t> missingCount{0};
    std::atomic<int32_t> notListedCount{0};
    std::atomic<int32_t> recordCount{0};

    std::vector<std::unique_ptr<Record>> slots;
    std::vector<int32_t> liveTree;  // 1-based Fenwick tree over slots: 1 for a live record
    int32_t holes = 0;              // slots whose record was removed
    std::unordered_map<Owner, Record*> recordIndex;
    std::vector<UnreadableListedFolder> unreadableFolders;
};

}  // namespace velquist
