#include "engine/hash_engine.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "settings/app_settings.h"
#include "engine/app_messages.h"
#include "engine/file_entry.h"
#include "hashlist/conversion.h"
#include "platform/error.h"
#include "platform/message_target.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace velquist {

namespace {

constexpr size_t kHashStackSize = 0x80000;
constexpr size_t kEnumerationStackSize = 0x40000;
constexpr size_t kSortStackSize = 0x40000;

constexpr char kNothingToWriteText[] = "出力できるハッシュがありません";

}  // namespace

SortWorker::~SortWorker() {
    Join();
}

void SortWorker::Run() {
    if (list != nullptr) list->Sort();
    if (reversed != nullptr) reversed->SetSortOrder(reverseKey, false);
    if (target != nullptr) target->Post(WM_APP_SORT_DONE, 0, 0);
}

HashEngine::HashEngine() {
    workList.verifier = &verifier;
    referenceList.verifier = &verifier;
}

HashEngine::~HashEngine() {
    // A front end never destroys a busy engine, but a thread left running here would touch freed
    // lists.
    StopAll();
}

void HashEngine::SetOwner(AppSettings& owner) {
    settings = &owner;
    for (EntryList* list : {static_cast<EntryList*>(&batchList), static_cast<EntryList*>(&workList),
                            static_cast<EntryList*>(&referenceList)}) {
        list->settings = &owner;
        list->layout.displaySmallLetter = &owner.DisplaySmallLetter;
    }
}

HashJob HashEngine::MakeJob() {
    HashJob job;
    job.settings = settings;
    job.target = target;
    job.workList = &workList;
    job.batchList = &batchList;
    job.hashThreads = settings->HashThreadsFromSettings();
    job.written = [this](const std::string& path) {
        std::lock_guard guard(writtenLock);
        writtenLists.push_back(path);
    };
    return job;
}

int HashEngine::StartBatch(bool keepGoing, bool progressUnwatched) {
    batchList.SetMask(settings->AlgorithmMaskFromSettings());
    currentList = &batchList;
    hashWorker.ResetCounters();
    {
        std::lock_guard guard(writtenLock);
        writtenLists.clear();
    }
    // The hashing thread runs the enumeration body itself, so the enumeration worker only
    // carries the job; the sort worker puts the output order right while files are hashed.
    enumWorker.SetJob(&batchList, settings->inputPaths, settings->Subfolder != 0, target);
    // Lists of an earlier run into the same tree would be hashed into the new ones, which a
    // check could then never match.
    enumWorker.ExcludeFiles(OpenJournal());
    // Known digests are taken on the size and time stamp alone, which the walk measures
    // beside each folder's listing far more cheaply than a second look by the whole path.
    if (progressUnwatched && !knownDigests) enumWorker.MeasureWhenOpened();
    sortWorker.SetJob(&batchList, target);
    HashJob job = MakeJob();
    job.enumWorker = &enumWorker;
    job.sortWorker = &sortWorker;
    job.keepGoing = keepGoing;
    if (journal.IsOpen()) {
        job.knownDigests = [this](FileEntry* entry, uint64_t* size, LocalTime* time) {
            return journal.Take(entry, size, time) ||
                   (knownDigests && knownDigests(entry, size, time));
        };
        job.finished = [this](const FileEntry& entry, const struct stat& opened) {
            journal.Record(entry, opened);
        };
    } else {
        job.knownDigests = knownDigests;
    }
    hashWorker.SetJob(std::move(job));
    hashWorker.mode = HashModeBatch;
    return hashWorker.Start(ThreadPriority::Normal, kHashStackSize);
}

void HashEngine::ClearAll() {
    CloseJournal(false);
    batchList.Clear();
    workList.Clear();
    hashWorker.ResetCounters();
    verifier.ResetVerifier();
}

int HashEngine::StartEnumeration(bool fullPathNames, bool forCheck) {
    enumWorker.Join();
    enumWorker.SetJob(currentList, settings->inputPaths, settings->Subfolder != 0, target);
    if (fullPathNames) enumWorker.NameByFullPath();
    if (forCheck && compareActive) enumWorker.TakeSizesFrom(&referenceList);
    if (currentList == &workList) enumWorker.SkipFilesIn(&workList);
    return enumWorker.Start(ThreadPriority::Normal, kEnumerationStackSize);
}

int HashEngine::StartListedNames(const std::string& folder) {
    enumWorker.Join();
    enumWorker.SetJob(currentList, {}, false, target);
    enumWorker.TakeNamesFrom(&referenceList, folder);
    return enumWorker.Start(ThreadPriority::Normal, kEnumerationStackSize);
}

int HashEngine::StartHashing() {
    if (hashWorker.IsActive()) return 0;
    workList.ResetRunProgress();
    hashWorker.SetJob(MakeJob());
    hashWorker.mode = HashModeList;
    return hashWorker.Start(ThreadPriority::Normal, kHashStackSize);
}

