#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "algo/algorithm_id.h"
#include "engine/worker_thread.h"
#include "settings/list_format.h"
#include "hashlist/list_writers.h"
#include "platform/read_ahead_reader.h"

namespace velquist {

class AppSettings;
class BatchEntryList;
class EnumWorker;
class HashAlgorithm;
class IndexedEntryList;
class MessageTarget;
struct FileEntry;

enum HashMode : int32_t {
    HashModeBatch = 1,  // enumerate, hash every file, write the hash lists
    HashModeList = 2,   // hash the queued entries of the work list
};

// What the engine hands the worker before each Start. Only the lists of the chosen mode are
// needed. sortWorker, when given, is started by a batch run to put the output order in path
// order while the files are hashed; without it the run sorts before writing.
struct HashJob {
    const AppSettings* settings = nullptr;
    MessageTarget* target = nullptr;
    IndexedEntryList* workList = nullptr;
    BatchEntryList* batchList = nullptr;
    EnumWorker* enumWorker = nullptr;
    WorkerThread* sortWorker = nullptr;
    // Told of every hash list file a batch run wrote.
    ListWrittenCallback written;
    // A batch run goes on past files it cannot read and lists the others (skippedFiles tells
    // which were left out), instead of failing at the first.
    bool keepGoing = false;
    // The most threads that hash one file's algorithms, the worker's own included: 0 one per
    // processor, 1 none but the worker.
    int32_t hashThreads = 0;
};

// A file a batch run that keeps going left out of its lists.
struct SkippedFile {
    std::string path;
    int error = 0;         // errno
    bool reading = false;  // false: it could not be opened; true: reading it failed
};

// The thread that reads files and feeds them to the list's algorithms.
//
// A list run hashes the queued entries of the work list one by one, reports each one to the
// target and carries on past files that fail. A batch run enumerates the inputs itself, hashes
// every file in the order found, and writes the hash lists at the end; its first unreadable
// file ends the job with lastError and errorText and nothing is written, unless the job keeps
// going (HashJob::keepGoing).
//
// Every file is read to its end, whatever size it was listed with, and fails as changed while
// being read when its size or time stamp moved meanwhile: a digest is only ever stored beside
// the size it was computed over.
//
// Pause and stop take effect once per 64 KiB chunk, and a stop also ends a read that blocks.
// Large files are read ahead on one more thread per run, so that reading overlaps hashing; the
// chunks the loops see are the same.
// Several algorithms are spread over up to HashJob::hashThreads threads (DigestTeam).
class HashWorker final : public WorkerThread {
public:
    HashWorker() = default;
    ~HashWorker() override;

    // Only while no run is going on.
    void SetJob(HashJob newJob) { job = std::move(newJob); }
    void ResetCounters() {
        bytesHashed = 0;
        filesAttempted = 0;
    }

    // Batch run progress, read without a lock by the windows.
    std::atomic<uint64_t> bytesHashed{0};
    std::atomic<int32_t> filesAttempted{0};
    // HashModeBatch or HashModeList; set before Start.
    int32_t mode = HashModeList;
    // The files the last batch run left out, in the order met; read after it was joined.
    std::vector<SkippedFile> skippedFiles;

protected:
    void Run() override;

private:
    void RunBody();
    void ListRun(IndexedEntryList& list);
    void BatchRun(AlgorithmMask mask, ListFormat formats, BatchEntryList& list,
                  EnumWorker* enumWorker, WorkerThread* sortWorker);
    // How reading one file to its end went.
    struct FileRead {
        int error = 0;         // errno of a failed read, or kErrorChangedWhileRead
        uint64_t bytes = 0;    // hashed
        bool stopped = false;  // the run was asked to stop
        bool dropped = false;  // the chunk consumer no longer wanted the file
    };

    // Opens the entry's file (under the list lock, since a sort may be touching paths) and
    // takes its current size and time stamp. Returns 0 or errno.
    int OpenEntry(FileEntry* entry, EntryList& list);
    // Reads the open file to its end, each chunk handed to consume (false: the file is no
    // longer wanted), then closes it. A file whose size or time stamp moved meanwhile fails
    // with kErrorChangedWhileRead, since what was hashed matches no size that could be listed;
    // a pseudo-file's entry takes the size read.
    FileRead ReadToEnd(FileEntry* entry, EntryList& list,
                       const std::function<bool(const uint8_t*, size_t)>& consume);
    // The entry's size becomes size, with the list's totals following.
    static void Resize(FileEntry* entry, EntryList& list, uint64_t size);
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool NoBuffering() const;

    HashJob job;
    ReadAheadReader reader;
};

}  // namespace velquist
