#include "platform/file_reader.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/deep_path.h"
#include "platform/error.h"
#include "platform/read_cancel.h"

namespace velquist {

namespace {

std::atomic<const FileReaderHooks*> activeHooks{nullptr};

int OpenFile(const char* path, int flags) {
    const FileReaderHooks* hooks = activeHooks.load(std::memory_order_relaxed);
    const int descriptor = hooks != nullptr ? hooks->open(path, flags) : ::open(path, flags);
    if (descriptor >= 0 || errno != ENAMETOOLONG) return descriptor;
    return OpenDeepPath(path, flags);
}

// File systems whose files are made when read: their st_size is 0, a page, or anything else
// unrelated to what a read returns.
bool IsPseudoFileSystem(int descriptor) {
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
            return true;
        default:
            return false;
    }
}

ssize_t ReadFile(int descriptor, void* buffer, size_t length) {
    const FileReaderHooks* hooks = activeHooks.load(std::memory_order_relaxed);
    return hooks != nullptr ? hooks->read(descriptor, buffer, length)
                            : ::read(descriptor, buffer, length);
}

// O_NONBLOCK keeps open() from waiting for a writer when the path turned out to be a FIFO.
// Reads of a regular file ignore it on Linux, so it stays on (dropping it would cost a system
// call per file); a file system that does answer EAGAIN has it dropped then (Fill).
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

size_t FileReader::BufferAlignment() {
    const long page = sysconf(_SC_PAGESIZE);
    return std::max<size_t>(page > 0 ? static_cast<size_t>(page) : 0, 4096);
}

void SetFileReaderHooksForTesting(const FileReaderHooks* hooks) {
    activeHooks.store(hooks, std::memory_order_relaxed);
}

FileReader::~FileReader() {
    Close();
    if (folderDescriptor >= 0) ::close(folderDescriptor);
    if (chunk != nullptr) ::operator delete(chunk, std::align_val_t(alignment));
}

int FileReader::Open(const char* path, bool noBuffering) {
    Close();
    if (chunk == nullptr) {
        alignment = BufferAlignment();
        // The chunk is read into directly, so it must meet O_DIRECT's alignment.
        chunk = static_cast<uint8_t*>(
            ::operator new(std::max(kChunkSize, alignment), std::align_val_t(alignment)));
    }

    int flags = kOpenFlags | (noBuffering ? O_DIRECT : 0);
    int fd = OpenInFolder(path, flags);
    if (fd < 0 && noBuffering && errno == EINVAL) {
        // The file system does not do direct I/O; the cache it is then.
        flags = kOpenFlags;
        fd = OpenInFolder(path, flags);
    }
    if (fd < 0) return errno;

    struct stat status;
    int error = 0;
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        error = kErrorNotRegularFile;
    }
    if (error != 0) {
        ::close(fd);
        return error;
    }
    // A file that one read takes whole gains nothing from a larger read-ahead window, and the
    // advice is a system call per file in a tree of small ones. Advice only: a refusal changes
    // nothing.
    if (status.st_size > static_cast<off_t>(kChunkSize)) {
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }

    descriptor = fd;
    direct = (flags & O_DIRECT) != 0;
    offset = 0;
    atEnd = false;
    blocking = false;
    pseudo = OnPseudoFileSystem(fd, status.st_dev);
    opened = status;
    return 0;
}

bool FileReader::OnPseudoFileSystem(int fd, dev_t device) {
    // File systems that make their files up have no block device of their own.
    if (major(device) != 0) return false;
    if (!askedAny || device != askedDevice) {
        askedPseudo = IsPseudoFileSystem(fd);
        askedDevice = device;
        askedAny = true;
    }
    return askedPseudo;
}

void FileReader::Close() {
    if (descriptor >= 0) {
        // A read-only descriptor has nothing to lose on close, so its result does not matter.
        ::close(descriptor);
        descriptor = -1;
    }
    direct = false;
    pseudo = false;
    atEnd = false;
    offset = 0;
    pending = 0;
    pendingAt = 0;
}

int FileReader::GetSizeAndTime(uint64_t* size, LocalTime* time) const {
    if (descriptor < 0) return EBADF;
    struct stat status;
    if (fstat(descriptor, &status) != 0) return errno;
    DescribeStat(status, size, time, nullptr);
    return 0;
}

