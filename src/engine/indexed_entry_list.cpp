#include "engine/indexed_entry_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include "settings/app_settings.h"
#include "engine/context_sort.h"
#include "engine/path_compare.h"
#include "platform/display_width.h"

namespace velquist {
namespace {

// Counters can meet an entry whose size they never took in (a failure recorded by the hashing
// thread just before the list hears of it); they stop at 0 rather than wrap.
void TakeAway(uint64_t& counter, uint64_t amount) {
    counter -= std::min(counter, amount);
}

// A time stamp as one number that orders like the stamp itself; stamps before 1900 are 0.
uint64_t MomentOf(const LocalTime& time) {
    if (time.year < 1900) return 0;
    uint64_t moment = time.year;
    moment = moment * 13 + time.month;
    moment = moment * 32 + time.day;
    moment = moment * 24 + time.hour;
    moment = moment * 60 + time.minute;
    moment = moment * 61 + time.second;
    return moment;
}

template <typename T>
int ThreeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool IsAlgorithmKey(uint32_t key) {
    return key != 0 && key <= static_cast<uint32_t>(kAllAlgorithms) && (key & (key - 1)) == 0;
}

}  // namespace

IndexedEntryList::~IndexedEntryList() = default;

void IndexedEntryList::ResetRunState() {
    currentIndex = -1;
    currentEntry = nullptr;
    inFlight.clear();
    queuedSize = 0;
    runDoneSize = 0;
    finishedSize = 0;
    currentBytes = 0;
    std::vector<int32_t>().swap(selection);
    selectionCursor = 0;
}

bool IndexedEntryList::Prepare() {
    std::lock_guard guard(lock);
    rescanFrom = kNoRescan;
    requeuedFrom = kNoRescan;
    sortKey = SortNone;
    listFlags = 0;
    candidateAlgorithms = 0;
    uncomputedCandidates.clear();
    decidedAlgorithm = 0;
    pathIndex.Init(0);
    sourcePath.clear();
    ResetRunState();
    return EntryList::Prepare();
}

void IndexedEntryList::ApplyLayoutToEntries() {
    std::lock_guard guard(lock);
    EntryList::ApplyLayoutToEntries();
    // Every entry is idle now: nothing is queued and nothing counts as finished.
    queuedSize = 0;
    finishedSize = 0;
}

FileEntry* IndexedEntryList::AddEntry(std::string_view folder, std::string_view name,
                                      const LocalTime& time, uint64_t size, int32_t nameOffset) {
    std::lock_guard guard(lock);
    FileEntry* entry = AppendEntry(folder, name, time, size, nameOffset, true);
    if (entry == nullptr) return nullptr;
    entry->index = Count() - 1;
    rescanFrom = std::min(rescanFrom, entry->index);
    pathIndex.Insert(entry->RelativeName(), entry);
    if (settings != nullptr && settings->CalcHashAutoStart != 0) {
        entry->status = EntryQueued;
        entry->compareStatus = VerdictNone;
        queuedSize += size;
    }
    return entry;
}

FileEntry* IndexedEntryList::AddEntryByPath(std::string_view path) {
    std::lock_guard guard(lock);
    const size_t slash = path.rfind('/');
    const size_t split = slash == std::string_view::npos ? 0 : slash + 1;
    FileEntry* entry =
        AppendEntry(path.substr(0, split), path.substr(split), LocalTime{}, 0, 0, false);
    if (entry == nullptr) return nullptr;
    entry->index = Count() - 1;
    rescanFrom = std::min(rescanFrom, entry->index);
    pathIndex.Insert(entry->RelativeName(), entry);
    return entry;
}

void IndexedEntryList::Release() {
    std::lock_guard guard(lock);
    EntryList::Release();
    pathIndex.Destroy();
    sourcePath.clear();
    ResetRunState();
}

void IndexedEntryList::Clear() {
    std::lock_guard guard(lock);
    EntryList::Clear();
    rescanFrom = kNoRescan;
    requeuedFrom = kNoRescan;
    sortKey = SortNone;
    pathIndex.Destroy();
    ResetRunState();
}

void IndexedEntryList::AddToTotal(int64_t delta) {
    std::lock_guard guard(lock);
    EntryList::AddToTotal(delta);
    if (delta >= 0) {
        queuedSize += static_cast<uint64_t>(delta);
    } else {
        TakeAway(queuedSize, 0 - static_cast<uint64_t>(delta));
    }
}

FileEntry* IndexedEntryList::EntryAt(int32_t position) const {
    std::lock_guard guard(lock);
    return entries.As<FileEntry>(position);
}

int32_t IndexedEntryList::IndexOf(const FileEntry* entry) const {
    std::lock_guard guard(lock);
    return entry != nullptr ? entry->index : 0;
}

FileEntry* IndexedEntryList::FindByName(const char* relativeName) const {
    if (FileEntry* exact = FindExactName(relativeName)) return exact;
    FileEntry* folded = nullptr;
    return CountFoldedNames(relativeName, &folded) == 1 ? folded : nullptr;
}

FileEntry* IndexedEntryList::FindExactName(const char* relativeName) const {
    if (relativeName == nullptr) return nullptr;
    return static_cast<FileEntry*>(pathIndex.FindExact(relativeName));
}

uint32_t IndexedEntryList::CountFoldedNames(const char* relativeName, FileEntry** first) const {
    if (first != nullptr) *first = nullptr;
    if (relativeName == nullptr) return 0;
    void* value = nullptr;
    const uint32_t count = pathIndex.CountFolded(relativeName, &value);
    if (first != nullptr) *first = static_cast<FileEntry*>(value);
    return count;
}

uint32_t IndexedEntryList::CountExactNames(const char* relativeName) const {
    return relativeName == nullptr ? 0 : pathIndex.CountExact(relativeName);
}

void IndexedEntryList::PresizeIndex(uint64_t n) {
    std::lock_guard guard(lock);
    // Entries already indexed must stay findable.
    if (pathIndex.ElementCount() > 0) {
        pathIndex.Grow(n);
    } else {
        pathIndex.Init(n);
    }
}

FileEntry* IndexedEntryList::TakeQueuedFrom(int32_t position) {
    if (inFlight.empty()) currentBytes = 0;
    // What was queued again from here on is found now or lies ahead of the walk.
    if (position <= requeuedFrom) requeuedFrom = kNoRescan;
    const int32_t n = entries.Count();
    for (int32_t i = std::max(position, 0); i < n; ++i) {
        FileEntry* entry = entries.As<FileEntry>(i);
        if (entry->status == EntryQueued) {
            entry->status = EntryHashing;
            currentIndex = i;
            currentEntry = entry;
            inFlight.push_back(entry);
            return entry;
        }
    }
    currentIndex = n;
    currentEntry = nullptr;
    return nullptr;
}

FileEntry* IndexedEntryList::FirstQueued() {
    std::lock_guard guard(lock);
    rescanFrom = kNoRescan;
    return TakeQueuedFrom(0);
}

FileEntry* IndexedEntryList::NextQueued() {
    std::lock_guard guard(lock);
    const int32_t start = rescanFrom == kNoRescan
                              ? currentIndex + 1
                              : std::min({rescanFrom, requeuedFrom, currentIndex + 1});
    rescanFrom = kNoRescan;
    return TakeQueuedFrom(start);
}

void IndexedEntryList::AddCurrentBytes(uint64_t n) {
    std::lock_guard guard(lock);
    currentBytes += n;
}

bool IndexedEntryList::AddEntryBytes(FileEntry* entry, uint64_t n) {
    std::lock_guard guard(lock);
    if (entry->status != EntryHashing) return false;
    entry->bytesDone += n;
    currentBytes += n;
    return true;
}

void IndexedEntryList::FinishEntry(FileEntry* entry, bool ok) {
    std::lock_guard guard(lock);
    entry->status = ok ? EntryDone : EntryFailed;
    runDoneSize += entry->size;
    finishedSize += entry->size;
    if (compareMode && listId == 1 && verifier != nullptr) verifier->VerifyEntry(entry, true);
    std::erase(inFlight, entry);
    if (inFlight.empty()) {
        currentBytes = 0;
    } else {
        TakeAway(currentBytes, entry->bytesDone);
    }
}

void IndexedEntryList::LeaveEntry(FileEntry* entry) {
    std::lock_guard guard(lock);
    std::erase(inFlight, entry);
    TakeAway(currentBytes, entry->bytesDone);
    entry->bytesDone = 0;
}

void IndexedEntryList::EndRun() {
    std::lock_guard guard(lock);
    currentIndex = -1;
    currentEntry = nullptr;
    inFlight.clear();
    queuedSize = 0;
}

bool IndexedEntryList::IsInFlight(const FileEntry* entry) const {
    std::lock_guard guard(lock);
    return std::find(inFlight.begin(), inFlight.end(), entry) != inFlight.end();
}

std::vector<int32_t> IndexedEntryList::InFlightPositions() const {
    std::lock_guard guard(lock);
    std::vector<int32_t> positions;
    positions.reserve(inFlight.size());
    for (const FileEntry* entry : inFlight) positions.push_back(entry->index);
    return positions;
}

void IndexedEntryList::ResetRunProgress() {
    std::lock_guard guard(lock);
    runDoneSize = 0;
}

bool IndexedEntryList::Requeue(FileEntry* entry) {
    const EntryStatus status = entry->status;
    // The entry being hashed keeps going: marking it queued would make the hashing thread drop
    // it as unqueued.
    if (status == EntryQueued || status == EntryHashing) return false;
    if (status == EntryDone || status == EntryFailed) TakeAway(finishedSize, entry->size);
    // An earlier verdict was counted; a later verification counts the entry again.
    if (compareMode && verifier != nullptr &&
        (status == EntryDone || entry->compareStatus != VerdictNone)) {
        verifier->RetractVerdict(entry);
    }
    entry->status = EntryQueued;
    entry->compareStatus = VerdictNone;
    queuedSize += entry->size;
    requeuedFrom = std::min(requeuedFrom, entry->index);
    return true;
}

void IndexedEntryList::QueueAll() {
    std::lock_guard guard(lock);
    for (int32_t i = 0; i < entries.Count(); ++i) {
        FileEntry* entry = entries.As<FileEntry>(i);
        if (entry->status != EntryDone) Requeue(entry);
    }
}

void IndexedEntryList::RequeueAll() {
    std::lock_guard guard(lock);
    queuedSize = 0;
    finishedSize = 0;
    requeuedFrom = 0;
    if (compareMode && verifier != nullptr) verifier->ResetVerifier();
    for (int32_t i = 0; i < entries.Count(); ++i) {
        FileEntry* entry = entries.As<FileEntry>(i);
        if (entry->status == EntryHashing) {
            queuedSize += entry->size;
            continue;
        }
        entry->status = EntryQueued;
        entry->compareStatus = VerdictNone;
        queuedSize += entry->size;
    }
}

void IndexedEntryList::QueueSelected(const int32_t* positions, int32_t n, bool rerun) {
    std::lock_guard guard(lock);
    for (int32_t i = 0; i < n; ++i) {
        FileEntry* entry = entries.As<FileEntry>(positions[i]);
        if (entry == nullptr || (entry->status == EntryDone && !rerun)) continue;
        Requeue(entry);
    }
}

void IndexedEntryList::UnqueueAll() {
    std::lock_guard guard(lock);
    for (int32_t i = 0; i < entries.Count(); ++i) {
        FileEntry* entry = entries.As<FileEntry>(i);
        const EntryStatus status = entry->status;
        if (status != EntryQueued && status != EntryHashing) continue;
        entry->status = EntryIdle;
        if (status == EntryHashing) {
            entry->compareStatus = VerdictNone;
            entry->bytesDone = 0;
        }
        if (compareMode && verifier != nullptr) verifier->RetractVerdict(entry);
    }
    queuedSize = 0;
    runDoneSize = 0;
    currentBytes = 0;
}

void IndexedEntryList::UnqueueSelected(const int32_t* positions, int32_t n) {
    std::lock_guard guard(lock);
    for (int32_t i = 0; i < n; ++i) {
        FileEntry* entry = entries.As<FileEntry>(positions[i]);
        if (entry == nullptr) continue;
        const EntryStatus status = entry->status;
        if (status == EntryQueued) {
            entry->status = EntryIdle;
        } else if (status == EntryHashing) {
            // The hashing thread sees the change after its current chunk and drops the file.
            entry->status = EntryIdle;
            entry->compareStatus = VerdictNone;
            if (inFlight.size() <= 1) {
                currentBytes = 0;
            } else {
                TakeAway(currentBytes, entry->bytesDone);
            }
            entry->bytesDone = 0;
        } else {
            continue;
        }
        TakeAway(queuedSize, entry->size);
    }
}

uint32_t IndexedEntryList::RunProgress() const {
    std::lock_guard guard(lock);
    if (queuedSize == 0) return kProgressComplete;
    return static_cast<uint32_t>(std::min<uint64_t>(
        ScaledFraction(runDoneSize + currentBytes, queuedSize), kProgressComplete));
}

uint32_t IndexedEntryList::OverallProgress() const {
    std::lock_guard guard(lock);
    const uint64_t total = TotalSize();
    if (total == 0) return kProgressComplete;
    return static_cast<uint32_t>(
        std::min<uint64_t>(ScaledFraction(finishedSize, total), kProgressComplete));
}

void IndexedEntryList::SetSelection(std::vector<int32_t> positions) {
    std::lock_guard guard(lock);
    selection = std::move(positions);
    selectionCursor = 0;
    uint64_t largest = 0;
    int32_t longest = 0;
    for (const int32_t position : selection) {
        const FileEntry* entry = entries.As<FileEntry>(position);
        if (entry == nullptr) continue;
        largest = std::max<uint64_t>(largest, entry->size);
        longest = std::max(longest, DisplayWidth(entry->RelativeName()));
    }
    largestSize = largest;
    longestName = longest;
}

FileEntry* IndexedEntryList::SelectedFromCursor() {
    const auto n = static_cast<int32_t>(selection.size());
    for (; selectionCursor < n; ++selectionCursor) {
        if (FileEntry* entry = entries.As<FileEntry>(selection[selectionCursor])) return entry;
    }
    return nullptr;
}

FileEntry* IndexedEntryList::First() {
    std::lock_guard guard(lock);
    selectionCursor = 0;
    return SelectedFromCursor();
}

FileEntry* IndexedEntryList::Next() {
    std::lock_guard guard(lock);
    if (selectionCursor < static_cast<int32_t>(selection.size())) ++selectionCursor;
    return SelectedFromCursor();
}

void IndexedEntryList::EndWalk() {
    std::lock_guard guard(lock);
    std::vector<int32_t>().swap(selection);
    selectionCursor = 0;
}

void IndexedEntryList::RenumberFrom(int32_t position) {
    for (int32_t i = std::max(position, 0); i < entries.Count(); ++i) {
        entries.As<FileEntry>(i)->index = i;
    }
    if (currentEntry != nullptr) currentIndex = currentEntry->index;
    // Entries from position on moved: one a search is to revisit may now lie nearer the top.
    const int32_t moved = std::max(position, 0);
    if (rescanFrom != kNoRescan) rescanFrom = std::min(rescanFrom, moved);
    if (requeuedFrom != kNoRescan) requeuedFrom = std::min(requeuedFrom, moved);
}

bool IndexedEntryList::SetSortOrder(uint32_t key, bool ascending) {
    std::lock_guard guard(lock);
    if (key == sortKey && ascending == sortAscending) return false;
    if (key == sortKey) {
        void** slots = entries.Data();
        if (slots != nullptr) std::reverse(slots, slots + entries.Count());
        RenumberFrom(0);
        sortAscending = ascending;
        rescanFrom = 0;
        return false;
    }
    sortKey = key;
    sortAscending = ascending;
    return true;
}

int IndexedEntryList::CompareEntries(const FileEntry* a, const FileEntry* b) const {
    const uint32_t key = sortKey;
    if (IsAlgorithmKey(key)) {
        const auto id = static_cast<AlgorithmId>(key);
        const int32_t offset = layout.OffsetOf(id);
        if (a->status == EntryDone && b->status == EntryDone && offset >= 0 &&
            a->digests != nullptr && b->digests != nullptr) {
            return std::memcmp(a->digests + offset, b->digests + offset,
                               static_cast<size_t>(layout.DigestBytes(id)));
        }
        return ThreeWay<int32_t>(b->status, a->status);
    }
    switch (key) {
        case SortByStatus: {
            const bool doneA = a->status == EntryDone;
            const bool doneB = b->status == EntryDone;
            if (doneA != doneB) return doneA ? -1 : 1;
            const bool mode = compareMode;
            return ThreeWay(b->DisplayStatus(mode), a->DisplayStatus(mode));
        }
        case SortByName:
            return CompareNoCase(a->Name(), b->Name());
        case SortByPath:
        case SortByFolder:
            return ComparePaths(a->path, b->path);
        case SortBySize:
            return ThreeWay<uint64_t>(a->size, b->size);
        case SortByTime:
            return ThreeWay(MomentOf(a->time), MomentOf(b->time));
        case SortByProgress:
            return ThreeWay(a->Progress(), b->Progress());
        default:
            return 0;
    }
}

int IndexedEntryList::CompareForSort(const void* a, const void* b, void* context) {
    const auto* list = static_cast<const IndexedEntryList*>(context);
    std::lock_guard guard(list->lock);
    return list->CompareEntries(*static_cast<FileEntry* const*>(a),
                                *static_cast<FileEntry* const*>(b));
}

void IndexedEntryList::SwapForSort(void* a, void* b, void* context) {
    auto* list = static_cast<IndexedEntryList*>(context);
    std::lock_guard guard(list->lock);
    auto** x = static_cast<FileEntry**>(a);
    auto** y = static_cast<FileEntry**>(b);
    std::swap(*x, *y);
    std::swap((*x)->index, (*y)->index);
    if (list->currentEntry == *x || list->currentEntry == *y) {
        list->currentIndex = list->currentEntry->index;
    }
}

namespace {

// One entry of a sort by a copy: the entry and, for keys that the hashing thread may change,
// the value it had when the copy was made. A sort by name carries the start of the folded name
// instead: most comparisons then end in the item, without reading the entry from a large heap.
struct SortItem {
    FileEntry* entry;
    uint64_t value;
    FoldedKey name;
};

}  // namespace

uint64_t IndexedEntryList::SortValue(const FileEntry& entry) const {
    switch (sortKey) {
        case SortByStatus: {
            // Done entries first, then higher display statuses first.
            const uint64_t notDone = entry.status == EntryDone ? 0 : 1;
            return (notDone << 32) | (0xFFu - static_cast<uint32_t>(entry.DisplayStatus(compareMode)));
        }
        case SortBySize:
            return entry.size;
        case SortByTime:
            return MomentOf(entry.time);
        case SortByProgress:
            return entry.Progress();
        default:
            return 0;
    }
}

void IndexedEntryList::Sort() {
    if (IsAlgorithmKey(sortKey)) {
        SortInPlace();
        return;
    }
    // Names and paths never change while an entry exists, and the other keys are copied under
    // the lock; so the copy sorts without the lock, and the list is locked only to take the copy
    // and to put the order back. Entries added meanwhile stay behind the sorted ones.
    std::vector<SortItem> items;
    {
        std::lock_guard guard(lock);
        sorting = true;
        const int32_t n = entries.Count();
        items.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            FileEntry* entry = entries.As<FileEntry>(i);
            items.push_back({entry, SortValue(*entry),
                             sortKey == SortByName ? FoldedKeyOf(entry->Name()) : FoldedKey{}});
        }
    }
    switch (sortKey) {
        case SortByName:
            std::sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) {
                if (a.name != b.name) return a.name < b.name;
                return CompareNoCase(a.entry->Name(), b.entry->Name()) < 0;
            });
            break;
        case SortByPath:
        case SortByFolder:
            std::sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) {
                return ComparePaths(a.entry->path, b.entry->path) < 0;
            });
            break;
        default:
            std::sort(items.begin(), items.end(),
                      [](const SortItem& a, const SortItem& b) { return a.value < b.value; });
            break;
    }
    std::lock_guard guard(lock);
    void** base = entries.Data();
    for (size_t i = 0; i < items.size(); ++i) {
        base[i] = items[i].entry;
        items[i].entry->index = static_cast<int32_t>(i);
    }
    if (currentEntry != nullptr) currentIndex = currentEntry->index;
    rescanFrom = 0;
    sorting = false;
}