std::vector<std::string> HashEngine::OpenJournal() {
    std::vector<std::string> lists = HashListFileNames(
        settings->outputPath, settings->AlgorithmMaskFromSettings() & kAllAlgorithms,
        settings->ListFormatFromSettings());
    journal.Close(false);
    journalUse = {};
    // A list on standard output leaves nowhere to keep one.
    if (lists.empty() || settings->outputPath == "-") return lists;
    std::string key = settings->outputPath;
    key += '\0' + std::to_string(settings->AlgorithmMaskFromSettings()) + '\0' +
           std::to_string(settings->ListFormatFromSettings());
    if (journal.Open(JobJournal::PathFor(lists.front()), key, batchList.layout.total,
                     settings->restart, &journalUse.note)) {
        journalUse.path = journal.Path();
        journalUse.recorded = journal.RecordsFound();
        lists.push_back(journal.Path());
    }
    return lists;
}

void HashEngine::CloseJournal(bool remove) {
    if (!journal.IsOpen()) return;
    journalUse.taken = journal.Taken();
    journal.Close(remove);
}

void HashEngine::JoinHashing() {
    hashWorker.Join();
    std::lock_guard guard(writtenLock);
    // The lists hold everything the journal did; a job that failed keeps it for the next.
    CloseJournal(!writtenLists.empty());
}

void HashEngine::PauseAll() {
    hashWorker.Pause();
    enumWorker.Pause();
    sortWorker.Pause();
}

void HashEngine::ResumeAll() {
    hashWorker.Resume();
    enumWorker.Resume();
    sortWorker.Resume();
}

void HashEngine::StopAll() {
    hashWorker.RequestStop();
    enumWorker.RequestStop();
    sortWorker.RequestStop();
    hashWorker.Join();
    enumWorker.Join();
    sortWorker.Join();
    CloseJournal(false);
}

void HashEngine::SortByColumnKey(uint32_t key, bool ascending) {
    if (sortWorker.IsActive()) return;
    // The sort itself only gives ascending order. A new key asked for descending is recorded as
    // ascending until the sort is reversed, or the next click on it would reverse a list that
    // already is in the order asked for.
    const bool newKey = key != workList.GetSortKey();
    if (workList.SetSortOrder(key, newKey || ascending)) {
        sortWorker.SetJob(&workList, target, ascending ? nullptr : &workList, key);
        if (sortWorker.Start(ThreadPriority::Normal, kSortStackSize) == 0) return;
        // Without a thread the sort still has to happen, and the window still waits for its
        // message.
        workList.Sort();
        if (!ascending) workList.SetSortOrder(key, false);
    }
    if (target != nullptr) target->Post(WM_APP_SORT_DONE, 0, 0);
}

bool HashEngine::PrepareBatchList() {
    const bool ok = batchList.Prepare();
    batchList.SetMask(settings->AlgorithmMaskFromSettings());
    currentList = &batchList;
    return ok;
}

bool HashEngine::PrepareWorkList() {
    const bool ok = workList.Prepare();
    workList.SetMask(settings->AlgorithmMaskFromSettings(), WorkBlake2bBytes());
    currentList = &workList;
    hashWorker.ResetCounters();
    return ok;
}

int32_t HashEngine::WorkBlake2bBytes() const {
    // A check computes the digests its list holds; b2sum -l N lists hold shorter ones.
    return compareActive || referenceList.compareMode ? referenceList.layout.blake2bBytes
                                                      : DigestLayout::kFullBlake2bBytes;
}

void HashEngine::ResetJobState() {
    workList.SetMask(settings->AlgorithmMaskFromSettings(), WorkBlake2bBytes());
    workList.ApplyLayoutToEntries();
    hashWorker.ResetCounters();
    if (compareActive) verifier.ResetVerifier();
}

bool HashEngine::LoadReferenceList(const std::string& path, ListReadError* error,
                                   const std::vector<std::string>& namesFolders,
                                   LineReader::CancelQuery cancelled) {
    // The verifier's records must exist before the reference list can be filled, and must be
    // gone before it is released.
    verifier.StartVerifier();
    if (!referenceList.Prepare()) {
        const int reason = errno != 0 ? errno : ENOMEM;
        // The list that was loaded before is gone with the preparation, and compare mode with it.
        workList.compareMode = false;
        referenceList.compareMode = false;
        compareActive = false;
        verifier.ReleaseVerifier();
        if (error != nullptr) *error = ListReadError{reason, 0, "out of memory", {}, 0};
        return false;
    }
    workList.compareMode = true;
    referenceList.compareMode = true;
    compareActive = LoadHashList(referenceList, path, error, namesFolders, cancelled);
    if (!compareActive) {
        workList.compareMode = false;
        referenceList.compareMode = false;
        verifier.ReleaseVerifier();
        referenceList.Release();
        return false;
    }
    // Entries hashed before the list arrived (a run may be going on) get their verdicts now.
    verifier.RecheckAll();
    return true;
}

