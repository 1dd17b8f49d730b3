#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/file_info.h"

namespace velquist {

struct FileEntry;

// The record a batch job keeps of every file it has finished, so that a job cut short (a crash,
// a power cut, a kill) can be run again and read only the files it had not reached.
//
// The file is a header naming the job (its output path, algorithms and layouts) and then one
// record per finished file: its device, inode, size, modification and change times in
// nanoseconds, path and digests, each record framed by its length and closed by its CRC-32. A
// record is taken only when the file still has exactly that device, inode, size and both times,
// so that no edit (not even one whose modification time was put back, which moves the change
// time) can lend a file a digest it does not have. A damaged journal (cut mid-record, a record
// whose CRC fails) is used up to its last sound record; one of another job or version is
// started afresh.
//
// Records are appended by the hashing lanes into memory and written by a thread of the
// journal's own about four times a second, and flushed to the disk every two seconds, so that a
// power cut costs at most those seconds of work; a killed process loses nothing written.
//
// Because it decides digests, the journal is only ever our own: it is opened without following
// a link, must be a regular file of the user's own that nobody else may write, and is made
// with mode 0600; anything else is left alone and the job keeps no journal.
class JobJournal {
public:
    JobJournal() = default;
    ~JobJournal();
    JobJournal(const JobJournal&) = delete;
    JobJournal& operator=(const JobJournal&) = delete;

    // The journal's path for a job whose first list is firstList: a hidden file beside it.
    static std::string PathFor(const std::string& firstList);

    // Opens (or makes) the journal at path for the job described by key, with records of
    // digestBytes digests. With restart any earlier journal is discarded. Returns false, with
    // a note, when no journal can be kept; the job then runs without one.
    bool Open(const std::string& path, const std::string& key, int32_t digestBytes,
              bool restart, std::string* note);
    bool IsOpen() const { return descriptor >= 0; }
    const std::string& Path() const { return path; }

    // HashJob::knownDigests: the recorded digests of a file still exactly as recorded.
    bool Take(FileEntry* entry, uint64_t* size, LocalTime* time);
    // A file hashed completely, with what fstat said when it was opened (and still said when
    // its read ended).
    void Record(const FileEntry& entry, const struct stat& opened);

    // Files the earlier run recorded, and how many of them this run took.
    int32_t RecordsFound() const { return static_cast<int32_t>(found.size()); }
    int32_t Taken() const { return taken.load(); }

    // Writes what is pending and closes; with remove (the lists are written) the file goes.
    void Close(bool remove);

private:
    struct Found {
        uint64_t device, inode, size;
        int64_t modified, modifiedNs, changed, changedNs;
        size_t digestsAt;  // in data
    };
    void WriterLoop();
    void Load(const std::string& key);

    std::string path;
    int descriptor = -1;
    int32_t digestBytes = 0;
    std::string data;  // the earlier run's records, which found's paths point into
    std::unordered_map<std::string_view, Found> found;
    std::atomic<int32_t> taken{0};

    std::mutex lock;
    std::condition_variable wake;
    std::string pending;
    bool holdsRecords = false;  // this run recorded a file
    bool stopping = false;
    std::thread writer;
};

}  // namespace velquist
