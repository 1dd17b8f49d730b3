#pragma once

#include <ctime>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/file_info.h"

namespace velquist {

class BatchEntryList;
class IndexedEntryList;
struct FileEntry;

// What an update found, file by file.
struct ListUpdateReport {
    int32_t added = 0;
    int32_t unchanged = 0;     // taken from the list without reading the file
    int32_t readAgain = 0;     // read because its row could not vouch for it, and still the same
    std::vector<std::string> changed;  // relative names, in the list's output order
    std::vector<std::string> removed;  // rows whose file is gone, in the list's order
};

// Brings an existing hash list up to date: a batch job over the list's files asks Take for each
// file before reading it, and the list's digests stand in for every file the row still
// describes.
//
// A row vouches for a file only when the file's size and time stamp equal the row's, and the
// time stamp is one that must have moved with any write since the row was made. The lists keep
// local wall-clock time in whole seconds without a zone, which falls short in two cases:
// - racy: a file whose time stamp is not older than the second the list file was written may
//   have been written again later in that same second, after it was hashed, without its time
//   stamp moving;
// - ambiguous: in the hour repeated when daylight saving time ends one wall-clock time names
//   two instants, so an equal text may stand for another write.
// Both are read again. A list without time stamps cannot tell an edit that kept the size: its
// rows vouch on the size (WinCRC), or on the name alone (the other tools' lists, which carry no
// size), unless every file is to be read again (rehash).
class ListUpdate {
public:
    // reference holds the loaded list and stays unchanged while the job runs; listWritten is
    // the list file's modification time.
    ListUpdate(IndexedEntryList& reference, time_t listWritten, bool rehash);

    bool ListHasTimes() const { return hasTimes; }
    bool ListHasSizes() const { return hasSizes; }

    // HashJob::knownDigests, of a job whose walk measured its files (HashEngine does so while
    // known digests are set): decides on the entry's size and time as listed. May be called
    // from several threads at once. A taken entry is marked (compareStatus) for Report.
    bool Take(FileEntry* entry, uint64_t* size, LocalTime* time);

    // After the job, before its list is cleared: what each file turned out to be.
    ListUpdateReport Report(BatchEntryList& done);

    // Whether this wall-clock time names two instants (a daylight saving change repeats it),
    // or none; asked for nearly every file, so whether a change lies near at all is kept per
    // hour of wall-clock time.
    bool AmbiguousLocalTime(const LocalTime& time);

private:
    IndexedEntryList& reference;
    LocalTime listWritten;
    bool rehash;
    bool hasSizes;
    bool hasTimes;
    std::mutex hoursLock;
    std::unordered_map<int64_t, bool> hoursNearChange;
};

}  // namespace velquist
