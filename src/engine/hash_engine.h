#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/batch_entry_list.h"
#include "engine/enumeration.h"
#include "engine/hash_worker.h"
#include "engine/indexed_entry_list.h"
#include "engine/job_journal.h"
#include "engine/worker_thread.h"
#include "settings/list_format.h"
#include "hashlist/conversion.h"
#include "hashlist/list_reader.h"
#include "hashlist/list_writers.h"
#include "hashlist/verifier.h"

namespace velquist {

class AppSettings;
class MessageTarget;

// Sorts the current list in the background and then posts WM_APP_SORT_DONE.
class SortWorker final : public WorkerThread {
public:
    SortWorker() = default;
    ~SortWorker() override;

    // Only while no run is going on. A sort always gives ascending order; with reverseKey (the
    // list's new sort key) the indexed list is reversed afterwards for a descending order.
    void SetJob(EntryList* newList, MessageTarget* newTarget,
                IndexedEntryList* newReversed = nullptr, uint32_t newReverseKey = 0) {
        list = newList;
        target = newTarget;
        reversed = newReversed;
        reverseKey = newReverseKey;
    }

protected:
    void Run() override;

private:
    EntryList* list = nullptr;
    MessageTarget* target = nullptr;
    IndexedEntryList* reversed = nullptr;
    uint32_t reverseKey = 0;
};

// The four verdict counts a window shows; missing and not-listed files share one.
struct VerificationCounts {
    int32_t match = 0;
    int32_t uncertain = 0;
    int32_t differ = 0;
    int32_t missingOrNotListed = 0;
};

// The one object through which a front end drives hashing. It owns the workers, the three lists
// and the verifier; the workers report only by posting to the message target, and the front end
// answers by calling the engine again (join, read progress, start the next step).
//
// Every operation is called from one thread (the front end's), and only while the workers it
// touches allow it: the front end keeps its own running state and refuses what conflicts. The
// progress readers take no lock and may be called at any time.
class HashEngine {
public:
    HashEngine();
    ~HashEngine();
    HashEngine(const HashEngine&) = delete;
    HashEngine& operator=(const HashEngine&) = delete;

    // Connects the engine, its workers and its lists to the settings; once, before anything else.
    void SetOwner(AppSettings& owner);
    // Where the workers' messages go from the next start on (the current main window).
    void SetMessageTarget(MessageTarget* newTarget) { target = newTarget; }

    // Digests a batch job may take instead of reading a file (HashJob::knownDigests), from the
    // next StartBatch on; empty to read every file. While they are set, every file's size and
    // time stamp are measured as its folder is listed, and known is asked with them in place.
    void SetKnownDigests(std::function<bool(FileEntry*, uint64_t*, LocalTime*)> known) {
        knownDigests = std::move(known);
    }

    // What the journal of the last batch job did (JobJournal): why none was kept (empty when
    // one was, or none was wanted), and how many files an interrupted run had recorded and this
    // one took. Read after JoinHashing.
    struct JournalUse {
        std::string note;
        std::string path;
        int32_t recorded = 0;
        int32_t taken = 0;
    };
    const JournalUse& LastJournal() const { return journalUse; }

    // Job control.
    // The caller has filled the settings' input paths and output path and checked that a run is
    // possible. Returns 0 or the errno of a failed thread start (then nothing runs). With
    // keepGoing, files that cannot be read are left out (SkippedFiles) instead of ending the job.
    // With progressUnwatched (nobody shows the run's byte counts) the walk leaves every file to
    // be measured when it is opened: a stat per file less, the totals complete only at the end.
    int StartBatch(bool keepGoing = false, bool progressUnwatched = false);
    void ClearAll();
    // With fullPathNames the entries are named by their whole paths (a list of absolute names).
    // With forCheck the files are to be hashed and checked against the reference list next:
    // they are measured when opened rather than one by one during the walk.
    int StartEnumeration(bool fullPathNames = false, bool forCheck = false);
    // Fills the work list with the files the reference list names, looked up from folder
    // (ending with '/'), instead of walking the inputs: for another tool's checksum list.
    int StartListedNames(const std::string& folder);
    int StartHashing();
    void PauseAll();
    void ResumeAll();
    void StopAll();
    void JoinEnumeration() { enumWorker.Join(); }
    // The output history is left to the windows, which add what the user typed, never every
    // list a job wrote.
    void JoinHashing();
    void JoinSort() { sortWorker.Join(); }
    // Exactly one WM_APP_SORT_DONE follows every call that is not ignored; a call while a sort
    // runs is ignored. A new key sorts in the direction asked for, the current key in the other
    // direction only reverses the list.
    void SortByColumnKey(uint32_t key, bool ascending);

