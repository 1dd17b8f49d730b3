#include "engine/list_update.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <mutex>

#include "engine/batch_entry_list.h"
#include "engine/file_entry.h"
#include "engine/indexed_entry_list.h"
#include "hashlist/sums_reader.h"

namespace velquist {

namespace {

// IndexedEntryList::listFlags of our own layouts.
constexpr int32_t kRowsCarrySizes = 1;
constexpr int32_t kRowsCarryTimes = 2;

// Marks on the reference rows, kept in their verdicts while the job runs (an update verifies
// nothing): met by a file and taken, or met and read.
constexpr Verdict kRowTaken = VerdictMatch;
constexpr Verdict kRowRead = VerdictUncertain;

bool SameWallClock(const LocalTime& a, const LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

// The row named exactly so: a row matched only ignoring letter case describes another name.
FileEntry* RowNamed(IndexedEntryList& reference, const FileEntry& entry) {
    FileEntry* row = reference.FindByName(entry.RelativeName());
    if (row == nullptr || std::strcmp(row->RelativeName(), entry.RelativeName()) != 0) {
        return nullptr;
    }
    return row;
}

}  // namespace

ListUpdate::ListUpdate(IndexedEntryList& reference, time_t listWritten, bool rehash)
    : reference(reference), listWritten(listWritten), rehash(rehash) {
    const bool ours = (reference.listFlags & kListNamesSomeFiles) == 0;
    hasSizes = ours && (reference.listFlags & kRowsCarrySizes) != 0;
    hasTimes = ours && (reference.listFlags & kRowsCarryTimes) != 0;
}

bool ListUpdate::AmbiguousLocalTime(time_t seconds) {
    // Nearly every time stamp lies far from a change of the zone's offset: two conversions
    // show it, before the closer look.
    const time_t hourBefore = seconds - 3600;
    const time_t hourAfter = seconds + 3600;
    struct tm before {};
    struct tm after {};
    if (localtime_r(&hourBefore, &before) != nullptr && localtime_r(&hourAfter, &after) != nullptr &&
        before.tm_gmtoff == after.tm_gmtoff) {
        return false;
    }
    LocalTime shown;
    if (ToLocalTime(seconds, &shown) != 0) return true;
    // Daylight saving shifts are an hour nearly everywhere, half an hour in a few places.
    for (const time_t shift : {time_t{1800}, time_t{3600}}) {
        for (const time_t other : {seconds - shift, seconds + shift}) {
            LocalTime time;
            if (ToLocalTime(other, &time) == 0 && SameWallClock(time, shown)) return true;
        }
    }
    return false;
}

bool ListUpdate::Take(FileEntry* entry, uint64_t* size, LocalTime* time) {
    FileEntry* row = nullptr;
    {
        std::lock_guard guard(reference.lock);
        row = RowNamed(reference, *entry);
    }
    if (row == nullptr) return false;
    row->compareStatus = kRowRead;
    if (rehash || entry->digestLayout == nullptr || row->digestLayout == nullptr ||
        entry->digestLayout->total != row->digestLayout->total) {
        return false;
    }
    struct stat info {};
    if (stat(entry->path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    DescribeStat(info, size, time, nullptr);
    if (hasSizes && *size != row->size) return false;
    if (hasTimes) {
        if (!SameWallClock(*time, row->time)) return false;
        if (info.st_mtim.tv_sec >= listWritten || AmbiguousLocalTime(info.st_mtim.tv_sec)) {
            return false;
        }
    }
    std::memcpy(entry->digests, row->digests, static_cast<size_t>(row->digestLayout->total));
    row->compareStatus = kRowTaken;
    return true;
}

ListUpdateReport ListUpdate::Report(BatchEntryList& done) {
    ListUpdateReport report;
    std::lock_guard guard(reference.lock);
    for (FileEntry* entry = done.First(); entry != nullptr; entry = done.Next()) {
        FileEntry* row = RowNamed(reference, *entry);
        // A file the job could not read, or whose digests came from elsewhere (a journal),
        // was met all the same: its row is not one of a removed file.
        if (row != nullptr && row->compareStatus == VerdictNone) row->compareStatus = kRowRead;
        if (entry->status == EntryFailed) continue;
        if (row == nullptr) {
            ++report.added;
        } else if (row->compareStatus == kRowTaken) {
            ++report.unchanged;
        } else if ((hasSizes && row->size != entry->size) ||
                   std::memcmp(row->digests, entry->digests,
                               static_cast<size_t>(row->digestLayout->total)) != 0) {
            report.changed.emplace_back(entry->RelativeName());
        } else {
            ++report.readAgain;
        }
    }
    done.EndWalk();
    for (int32_t i = 0; i < reference.Count(); ++i) {
        const FileEntry* row = reference.EntryAt(i);
        if (row != nullptr && row->compareStatus == VerdictNone) {
            report.removed.emplace_back(row->RelativeName());
        }
    }
    return report;
}

}  // namespace velquist