int FileReader::GetOpenedSizeAndTime(uint64_t* size, LocalTime* time) const {
    if (descriptor < 0) return EBADF;
    DescribeStat(opened, size, time, nullptr);
    return 0;
}

bool FileReader::DataInMemory() {
    if (descriptor < 0 || direct) return false;
    const auto size = static_cast<uint64_t>(opened.st_size);
    if (size == 0 || pseudo) return true;
    if (size <= kChunkSize) {
        if (offset != 0 || pending != 0) return false;
        // RWF_NOWAIT fails with EAGAIN, or returns what the cache holds, rather than wait for
        // the disk. The whole file is asked for, so that a cached file needs no second read:
        // a look at one byte and then the read cost two calls per file in a tree of small ones.
        // Anything but the whole file is dropped; the file position has not moved, so the
        // ordinary reads start over from the beginning.
        struct iovec vector = {chunk, kChunkSize};
        if (preadv2(descriptor, &vector, 1, 0, RWF_NOWAIT) != static_cast<ssize_t>(size)) {
            return false;
        }
        // Reads replaced for a test see every byte pass through them.
        if (activeHooks.load(std::memory_order_relaxed) == nullptr) {
            pending = static_cast<size_t>(size);
            pendingAt = 0;
        }
        return true;
    }
    // A mapping that is never touched reads nothing; mincore only looks at the cache.
    if (size > SIZE_MAX / 2) return false;
    void* mapping = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapping == MAP_FAILED) return false;
    const size_t page = BufferAlignment();
    std::vector<unsigned char> resident((static_cast<size_t>(size) + page - 1) / page);
    const bool known = mincore(mapping, static_cast<size_t>(size), resident.data()) == 0;
    munmap(mapping, static_cast<size_t>(size));
    return known && std::all_of(resident.begin(), resident.end(),
                                [](unsigned char flags) { return (flags & 1) != 0; });
}

int FileReader::OpenInFolder(const char* path, int flags) {
    const char* slash = std::strrchr(path, '/');
    // The test hooks see every open by its whole path.
    if (slash == nullptr || slash == path || slash[1] == '\0' ||
        activeHooks.load(std::memory_order_relaxed) != nullptr) {
        return OpenFile(path, flags);
    }
    const std::string_view folder(path, static_cast<size_t>(slash - path));
    if (folder != folderPath) {
        if (folderDescriptor >= 0) ::close(folderDescriptor);
        folderDescriptor = -1;
        folderRefused = false;
        folderPath.assign(folder);
        return OpenFile(path, flags);
    }
    if (folderDescriptor < 0 && !folderRefused) {
        folderDescriptor = OpenFile(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        folderRefused = folderDescriptor < 0;
    }
    if (folderDescriptor < 0) return OpenFile(path, flags);
    return openat(folderDescriptor, slash + 1, flags);
}

int FileReader::CheckUnchanged(uint64_t bytesRead) const {
    if (descriptor < 0) return EBADF;
    if (pseudo) return 0;
    // Empty when opened and empty when read: no byte could have been read from a version the
    // digest does not stand for, whatever happens to the file afterwards. Trees of empty files
    // (markers, lock and placeholder files) save a call per file.
    if (bytesRead == 0 && opened.st_size == 0 && atEnd) return 0;
    struct stat status;
    if (fstat(descriptor, &status) != 0) return errno;
    const uint64_t openedSize = static_cast<uint64_t>(opened.st_size);
    const bool same = bytesRead == openedSize &&
                      static_cast<uint64_t>(status.st_size) == openedSize &&
                      status.st_mtim.tv_sec == opened.st_mtim.tv_sec &&
                      status.st_mtim.tv_nsec == opened.st_mtim.tv_nsec &&
                      status.st_ctim.tv_sec == opened.st_ctim.tv_sec &&
                      status.st_ctim.tv_nsec == opened.st_ctim.tv_nsec;
    return same ? 0 : kErrorChangedWhileRead;
}

int64_t FileReader::SettleNanoseconds() {
    static const int64_t window = [] {
        const char* text = std::getenv("VELQUIST_SETTLE_MS");
        if (text == nullptr || *text == '\0') return kSettleNanoseconds;
        char* end = nullptr;
        const long long milliseconds = std::strtoll(text, &end, 10);
        if (*end != '\0' || milliseconds < 0 || milliseconds > 60'000) return kSettleNanoseconds;
        return int64_t(milliseconds) * 1'000'000;
    }();
    return window;
}

int64_t FileReader::NanosecondsUntilSettled() const {
    const int64_t settle = SettleNanoseconds();
    if (descriptor < 0 || pseudo || settle == 0) return 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t changed =
        int64_t(opened.st_ctim.tv_sec) * 1'000'000'000 + int64_t(opened.st_ctim.tv_nsec);
    const int64_t current = int64_t(now.tv_sec) * 1'000'000'000 + int64_t(now.tv_nsec);
    const int64_t wait = changed + settle - current;
    if (wait <= 0 || wait > 2 * settle) return 0;
    return wait;
}

int FileReader::Restat() {
    if (descriptor < 0) return EBADF;
    struct stat status;
    if (fstat(descriptor, &status) != 0) return errno;
    opened = status;
    return 0;
}

int FileReader::ReadChunk(const uint8_t** data, size_t* length) {
    *data = chunk;
    return Fill(chunk, kChunkSize, length);
}

int FileReader::Read(void* buffer, size_t capacity, size_t* bytesRead) {
    return Fill(static_cast<uint8_t*>(buffer), capacity, bytesRead);
}

int FileReader::StopNonBlocking() {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    blocking = true;
    return 0;
}

int FileReader::StopDirect() {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_DIRECT) != 0) return errno;
    direct = false;
    return 0;
}

