#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/file_info.h"
#include "platform/file_reader.h"
#include "platform/thread.h"

namespace velquist {

// A FileReader whose reads of a large file run ahead of the caller on a thread of its own, so
// that copying the bytes out of the page cache (or waiting for the disk) overlaps hashing them.
//
// The caller sees the same chunk stream as from FileReader::ReadChunk: kChunkSize bytes each,
// short only at the end of the file, an empty chunk at the end, a read error at the chunk where
// the serial reads would have met it (after the full chunks before it). After Open and the size
// refresh the caller says how far it will read (Expect); the background thread then reads the
// chunks that cover that size, in calls of several chunks into a ring of kBlockCount
// page-aligned blocks, and never more: a file that grows meanwhile is not chased, and a file
// that shrinks ends at the first read that finds nothing. Small files, and every file when no
// thread can be started, are read directly on the caller's thread as before.
//
// The thread starts with the first large file and lives until Release (or destruction), so one
// hashing run pays for one thread, however many files it reads. When the caller outruns the
// thread on buffered reads (it waited for most blocks of kProbeBlocks in a row), copying out of
// the page cache is the bottleneck, and doing it on another core only adds the traffic of moving
// every block between the cores' caches: the caller then reads for itself, in the same large
// calls, for the rest of the file and of the run. Direct reads keep the thread, since there the
// device sets the pace and only the large calls keep it busy. While the caller pauses, the thread
// fills the ring and then waits; Close abandons what is left of the file, waits for a read in
// progress to return, and only then closes the descriptor.
//
// All operations are for one caller thread.
class ReadAheadReader {
public:
    static constexpr size_t kChunkSize = FileReader::kChunkSize;
    // A buffered read copies from the page cache; 256 KiB per call costs few calls per byte and
    // keeps the ring small enough to stay in the caches between the copy and the hashing.
    static constexpr size_t kBufferedReadSize = 4 * kChunkSize;
    // A direct read waits for the device on every call, so its calls grow to 1 MiB (starting
    // at the buffered size, so that hashing starts early).
    static constexpr size_t kBlockSize = 16 * kChunkSize;
    static constexpr int kBlockCount = 4;
    // Buffered reads gain only from the overlap, which needs a file of a few reads to pay for
    // the hand-over between the threads. Direct reads gain from larger calls as well, so any
    // file of more than one chunk takes the thread.
    static constexpr uint64_t kBufferedMinimum = 4 * kBufferedReadSize;
    static constexpr int kProbeBlocks = 16;

    ReadAheadReader() = default;
    ~ReadAheadReader();
    ReadAheadReader(const ReadAheadReader&) = delete;
    ReadAheadReader& operator=(const ReadAheadReader&) = delete;

    // As FileReader::Open, closing the previous file first.
    int Open(const char* path, bool noBuffering);
    // As FileReader::GetSizeAndTime.
    int GetSizeAndTime(uint64_t* size, LocalTime* time) const {
        return reader.GetSizeAndTime(size, time);
    }
    bool IsOpen() const { return reader.IsOpen(); }

    // The caller will read the chunks that cover size bytes (counted from the start of the
    // file) and then stop. Call once after Open, before the first ReadChunk; without it every
    // chunk is read on the caller's thread.
    void Expect(uint64_t size);
    // As FileReader::ReadChunk: *data stays valid until the next ReadChunk or Close.
    int ReadChunk(const uint8_t** data, size_t* length);
    // Stops reading ahead and closes the file.
    void Close();
    // Closes the file, ends the background thread and frees the ring.
    void Release();

    // Whether the current file is being read on the background thread, for tests.
    bool IsReadingAhead() const { return ahead; }
    // Whether the caller outran the thread and now reads buffered files itself, for tests.
    bool ReadsForItself() const { return readsForItself; }

private:
    struct Block {
        uint8_t* data = nullptr;
        size_t length = 0;  // bytes read
        int error = 0;      // errno of a failed read; length counts what came before it
    };

    bool StartThread();
    void ThreadBody();
    // Reads the planned blocks of one file; called on the thread with the lock held.
    void ReadFile(std::unique_lock<std::mutex>& guard);
    // Waits until the background thread has left the current file.
    void Abandon();
    // Reads the rest of the planned chunks on the caller's thread, in the same large calls.
    void StartReadingForItself(uint64_t plan, uint64_t done);
    int ReadChunkForItself(const uint8_t** data, size_t* length);

    FileReader reader;
    Thread thread;
    bool threadFailed = false;  // no thread could be started: read directly from then on
    uint8_t* ring = nullptr;

    // Guarded by lock.
    std::mutex lock;
    std::condition_variable wake;   // for the thread: work, a free block, abandon or quit
    std::condition_variable ready;  // for the caller: a block, or the end of the reading
    Block blocks[kBlockCount];
    int head = 0;          // the oldest filled block, the one the caller reads from
    int filled = 0;        // blocks filled and not yet released, from head on
    bool reading = false;  // the thread owns the reader for the current file
    bool abandon = false;
    bool settle = false;  // the thread stops after its current read; the caller goes on alone
    bool quit = false;
    uint64_t planned = 0;  // bytes the thread reads at most for the current file
    size_t readSize = 0;   // the largest call for the current file
    uint64_t taken = 0;    // bytes of the blocks the caller has taken from the ring

    // The caller's side, touched by the caller only.
    bool ahead = false;    // the current file goes through the ring
    bool holding = false;  // the caller is reading blocks[head]
    size_t consumed = 0;   // bytes of blocks[head] already handed out
    bool directFile = false;
    int fetches = 0;  // blocks taken from the ring, counted in rounds of kProbeBlocks
    int waits = 0;    // of which the caller had to wait for
    bool readsForItself = false;
    // Reading for itself: the plan (0 when not), what has been read, and the block in hand.
    uint64_t selfPlanned = 0;
    uint64_t selfTaken = 0;
    size_t selfLength = 0;
    int selfError = 0;
    bool selfFilled = false;
};

}  // namespace velquist
