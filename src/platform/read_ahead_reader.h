#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/file_info.h"
#include "platform/file_reader.h"
#include "platform/thread.h"

namespace velquist {

// A FileReader that reads large files in large calls, and reads O_DIRECT files ahead of the
// caller on a thread of its own.
//
// The caller sees the same chunk stream as from FileReader::ReadChunk: kChunkSize bytes each,
// short only at the end of the file, an empty chunk at the end, a read error at the chunk where
// the serial reads would have met it (after the full chunks before it). After Open and the size
// refresh the caller says how far it expects to read (Expect); the chunks that cover that size
// are then read in calls of several chunks, and never more ahead of the caller. Past them the
// caller's own reads go on a chunk per call until the end of the file, so that a file that grew
// meanwhile shows as more bytes (and one that shrank as fewer) for the caller to notice. Small
// files, and every file without Expect, are read a chunk per call.
//
// A large buffered file is read on the caller's own thread, kBufferedReadSize per call into one
// page-aligned block. The bottleneck there is copying out of the page cache; doing it on another
// core measured slower than doing it on the hashing core (for every algorithm, from CRC-32 to
// SHA-512), since every block then also travels between the cores' caches. The larger calls save
// the cost of a call per chunk.
//
// A direct file of more than one chunk is read on a background thread, in calls that grow to
// kBlockSize, into a ring of kBlockCount page-aligned blocks: there the device sets the pace, and
// only large calls kept in flight while the caller hashes keep it busy. The thread starts with the
// first such file and lives until Release (or destruction), so one hashing run pays for one
// thread, however many files it reads. While the caller pauses, the thread fills the ring and
// then waits; Close abandons what is left of the file, waits for a read in progress to return
// (a cancel given to SetCancel ends one that blocks), and only then closes the descriptor. When no thread can be started, direct files are read on
// the caller's thread a chunk per call.
//
// All operations are for one caller thread.
class ReadAheadReader {
public:
    static constexpr size_t kChunkSize = FileReader::kChunkSize;
    // A buffered read copies from the page cache; 256 KiB per call costs few calls per byte and
    // keeps the block small enough to stay in the caches between the copy and the hashing.
    static constexpr size_t kBufferedReadSize = 4 * kChunkSize;
    // A direct read waits for the device on every call, so its calls grow to 1 MiB (starting
    // at the buffered size, so that hashing starts early).
    static constexpr size_t kBlockSize = 16 * kChunkSize;
    static constexpr int kBlockCount = 4;
    // Buffered files from a few large calls on take them; smaller ones keep their chunk-sized
    // reads. Direct reads gain from the overlap as well, so any file of more than one chunk
    // takes the thread.
    static constexpr uint64_t kBufferedMinimum = 4 * kBufferedReadSize;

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
    // As FileReader::GetOpenedSizeAndTime.
    int GetOpenedSizeAndTime(uint64_t* size, LocalTime* time) const {
        return reader.GetOpenedSizeAndTime(size, time);
    }
    const struct stat& OpenedStat() const { return reader.OpenedStat(); }
    bool IsOpen() const { return reader.IsOpen(); }
    // As the FileReader's.
    dev_t Device() const { return reader.Device(); }
    bool DataInMemory() { return reader.DataInMemory(); }
    // As the FileReader's.
    bool IsPseudoFile() const { return reader.IsPseudoFile(); }
    int CheckUnchanged(uint64_t bytesRead) const { return reader.CheckUnchanged(bytesRead); }
    int64_t NanosecondsUntilSettled() const { return reader.NanosecondsUntilSettled(); }
    int Restat() { return reader.Restat(); }
    // As FileReader::SetCancel, for the reads on the caller's thread and on the background one.
    void SetCancel(ReadCancel* cancel) { reader.SetCancel(cancel); }

    // The caller will read the chunks that cover size bytes (counted from the start of the
    // file) and then stop. Call once after Open, before the first ReadChunk; without it every
    // chunk is read on the caller's thread.
    void Expect(uint64_t size);
    // As FileReader::ReadChunk: *data stays valid until the next ReadChunk or Close.
    int ReadChunk(const uint8_t** data, size_t* length);
    // Stops reading ahead and closes the file.
    void Close();
    // Closes the file, ends the background thread and frees the ring and the block.
    void Release();

    // Whether the current file is being read on the background thread, for tests.
    bool IsReadingAhead() const { return ahead; }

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
    // Reads the planned chunks on the caller's thread, in large calls.
    int ReadChunkForItself(const uint8_t** data, size_t* length);

    FileReader reader;
    Thread thread;
    bool threadFailed = false;  // no thread could be started: read directly from then on
    uint8_t* ring = nullptr;
    uint8_t* own = nullptr;  // the caller's block for its large buffered reads

    // Guarded by lock.
    std::mutex lock;
    std::condition_variable wake;   // for the thread: work, a free block, abandon or quit
    std::condition_variable ready;  // for the caller: a block, or the end of the reading
    Block blocks[kBlockCount];
    int head = 0;          // the oldest filled block, the one the caller reads from
    int filled = 0;        // blocks filled and not yet released, from head on
    bool reading = false;  // the thread owns the reader for the current file
    bool abandon = false;
    bool quit = false;
    uint64_t planned = 0;  // bytes the thread reads at most for the current file

    // The caller's side, touched by the caller only.
    bool ahead = false;    // the current file goes through the ring
    bool holding = false;  // the caller is reading blocks[head]
    size_t consumed = 0;   // bytes of blocks[head], or of the own block, already handed out
    // Reading for itself: the plan (0 when not), what has been read, and the block in hand.
    uint64_t selfPlanned = 0;
    uint64_t selfTaken = 0;
    size_t selfLength = 0;
    int selfError = 0;
    bool selfFilled = false;
};

}  // namespace velquist