int FileReader::Fill(uint8_t* destination, size_t capacity, size_t* bytesRead) {
    *bytesRead = 0;
    if (descriptor < 0) return EBADF;
    // The end a read has met stays the end: whatever is appended later, CheckUnchanged finds.
    if (atEnd) return 0;
    if (pending != 0) {
        // The file's content as DataInMemory read it. Its end is the size the open measured,
        // so nothing is asked for after it, as after a short read that reaches that size; the
        // file position never moved, and a read now would start over.
        const size_t length = std::min(pending, capacity);
        if (destination != chunk + pendingAt) std::memmove(destination, chunk + pendingAt, length);
        pending -= length;
        pendingAt += length;
        offset += length;
        *bytesRead = length;
        if (pending == 0) atEnd = true;
        return 0;
    }
    size_t done = 0;
    while (done < capacity) {
        uint8_t* at = destination + done;
        size_t wanted = capacity - done;
        if (direct) {
            const uintptr_t mask = alignment - 1;
            if ((reinterpret_cast<uintptr_t>(at) & mask) != 0 || (offset & mask) != 0 ||
                wanted < alignment) {
                if (int error = StopDirect(); error != 0) return error;
            } else {
                wanted &= ~static_cast<size_t>(mask);
            }
        }
        if (cancel != nullptr && !cancel->EnterRead()) return ECANCELED;
        const ssize_t got = ReadFile(descriptor, at, wanted);
        const int readError = errno;
        if (cancel != nullptr) cancel->LeaveRead();
        errno = readError;
        if (got < 0) {
            // A cancel's interruption is seen by the next EnterRead.
            if (errno == EINTR) continue;
            // Some file systems accept O_DIRECT at open and refuse it at read time.
            if (errno == EINVAL && direct) {
                if (int error = StopDirect(); error != 0) return error;
                continue;
            }
            // A regular file has nothing to wait for but the disk, which a read must wait for.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && !blocking) {
                if (int error = StopNonBlocking(); error != 0) return error;
                continue;
            }
            return errno;
        }
        if (got == 0) {
            atEnd = true;
            break;
        }
        done += static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
        *bytesRead = done;
        // A short read that reaches the size the open measured is the end: asking again would
        // cost a call per file for the empty answer. Bytes appended meanwhile change the size,
        // which CheckUnchanged finds as surely as that read would have.
        if (done < capacity && !pseudo && offset == static_cast<uint64_t>(opened.st_size)) {
            atEnd = true;
            break;
        }
    }
    return 0;
}

}  // namespace velquist
