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
    if (!reader.IsOpen() || ahead || selfPlanned != 0) return;
    const bool direct = reader.IsDirect();
    const uint64_t minimum = direct ? kChunkSize + 1 : kBufferedMinimum;
    if (size < minimum) return;
    // The chunk that holds the last byte is read whole, as the caller's own reads would.
    const uint64_t chunks = (size + kChunkSize - 1) / kChunkSize * kChunkSize;
    if (!direct) {
        if (own == nullptr) {
            // Page-aligned like the reader's own chunk, so the copies run on whole pages.
            own = static_cast<uint8_t*>(
                ::operator new(kBufferedReadSize, std::align_val_t(FileReader::BufferAlignment())));
        }
        selfPlanned = chunks;
        selfTaken = 0;
        selfLength = 0;
        selfError = 0;
        selfFilled = false;
        consumed = 0;
        return;
    }
    if (!StartThread()) return;

    std::lock_guard guard(lock);
    planned = chunks;
    head = 0;
    filled = 0;
    abandon = false;
    reading = true;
    ahead = true;
    holding = false;
    consumed = 0;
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
        ready.wait(guard, [this] { return filled > 0 || !reading; });
        if (filled > 0) {
            holding = true;
            consumed = 0;
            continue;
        }
        // The thread has read everything it planned and the caller wants more: from here on
        // the caller reads for itself, a chunk at a time, as past the plan of a buffered file.
        ahead = false;
        guard.unlock();
        return reader.ReadChunk(data, length);
    }
}

int ReadAheadReader::ReadChunkForItself(const uint8_t** data, size_t* length) {
    for (;;) {
        if (selfFilled) {
            const size_t left = selfLength - consumed;
            // As for the thread's blocks: only full chunks before an error.
            const bool handOut = selfError == 0 ? left > 0 : left >= kChunkSize;
            if (handOut) {
                *data = own + consumed;
                *length = std::min(left, kChunkSize);
                consumed += *length;
                return 0;
            }
            selfFilled = false;
            if (selfError != 0 || selfLength == 0) {
                selfPlanned = 0;
                *data = own;
                *length = 0;
                return selfError;
            }
        }
        if (selfTaken >= selfPlanned) {
            // Past the plan only the caller's check for growth remains, as in serial reads.
            selfPlanned = 0;
            return reader.ReadChunk(data, length);
        }
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(kBufferedReadSize, selfPlanned - selfTaken));
        selfError = reader.Read(own, wanted, &selfLength);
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
    // A read in progress is not interrupted here (a cancel does that); the descriptor stays open
    // until it returns.
    ready.wait(guard, [this] { return !reading; });
    abandon = false;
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
    if (ring != nullptr) {
        ::operator delete(ring, std::align_val_t(FileReader::BufferAlignment()));
        ring = nullptr;
        for (Block& block : blocks) block.data = nullptr;
    }
    if (own != nullptr) {
        ::operator delete(own, std::align_val_t(FileReader::BufferAlignment()));
        own = nullptr;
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
        wake.wait(guard, [this] { return abandon || quit || filled < kBlockCount; });
        if (abandon || quit) return;
        Block& block = blocks[(head + filled) % kBlockCount];
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(next, planned - done));
        next = std::min(2 * next, kBlockSize);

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
        if (error != 0 || got == 0 || done >= planned) return;
    }
}

}  // namespace velquist
