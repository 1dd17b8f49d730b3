#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_info.h"

namespace velquist {

class ReadCancel;

// Reads one regular file from start to end, for hashing. One reader serves many files in turn:
// its page-aligned chunk buffer is allocated on the first Open and kept until destruction.
//
// With noBuffering the file is opened with O_DIRECT, so a large hashing job does not push
// everything else out of the page cache. O_DIRECT needs aligned memory, length and offset; the
// reader falls back to ordinary reads for the rest of the file when the file system refuses
// O_DIRECT, when a short read leaves the offset unaligned (the tail of a file whose size is not
// a multiple of the page size) or when the caller's memory is not aligned. Callers see the same
// bytes either way.
//
// A file is read to its end, whatever its size said at the open: the caller compares what it
// read with that size (CheckUnchanged), so that a file that grows or shrinks meanwhile is noticed
// rather than hashed in part. Pseudo-files (procfs, sysfs and their kind) report a size that
// says nothing about their content; for them the bytes read are the size.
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
    // or device with kErrorNotRegularFile. The open itself never blocks, even on a FIFO without
    // a writer. Paths beyond PATH_MAX are opened a piece at a time.
    int Open(const char* path, bool noBuffering);
    void Close();

    bool IsOpen() const { return descriptor >= 0; }
    // Whether the next read bypasses the page cache.
    bool IsDirect() const { return direct; }

    // Size and last-write time of the open file as they are now (it may have changed since it
    // was listed). Either out-parameter may be null.
    int GetSizeAndTime(uint64_t* size, LocalTime* time) const;
    // Size and last-write time as the open found them, without asking the file system again:
    // the values CheckUnchanged compares with. Either out-parameter may be null.
    int GetOpenedSizeAndTime(uint64_t* size, LocalTime* time) const;

    // What fstat said at the open (or the last Restat): after a read that CheckUnchanged
    // passed, the state of the file the bytes read belong to.
    const struct stat& OpenedStat() const { return opened; }
    // The device the open file lives on.
    dev_t Device() const { return opened.st_dev; }
    // Whether the open file's data is in the page cache as far as a cheap look can tell, so
    // that reading it waits for no device. A file of one chunk is looked at by reading it whole
    // without waiting, and what that read returned is the next ReadChunk's, which makes no
    // further call; for a larger file every page must be cached. False for direct reads, which
    // go to the device whatever is cached, and when the file system cannot tell. Call before
    // the first read.
    bool DataInMemory();

    // Whether the file lives on a file system whose sizes are made up (procfs, sysfs, debugfs,
    // tracefs, cgroup and the like): its content is as long as reading it says.
    bool IsPseudoFile() const { return pseudo; }

    // After the end of the file: 0 when bytesRead is the size the file had at Open and its size,
    // modification time and change time are still those of the open; kErrorChangedWhileRead
    // when not, or the errno of a failed fstat. A pseudo-file always passes. The change time
    // catches a write whose modification time was put back (touch -d) as well.
    int CheckUnchanged(uint64_t bytesRead) const;

    // A write sets the file's times when it begins, not when its data is in place, so a read
    // that overlaps a long write (one large pwrite over the whole file) sees the same size and
    // times before and after, and a mixture of the old and the new bytes. Only a write that
    // began after the last change the open saw can be under way without that change time
    // telling, so a file whose change time lies kSettleNanoseconds in the past when its read begins
    // (and has not moved when it ends) was read as one version, as long as no single write
    // lasts longer than that.
    static constexpr int64_t kSettleNanoseconds = 1'000'000'000;
    // The window in force: kSettleNanoseconds, unless VELQUIST_SETTLE_MS sets another in the
    // environment (the test suites, whose trees are always new, set 0; tests of the rule keep
    // the real one).
    static int64_t SettleNanoseconds();
    // How long from now until the open file's change time, as the open saw it, lies
    // SettleNanoseconds() in the past; 0 when it already does. Also 0 for a pseudo-file, and
    // for a change time so far ahead of this machine's clock (a network file system's) that
    // waiting could not settle it.
    int64_t NanosecondsUntilSettled() const;
    // Takes the open file's size and times anew, as CheckUnchanged and the two above will use
    // them: after waiting for a file to settle. 0, or errno of a failed fstat.
    int Restat();

    // Reads from now on end with ECANCELED once cancel is cancelled, even one that blocks.
    // Null (the default) reads without.
    void SetCancel(ReadCancel* cancel) { this->cancel = cancel; }

    // Reads the next chunk into the reader's own buffer, without a further copy: *data points
    // at the bytes, valid until the next read or Close. The chunk is kChunkSize bytes except at
    // the end of the file; *length is 0 once the end has been reached.
    int ReadChunk(const uint8_t** data, size_t* length);

    // Reads into the caller's memory until capacity bytes have arrived or the file ends. On
    // failure *bytesRead still counts the bytes that arrived before it.
    int Read(void* buffer, size_t capacity, size_t* bytesRead);

  private:
    int Fill(uint8_t* destination, size_t capacity, size_t* bytesRead);
    int OpenInFolder(const char* path, int flags);
    int StopDirect();
    int StopNonBlocking();
    bool OnPseudoFileSystem(int fd, dev_t device);

    int descriptor = -1;
    bool direct = false;
    bool pseudo = false;
    // A read has returned the end of the file: the next chunk is empty without another read.
    bool atEnd = false;
    // Bytes at the start of chunk that DataInMemory read and no read has handed out yet, from
    // pendingAt on.
    size_t pending = 0;
    size_t pendingAt = 0;
    // O_NONBLOCK, kept from the open, has been dropped.
    bool blocking = false;
    // What fstat said at Open.
    struct stat opened {};
    // The last file system asked whether it makes its files up, by device: a tree's files
    // mostly share one, and the answer cannot change while it stays mounted.
    dev_t askedDevice = 0;
    bool askedPseudo = false;
    bool askedAny = false;
    ReadCancel* cancel = nullptr;
    // The folder of the files opened last. Once two files of one folder have come in a row, the
    // folder is held open and the files after them are opened relative to it, so that the
    // kernel walks the folder's path once rather than for every file of a tree; a list in no
    // order of folders costs one comparison per file.
    std::string folderPath;
    int folderDescriptor = -1;
    bool folderRefused = false;  // the folder could not be opened: its files go by their paths
    uint64_t offset = 0;
    size_t alignment = 0;
    uint8_t* chunk = nullptr;
};

// Test seam: replaces the system calls the reader makes, so tests can inject EINTR, short reads,
// refused O_DIRECT and read errors. Null restores the real calls. Not for use outside tests.
// While they are in place, the look DataInMemory takes at a small file keeps none of its data,
// so that every byte passes through the replaced read.
struct FileReaderHooks {
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int descriptor, void* buffer, size_t length);
};
void SetFileReaderHooksForTesting(const FileReaderHooks* hooks);

}  // namespace velquist