    // List preparation.
    bool PrepareBatchList();
    void ReleaseBatchList() { batchList.Release(); }
    bool PrepareWorkList();
    void ReleaseWorkList() { workList.Release(); }
    void ResetJobState();

    // Compare mode.
    // namesFolders and cancelled: see LoadHashList.
    bool LoadReferenceList(const std::string& path, ListReadError* error = nullptr,
                           const std::vector<std::string>& namesFolders = {},
                           LineReader::CancelQuery cancelled = nullptr);
    void LeaveCompare();
    void FindMissing() { verifier.FindMissing(); }
    void RecheckAll() { verifier.RecheckAll(); }
    // True when every algorithm of the hash list is also chosen for the work list.
    bool HashListAlgorithmsSelected(AlgorithmMask* mask) const;
    AlgorithmMask HashListAlgorithms() const { return referenceList.Mask(); }
    VerificationCounts GetVerificationCounts() const;
    bool CompareActive() const { return compareActive; }

    // Progress and results, without a lock.
    int32_t CurrentCount() const { return currentList->Count(); }
    uint64_t CurrentTotal() const { return currentList->TotalSize(); }
    int32_t FilesAttempted() const { return hashWorker.filesAttempted.load(); }
    int32_t FilesFinished() const { return hashWorker.filesFinished.load(); }
    uint64_t BytesHashed() const { return hashWorker.bytesHashed.load(); }
    // Done share of the batch job in units of 1/65536; not capped, since files may grow.
    uint32_t JobFraction() const;
    bool HasError() const { return hashWorker.lastError != 0; }
    // The work list's entries being hashed now: several at once when files are hashed side by
    // side. Such entries are not removed; their rows are the ones that show progress.
    bool IsInFlight(const FileEntry* entry) const { return workList.IsInFlight(entry); }
    std::vector<int32_t> InFlightPositions() const { return workList.InFlightPositions(); }
    // The worker's error text, the error number and the system's text for it.
    std::string LastErrorText() const;
    uint32_t LastError() const { return hashWorker.lastError; }
    // What failed, without the error number and the system's words that LastErrorText adds.
    const std::string& LastErrorMessage() const { return hashWorker.errorText; }

    // kind 0 while active, 1 while another program is active, 2 while minimized.
    void ApplyPriority(int kind);

    // List output on the work list, reporting failures through LastErrorText.
    bool CopyHashListToClipboard(std::vector<int32_t> positions, ListFormat format, AlgorithmId id);
    // Writes the rows at positions that hold digests (done entries); rows never hashed or
    // failed are left out rather than written with made-up digests. False with ENODATA when no
    // chosen row holds digests.
    bool WriteSelection(std::vector<int32_t> positions);
    bool ConvertHashList(const std::string& destination, const std::string& source,
                         ListFormat formats, ListReadError* readError = nullptr,
                         std::vector<UncarriedName>* uncarried = nullptr);

    // The hash list files the last batch job or WriteSelection wrote, in order. Read after the
    // job was joined.
    const std::vector<std::string>& WrittenLists() const { return writtenLists; }
    // The files the last batch job left out because it kept going; read after it was joined.
    const std::vector<SkippedFile>& SkippedFiles() const { return hashWorker.skippedFiles; }
    // What the last enumeration found per input (for warnings); read after it was joined.
    const EnumerationReport& LastEnumeration() const { return enumWorker.Report(); }

    BatchEntryList& BatchList() { return batchList; }
    IndexedEntryList& WorkList() { return workList; }
    IndexedEntryList& ReferenceList() { return referenceList; }
    Verifier& GetVerifier() { return verifier; }
    const Verifier& GetVerifier() const { return verifier; }

private:
    int32_t WorkBlake2bBytes() const;
    HashJob MakeJob();
    // Opens the batch job's journal beside its first list; the paths a job must not hash.
    std::vector<std::string> OpenJournal();
    void CloseJournal(bool remove);
    void ClearError();

    AppSettings* settings = nullptr;
    MessageTarget* target = nullptr;
    // Before the workers: destroyed after them, as the hashing thread writes to it.
    JobJournal journal;
    JournalUse journalUse;
    HashWorker hashWorker;
    EnumWorker enumWorker;
    SortWorker sortWorker;
    BatchEntryList batchList;
    IndexedEntryList workList{1};
    IndexedEntryList referenceList{2};
    Verifier verifier{workList, referenceList};
    bool compareActive = false;
    // The list that enumeration fills and the workers use.
    EntryList* currentList = &workList;
    std::function<bool(FileEntry*, uint64_t*, LocalTime*)> knownDigests;
    std::mutex writtenLock;  // the hashing thread appends while a batch job runs
    std::vector<std::string> writtenLists;
};

}  // namespace velquist
