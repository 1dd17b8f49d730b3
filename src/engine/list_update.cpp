#include "engine/list_update.h"

#include <cstring>
#include <ctime>
#include <mutex>
#include <tuple>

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

bool EarlierWallClock(const LocalTime& a, const LocalTime& b) {
    const auto fields = [](const LocalTime& t) {
        return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    return fields(a) < fields(b);
}

// The seconds since the epoch at which a clock on UTC would show this wall-clock time.
int64_t AsUtcSeconds(const LocalTime& t) {
    // Days from the civil date, counted in 400-year eras from 0000-03-01.
    const int64_t year = int64_t{t.year} - (t.month <= 2 ? 1 : 0);
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 + t.second;
}

long OffsetAt(time_t seconds) {
    struct tm fields {};
    return localtime_r(&seconds, &fields) != nullptr ? fields.tm_gmtoff : 0;
}

// The row named exactly so: a row matched only ignoring letter case describes another name.
FileEntry* RowNamed(IndexedEntryList& reference, const FileEntry& entry) {
    return reference.FindExactName(entry.RelativeName());
}

}  // namespace

ListUpdate::ListUpdate(IndexedEntryList& reference, time_t listWritten, bool rehash)
    : reference(reference), rehash(rehash) {
    const bool ours = (reference.listFlags & kListNamesSomeFiles) == 0;
    hasSizes = ours && (reference.listFlags & kRowsCarrySizes) != 0;
    hasTimes = ours && (reference.listFlags & kRowsCarryTimes) != 0;
    // A list whose time cannot be told vouches for no time stamp: every file is not earlier.
    if (ToLocalTime(listWritten, &this->listWritten) != 0) this->listWritten = LocalTime{};
}

bool ListUpdate::AmbiguousLocalTime(const LocalTime& time) {
    const int64_t shown = AsUtcSeconds(time);
    // The instants a clock shows this time at lie within the widest offsets from UTC (14
    // hours either way) of it; with one offset at both ends of that span (two changes never
    // come a day apart) exactly one instant shows it.
    const int64_t hour = shown - (shown % 3600 + 3600) % 3600;
    bool nearChange = false;
    {
        std::lock_guard guard(hoursLock);
        const auto known = hoursNearChange.find(hour);
        if (known != hoursNearChange.end()) {
            nearChange = known->second;
        } else {
            nearChange = OffsetAt(static_cast<time_t>(hour - 15 * 3600)) !=
                         OffsetAt(static_cast<time_t>(hour + 16 * 3600));
            hoursNearChange.emplace(hour, nearChange);
        }
    }
    if (!nearChange) return false;
    // Near a change, count the instants that show it under either offset.
    const long before = OffsetAt(static_cast<time_t>(hour - 15 * 3600));
    const long after = OffsetAt(static_cast<time_t>(hour + 16 * 3600));
    int instants = 0;
    for (const long offset : {before, after}) {
        LocalTime seen;
        if (ToLocalTime(static_cast<time_t>(shown - offset), &seen) == 0 &&
            SameWallClock(seen, time)) {
            ++instants;
        }
    }
    return instants != 1;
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
    // A file the walk could not measure has no time and size 0, and is read.
    *size = entry->size;
    *time = entry->time;
    if (hasSizes && *size != row->size) return false;
    if (hasTimes) {
        if (!SameWallClock(*time, row->time)) return false;
        // Racy: written in the second the list was, or later, it may have changed again
        // without its time stamp moving.
        if (!EarlierWallClock(*time, listWritten) || AmbiguousLocalTime(*time)) return false;
    }
    std::memcpy(entry->digests, row->digests, static_cast<size_t>(row->digestLayout->total));
    row->compareStatus = kRowTaken;
    entry->compareStatus = kRowTaken;
    return true;
}

ListUpdateReport ListUpdate::Report(BatchEntryList& done) {
    ListUpdateReport report;
    std::lock_guard guard(reference.lock);
    for (FileEntry* entry = done.First(); entry != nullptr; entry = done.Next()) {
        // Its row was marked when the file was taken: no need to look it up again.
        if (entry->compareStatus == kRowTaken) continue;
        FileEntry* row = RowNamed(reference, *entry);
        // A file the job could not read, or whose digests came from elsewhere (a journal),
        // was met all the same: its row is not one of a removed file.
        if (row != nullptr && row->compareStatus == VerdictNone) row->compareStatus = kRowRead;
        if (entry->status == EntryFailed) continue;
        if (row == nullptr) {
            ++report.added;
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
        if (row == nullptr) continue;
        if (row->compareStatus == VerdictNone) report.removed.emplace_back(row->RelativeName());
        report.unchanged += row->compareStatus == kRowTaken;
    }
    return report;
}

}  // namespace velquist
