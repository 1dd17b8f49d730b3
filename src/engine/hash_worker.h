#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "algo/algorithm_id.h"
#include "platform/file_info.h"
#include "engine/worker_thread.h"
#include "settings/list_format.h"
#include "hashlist/list_writers.h"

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
    // The most threads that hash, the worker's own included: 0 one per processor, 1 none but
    // the worker (one file at a time, one algorithm after another).
    int32_t hashThreads = 0;
    // Asked by a batch run before it opens a file, from any lane at once: true when the entry's
    // digests were filled in from an earlier result this file still matches (size and time
    // given back), so that the file need not be read at all.
    std::function<bool(FileEntry* entry, uint64_t* size, LocalTime* time)> knownDigests;
    // Told by a batch run of every file it read and hashed completely, with what fstat said of
    // the file its bytes came from (a regular file only).
    std::function<void(const FileEntry& entry, const struct stat& opened)> finished;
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
// Large files are read ahead on one more thread per lane, so that reading overlaps hashing; the
// chunks the loops see are the same.
//
// Up to HashJob::hashThreads files are hashed at once, each on a lane of its own (FileLane:
// its reader, buffers and algorithms), so that the opens, reads and hashing of small files
// overlap; memory grows with the lanes, never with the files. The lanes share the threads
// with the spreading of one file's algorithms (DigestTeam) this way: a lane spreads its file
// only while no other file is in flight, so a tree of many files keeps every processor busy
// with whole files, one algorithm set per thread and no hand-over copies, and a single large
// file (or the last one of a run) gets every processor for its algorithms. Results never
// depend on the lane count: a batch run stores each file's digests in its own entry and writes
// the lists in path order after all lanes are done, and its failures are ranked by the order
// the files were found in, so the first one decides as on one thread. A list run takes the
// queued entries in the list's order and reports each one by itself
// (WM_APP_ENTRY_STARTED/DONE); the list keeps the set of entries in flight.
//
// A batch run whose only algorithm is MD5 gathers each lane's small files and hashes them side by
// side, several per vector instruction (SmallFileGroup); their digests are the same.
//
// Files read from a rotating disk take turns per disk unless their data is in memory
// (DiskSchedule); with one lane nothing is asked.
class HashWorker final : public WorkerThread {
public:
    HashWorker() = default;
    ~HashWorker() override;

    // Only while no run is going on.
    void SetJob(HashJob newJob) { job = std::move(newJob); }
    void ResetCounters() {
        bytesHashed = 0;
        filesAttempted = 0;
        filesFinished = 0;
    }

    // Batch run progress, read without a lock by the windows.
    std::atomic<uint64_t> bytesHashed{0};
    std::atomic<int32_t> filesAttempted{0};
    // Files whose reading has ended, hashed or not: what a window counts as done.
    std::atomic<int32_t> filesFinished{0};
    // HashModeBatch or HashModeList; set before Start.
    int32_t mode = HashModeList;
    // The files the last batch run left out, in the order met; read after it was joined.
    std::vector<SkippedFile> skippedFiles;

protected:
    void Run() override;
    void CancelReads() override;

private:
    friend class FileLane;
    struct BatchShared;
    struct ListShared;

    void RunBody();
    void ListRun(IndexedEntryList& list);
    void BatchRun(AlgorithmMask mask, ListFormat formats, BatchEntryList& list,
                  EnumWorker* enumWorker, WorkerThread* sortWorker);
    // Runs lane(index) on count lanes at once: this thread is lane 0, the others get threads of
    // their own for the call. Fewer lanes run when threads cannot be started.
    void RunLanes(int count, const std::function<void(int)>& lane);
    void BatchLane(BatchShared& shared, BatchEntryList& list);
    void ListLane(ListShared& shared, IndexedEntryList& list);
    // The threads the job may hash on (HashJob::hashThreads with 0 resolved).
    int Threads() const;
    // Each lane reads with a cancel of its own: one shared by all would have every read of
    // every lane queue on its lock. A stop cancels them all; a lane that registers after the
    // stop is cancelled at once.
    void AddLaneCancel(ReadCancel* cancel);
    void RemoveLaneCancel(ReadCancel* cancel);
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool NoBuffering() const;

    HashJob job;
    std::mutex laneCancelsLock;
    std::vector<ReadCancel*> laneCancels;
};

}  // namespace velquist