void IndexedEntryList::SortInPlace() {
    // A done entry's digests can be rewritten when it is hashed again, so digests are compared
    // under the lock, one comparison at a time.
    void** base = nullptr;
    int32_t n = 0;
    {
        std::lock_guard guard(lock);
        sorting = true;
        base = entries.Data();
        n = entries.Count();
    }
    if (base != nullptr) {
        ContextSort(base, n, sizeof(void*), CompareForSort, SwapForSort, this);
    }
    std::lock_guard guard(lock);
    rescanFrom = 0;
    sorting = false;
}

void IndexedEntryList::ForgetEntry(FileEntry* entry) {
    // By value: names equal but for letter case, or equal outright, belong to other entries.
    pathIndex.RemoveValue(entry->RelativeName(), entry);
}

bool IndexedEntryList::RemoveEntries(const int32_t* positions, int32_t n) {
    std::lock_guard guard(lock);
    if (sorting) return false;
    const int32_t total = entries.Count();
    std::vector<int32_t> kept;
    if (currentEntry != nullptr) kept.push_back(currentEntry->index);
    for (const FileEntry* entry : inFlight) kept.push_back(entry->index);
    std::vector<int32_t> doomed;
    doomed.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t position = positions[i];
        if (position >= 0 && position < total &&
            std::find(kept.begin(), kept.end(), position) == kept.end()) {
            doomed.push_back(position);
        }
    }
    // Descending and without repeats: each removal then leaves the positions still to come
    // where they were.
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    if (doomed.empty()) return true;

    for (const int32_t position : doomed) {
        FileEntry* entry = entries.As<FileEntry>(position);
        const uint64_t size = entry->size;
        totalSize -= size;
        const EntryStatus status = entry->status;
        if (status == EntryQueued) TakeAway(queuedSize, size);
        if (status == EntryDone || status == EntryFailed) TakeAway(finishedSize, size);
        if (verifier != nullptr) verifier->RetractVerdict(entry);
        ForgetEntry(entry);
    }
    entries.RemoveAt(doomed.data(), static_cast<int32_t>(doomed.size()));
    count = entries.Count();
    RenumberFrom(doomed.back());
    return true;
}

void IndexedEntryList::ClearCompareStatus() {
    for (int32_t i = 0;; ++i) {
        std::lock_guard guard(lock);
        FileEntry* entry = entries.As<FileEntry>(i);
        if (entry == nullptr) break;
        entry->compareStatus = VerdictNone;
    }
}

int32_t IndexedEntryList::CurrentIndex() const {
    std::lock_guard guard(lock);
    return currentIndex;
}

uint64_t IndexedEntryList::QueuedSize() const {
    std::lock_guard guard(lock);
    return queuedSize;
}

uint64_t IndexedEntryList::FinishedSize() const {
    std::lock_guard guard(lock);
    return finishedSize;
}

}  // namespace velquist