void HashEngine::LeaveCompare() {
    workList.compareMode = false;
    verifier.ReleaseVerifier();
    referenceList.compareMode = false;
    referenceList.Release();
    compareActive = false;
    workList.ClearCompareStatus();
}

bool HashEngine::HashListAlgorithmsSelected(AlgorithmMask* mask) const {
    const AlgorithmMask listed = referenceList.Mask();
    if (mask != nullptr) *mask = listed;
    return (listed & ~workList.Mask()) == 0;
}

VerificationCounts HashEngine::GetVerificationCounts() const {
    VerificationCounts counts;
    counts.match = verifier.MatchCount();
    counts.uncertain = verifier.UncertainCount();
    counts.differ = verifier.DifferCount();
    counts.missingOrNotListed = verifier.NotListedCount() + verifier.MissingCount();
    return counts;
}

uint32_t HashEngine::JobFraction() const {
    const uint64_t total = currentList->TotalSize();
    if (total == 0) return 65536;
    const uint64_t done = hashWorker.bytesHashed.load();
    // done * 65536 overflows only beyond 256 TiB; divide first there.
    const uint64_t fraction =
        done < (UINT64_MAX >> 16) ? (done << 16) / total : done / (total >> 16 | 1);
    return fraction > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(fraction);
}

std::string HashEngine::LastErrorText() const {
    const uint32_t error = hashWorker.lastError;
    char number[64];
    std::snprintf(number, sizeof number, "\n\nエラー番号 : %" PRIu32 "\n", error);
    return hashWorker.errorText + number + SystemErrorText(static_cast<int>(error));
}

void HashEngine::ApplyPriority(int kind) {
    const int32_t value = kind == 0   ? settings->ProcessPriorityActive
                          : kind == 1 ? settings->ProcessPriorityNonActive
                                      : settings->ProcessPriorityMinimize;
    SetProcessPriorityClass(PriorityClassOfValue(value));
}

void HashEngine::ClearError() {
    hashWorker.lastError = 0;
    hashWorker.errorText.clear();
}

bool HashEngine::CopyHashListToClipboard(std::vector<int32_t> positions, ListFormat format,
                                         AlgorithmId id) {
    ClearError();
    ErrorRecord error;
    const bool ok =
        velquist::CopyHashListToClipboard(error, workList, std::move(positions), format, id);
    hashWorker.lastError = error.lastError;
    hashWorker.errorText = std::move(error.errorText);
    return ok;
}

bool HashEngine::WriteSelection(std::vector<int32_t> positions) {
    ClearError();
    {
        std::lock_guard guard(writtenLock);
        writtenLists.clear();
    }
    // Rows without digests would be written as zeros, which a later check reads as a changed
    // file. The done entries' digests do not change while they are written.
    std::erase_if(positions, [this](int32_t position) {
        const FileEntry* entry = workList.EntryAt(position);
        return entry == nullptr || entry->status != EntryDone;
    });
    if (positions.empty()) {
        hashWorker.lastError = ENODATA;
        hashWorker.errorText = settings->outputPath + "\n" + kNothingToWriteText;
        return false;
    }
    workList.SetSelection(std::move(positions));
    ErrorRecord error;
    const bool ok = WriteHashLists(error, settings->outputPath, workList.Mask(),
                                   settings->ListFormatFromSettings(), workList,
                                   [this](const std::string& path) {
                                       std::lock_guard guard(writtenLock);
                                       writtenLists.push_back(path);
                                   });
    hashWorker.lastError = error.lastError;
    hashWorker.errorText = std::move(error.errorText);
    return ok;
}

bool HashEngine::ConvertHashList(const std::string& destination, const std::string& source,
                                 ListFormat formats, ListReadError* readError,
                                 std::vector<UncarriedName>* uncarried) {
    ClearError();
    ErrorRecord error;
    ListReadError ownReadError;
    if (readError == nullptr) readError = &ownReadError;
    const bool ok =
        velquist::ConvertHashList(error, *settings, destination, source, formats, readError, {},
                                  uncarried);
    // A list that could not be read says why (incomplete, not a list, which line), so that the
    // window can show it.
    if (!ok && error.lastError == 0 && readError->errorNumber != 0) {
        error.lastError = static_cast<uint32_t>(readError->errorNumber);
        error.errorText = source + '\n' + readError->text;
        if (readError->line > 0) {
            error.errorText += " (line " + std::to_string(readError->line) + ")";
        }
    }
    hashWorker.lastError = error.lastError;
    hashWorker.errorText = std::move(error.errorText);
    return ok;
}

}  // namespace velquist
