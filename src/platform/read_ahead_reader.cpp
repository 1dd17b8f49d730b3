#include "platform/read_ahead_reader.h"

#include <algorithm>
#include <new>

namespace velquist {

namespace {

// The thread only loops over read calls.
constexpr size_t kThreadStackSize = 0x20000;

}  // namespace

ReadAheadReader::~ReadAheadReader() {
    Release();
}

int ReadAheadReader::Open(const char* path, bool noBuffering) {
    Close();
    return reader.Open(path, noBuffering);
}

void ReadAheadReader::Expect(uint64_t size) {
    if (!reader.IsOpen() || ahead) return;
    directFile = reader.IsDirect();
    const uint64_t minimum = directFile ? kChunkSize + 1 : kBufferedMinimum;
    if (size < minimum) return;
    // The chunk that holds the last byte is read whole, as the caller's own reads would.
    const uint64_t chunks = (size + kChunkSize - 1) / kChunkSize * kChunkSize;
    if (readsForItself && !directFile) {
        StartReadingForItself(chunks, 0);
        return;
    }
    if (!StartThread()) return;

    std::lock_guard guard(lock);
    planned = chunks;
    taken = 0;
    readSize = directFile ? kBlockSize : kBufferedReadSize;
    head = 0;
    filled = 0;
    abandon = false;
    settle = false;
    reading = true;
    ahead = true;
    holding = false;
    consumed = 0;
    fetches = 0;
    waits = 0;
    wake.notify_one();
}

int ReadAheadReader::ReadChunk(const uint8_t** data, size_t* length) {
    if (selfPlanned != 0) return ReadChunkForItself(data, length);
    if (!ahead) return reader.ReadChunk(data, length);

    std::unique_lock guard(lock);
    for (;;) {
        if (holding) {
            Block& block = blocks[head];
            const size_t left = block.length - consumed;
            // Before a failed read's error come only the full chunks it delivered: the caller's
            // own chunk-sized reads would have failed on the chunk that holds the rest.
            const bool handOut = block.error == 0 ? left > 0 : left >= kChunkSize;
            if (handOut) {
                *data = block.data + consumed;
                *length = std::min(left, kChunkSize);
                consumed += *length;
                return 0;
            }
            const int error = block.error;
            const bool end = block.length == 0;
            holding = false;
            head = (head + 1) % kBlockCount;
            --filled;
            wake.notify_one();
            if (error != 0 || end) {
                // The thread stopped reading this file with that block.
                *data = block.data;
                *length = 0;
                return error;
            }
        }
        ++fetches;
        if (filled == 0 && reading) ++waits;
        if (fetches == kProbeBlocks) {
            if (!directFile && !settle && 4 * waits >= 3 * fetches) {
                readsForItself = true;
                settle = true;
                wake.notify_one();
            }
            fetches = 0;
            waits = 0;
        }
        ready.wait(guard, [this] { return filled > 0 || !reading; });
        if (filled > 0) {
            holding = true;
            consumed = 0;
            taken += blocks[head].length;
            continue;
        }
        // The thread has read everything it planned, or settled, and the caller wants more: from
        // here on the caller reads for itself.
        ahead = false;
        const bool rest = settle && taken < planned;
        guard.unlock();
        if (rest) {
            StartReadingForItself(planned, taken);
            return ReadChunkForItself(data, length);
        }
        return reader.ReadChunk(data, length);
    }
}

void ReadAheadReader::StartReadingForItself(uint64_t plan, uint64_t done) {
    selfPlanned = plan;
    selfTaken = done;
    selfLength = 0;
    selfError = 0;
    selfFilled = false;
    consumed = 0;
}

int ReadAheadReader::ReadChunkForItself(const uint8_t** data, size_t* length) {
    // The thread is idle, so the ring's first block is the caller's.
    uint8_t* const block = blocks[0].data;
    for (;;) {
        if (selfFilled) {
            const size_t left = selfLength - consumed;
            const bool handOut = selfError == 0 ? left > 0 : left >= kChunkSize;
            if (handOut) {
                *data = block + consumed;
                *length = std::min(left, kChunkSize);
                consumed += *length;
                return 0;
            }
            selfFilled = false;
            if (selfError != 0 || selfLength == 0) {
                selfPlanned = 0;
                *data = block;
                *length = 0;
                return selfError;
            }
        }
        if (selfTaken >= selfPlanned) {
            selfPlanned = 0;
            return reader.ReadChunk(data, length);
        }
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(kBufferedReadSize, selfPlanned - selfTaken));
        selfError = reader.Read(block, wanted, &selfLength);
        selfTaken += selfLength;
        selfFilled = true;
        consumed = 0;
    }
}

void ReadAheadReader::Close() {
    if (ahead) Abandon();
    selfPlanned = 0;
    reader.Close();
}

void ReadAheadReader::Abandon() {
    std::unique_lock guard(lock);
    abandon = true;
    wake.notify_one();
    // A read in progress is not interrupted; the descriptor stays open until it returns.
    ready.wait(guard, [this] { return !reading; });
    abandon = false;
    settle = false;
    head = 0;
    filled = 0;
    ahead = false;
    holding = false;
    consumed = 0;
}

void ReadAheadReader::Release() {
    Close();
    if (thread.Joinable()) {
        {
            std::lock_guard guard(lock);
            quit = true;
            wake.notify_one();
        }
        thread.Join();
        quit = false;
    }
    threadFailed = false;
    readsForItself = false;
    if (ring != nullptr) {
        ::operator delete(ring, std::align_val_t(FileReader::BufferAlignment()));
        ring = nullptr;
        for (Block& block : blocks) block.data = nullptr;
    }
}

bool ReadAheadReader::StartThread() {
    if (thread.Joinable()) return true;
    if (threadFailed) return false;
    if (ring == nullptr) {
        // Aligned for O_DIRECT, like the reader's own chunk.
        ring = static_cast<uint8_t*>(::operator new(
            kBlockCount* kBlockSize, std::align_val_t(FileReader::BufferAlignment())));
        for (int i = 0; i < kBlockCount; ++i) blocks[i].data = ring + i * kBlockSize;
    }
    if (thread.Start([this] { ThreadBody(); }, kThreadStackSize, ThreadPriority::Normal) != 0) {
        // Without a second thread the reads simply stay on the caller's.
        threadFailed = true;
        return false;
    }
    return true;
}

void ReadAheadReader::ThreadBody() {
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return quit || reading; });
        if (quit) return;
        ReadFile(guard);
        reading = false;
        ready.notify_one();
    }
}

void ReadAheadReader::ReadFile(std::unique_lock<std::mutex>& guard) {
    uint64_t done = 0;
    size_t next = kBufferedReadSize;
    for (;;) {
        wake.wait(guard, [this] { return abandon || quit || settle || filled < kBlockCount; });
        if (abandon || quit || settle) return;
        Block& block = blocks[(head + filled) % kBlockCount];
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(next, planned - done));
        next = std::min(2 * next, readSize);

        // The block is not the caller's until filled counts it, so it is written unlocked.
        guard.unlock();
        size_t got = 0;
        const int error = reader.Read(block.data, wanted, &got);
        guard.lock();
        if (abandon || quit) return;

        block.length = got;
        block.error = error;
        ++filled;
        ready.notify_one();
        done += got;
        // A short read met the end of the file; the next one tells whether it has grown since,
        // just as the caller's next read would have.
        if (error != 0 || got == 0 || done >= planned || settle) return;
    }
}

}  // namespace velquist
