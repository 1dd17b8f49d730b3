#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/file_info.h"

namespace velquist {

// Reads one regular file from start to end, for hashing. One reader serves many files in turn:
// its page-aligned chunk buffer is allocated on the first Open and kept until destruction.
//
// With noBuffering the file is opened with O_DIRECT, so a large hashing job does not push
// everything else out of the page cache. O_DIRECT needs aligned memory, length and offset; the
// reader falls back to ordinary reads for the rest of the file when the file system refuses
// O_DIRECT, when a short read leaves the offset unaligned (the tail of a file whose size is not
// a multiple of the page size) or when the caller's memory is not aligned. Callers see the same
// bytes either way.
class FileReader {
  public:
    static constexpr size_t kChunkSize = 0x10000;
    // What O_DIRECT asks of memory, length and offset; page alignment meets every logical block
    // size in use (512 bytes to 4 KiB).
    static size_t BufferAlignment();

    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens the file read-only for a sequential pass, closing any file opened before. Only
    // regular files (or links to them) are accepted: a folder fails with EISDIR, a FIFO, socket
    // or device with EINVAL. The open itself never blocks, even on a FIFO without a writer.
    int Open(const char* path, bool noBuffering);
    void Close();

    bool IsOpen() const { return descriptor >= 0; }
    // Whether the next read bypasses the page cache.
    bool IsDirect() const { return direct; }

    // Size and last-write time of the open file as they are now (it may have changed since it
    // was listed). Either out-parameter may be null.
    int GetSizeAndTime(uint64_t* size, LocalTime* time) const;

    // Reads the next chunk into the reader's own buffer, without a further copy: *data points
    // at the bytes, valid until the next read or Close. The chunk is kChunkSize bytes except at
    // the end of the file; *length is 0 once the end has been reached.
    int ReadChunk(const uint8_t** data, size_t* length);

    // Reads into the caller's memory until capacity bytes have arrived or the file ends. On
    // failure *bytesRead still counts the bytes that arrived before it.
    int Read(void* buffer, size_t capacity, size_t* bytesRead);

  private:
    int Fill(uint8_t* destination, size_t capacity, size_t* bytesRead);
    int StopDirect();

    int descriptor = -1;
    bool direct = false;
    uint64_t offset = 0;
    size_t alignment = 0;
    uint8_t* chunk = nullptr;
};

// Test seam: replaces the system calls the reader makes, so tests can inject EINTR, short reads,
// refused O_DIRECT and read errors. Null restores the real calls. Not for use outside tests.
struct FileReaderHooks {
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int descriptor, void* buffer, size_t length);
};
void SetFileReaderHooksForTesting(const FileReaderHooks* hooks);

}  // namespace velquist
