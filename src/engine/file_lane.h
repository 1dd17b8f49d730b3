#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/digest_team.h"
#include "platform/read_ahead_reader.h"
#include "platform/read_cancel.h"

namespace velquist {

class DiskSchedule;
class EntryList;
class HashWorker;
struct DigestLayout;
struct FileEntry;

// One file at a time of a hashing run: its own reader, read-ahead and algorithms, so that
// several lanes hash several files at once. The run's worker owns the pause, the stop and the
// read cancel that every lane obeys.
class FileLane {
public:
    // How reading one file to its end went.
    struct FileRead {
        int error = 0;         // errno of a failed read, or kErrorChangedWhileRead
        uint64_t bytes = 0;    // hashed
        bool stopped = false;  // the run was asked to stop
        bool dropped = false;  // the chunk consumer no longer wanted the file
    };

    // hashThreads: as DigestTeam's. filesInFlight, when given, counts the files the run's lanes
    // hash at this moment; the algorithms of a file are spread over threads only while it is
    // the only one. disks, when given, makes the files of a rotating disk wait for one another.
    FileLane(HashWorker& worker, const DigestLayout& layout, int hashThreads,
             const std::atomic<int>* filesInFlight, DiskSchedule* disks);
    ~FileLane();
    FileLane(const FileLane&) = delete;
    FileLane& operator=(const FileLane&) = delete;

    // Opens the entry's file and takes its current size and time stamp. Returns 0 or errno.
    // With listChanging (a work list the user and the enumeration change meanwhile) the open
    // and the time stamp's update happen under the list lock, since a sort may be touching
    // paths. A batch list is complete before its files are opened and its sort only orders
    // pointers, so its lanes open without the lock and do not queue up behind one another.
    int OpenEntry(FileEntry* entry, EntryList& list, bool listChanging);
    // Reads the open file to its end, each chunk handed to consume (false: the file is no
    // longer wanted), then closes it. A file whose size or time stamp moved meanwhile fails
    // with kErrorChangedWhileRead, since what was hashed matches no size that could be listed;
    // a pseudo-file's entry takes the size read.
    FileRead ReadToEnd(FileEntry* entry, EntryList& list,
                       const std::function<bool(const uint8_t*, size_t)>& consume);

    DigestTeam& Algorithms() { return algorithms; }
    // After OpenEntry: the entry's size is what a read will give (not a pseudo-file's).
    bool SizeIsKnown() const { return !reader.IsPseudoFile(); }
    const struct stat& OpenedStat() const { return reader.OpenedStat(); }
    // The entry's size becomes size, with the list's totals following.
    static void Resize(FileEntry* entry, EntryList& list, uint64_t size);

private:
    // Waits until the open file's last change is old enough for one read to see one version
    // of it; 0, kErrorChangedWhileRead for a file that keeps changing, or errno.
    int WaitUntilSettled();
    FileRead ReadOpened(FileEntry* entry, EntryList& list,
                        const std::function<bool(const uint8_t*, size_t)>& consume);

    HashWorker& worker;
    DiskSchedule* disks;
    ReadCancel cancel;
    // The disk of the last file: files mostly share one, and asking the schedule takes its lock.
    bool diskKnown = false;
    dev_t lastDevice = 0;
    std::mutex* lastDisk = nullptr;
    ReadAheadReader reader;
    DigestTeam algorithms;
};

}  // namespace velquist
