#include "hashlist/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "hashlist/clipboard.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/virtual_memory.h"

namespace velquist {
namespace {

// A temporary name longer than the file system allows would make an otherwise good target
// fail; the temporary only needs to be recognisable, so a long name is cut.
constexpr size_t kTemporaryNameKeep = 200;

uint64_t NextRandom() {
    static std::atomic<uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = counter.fetch_add(1) * 0x9E3779B97F4A7C15u ^ uint64_t(getpid()) << 32 ^
                 uint64_t(now.tv_nsec) ^ uint64_t(now.tv_sec) << 20;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    return x ^ x >> 31;
}

// "<folder>/.<name>.<random>": hidden, recognisably ours, and in the target's folder so that a
// rename puts it in place.
std::string TemporaryNameFor(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t random = NextRandom();
    std::string suffix(8, '0');
    for (char& c : suffix) {
        c = kDigits[random % 36];
        random /= 36;
    }
    return folder + "." + name.substr(0, kTemporaryNameKeep) + "." + suffix;
}

// Creates a temporary file for target exclusively. The mode 0666 lets the umask decide, as for
// any new file; the caller copies an existing target's mode afterwards.
int CreateTemporary(const std::string& target, std::string& temporary, int& fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryNameFor(target);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return 0;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    temporary.clear();
    return error;
}

// Gives target's content a second name, which keeps it alive after a rename replaces target.
int LinkBackup(const std::string& target, std::string& backup) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        backup = TemporaryNameFor(target);
        if (link(target.c_str(), backup.c_str()) == 0) return 0;
        if (errno != EEXIST) break;
    }
    const int error = errno;
    backup.clear();
    return error;
}

// File systems without hard links; their targets are replaced without a way back.
bool CannotLink(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK ||
           error == ENOSYS;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolderOf(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Only makes the rename durable; the list is complete and in place either way.
    fsync(fd);
    close(fd);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FileBatch

FileBatch::~FileBatch() {
    Discard();
}

void FileBatch::Discard() {
    for (const File& file : files) unlink(file.temporary.c_str());
    files.clear();
    RemoveCreatedFolders(createdFolders);
    createdFolders.clear();
}

int FileBatch::Commit(std::string& failedPath) {
    failedPath.clear();
    int error = 0;
    // Only a rename after the first can fail with another file already replaced, so the last
    // file needs no way back.
    for (size_t i = 0; error == 0 && i + 1 < files.size(); ++i) {
        File& file = files[i];
        struct stat st;
        if (lstat(file.target.c_str(), &st) != 0) continue;
        file.existed = true;
        error = LinkBackup(file.target, file.backup);
        if (CannotLink(error)) error = 0;
        if (error != 0) failedPath = file.path;
    }
    size_t renamed = 0;
    while (error == 0 && renamed < files.size()) {
        File& file = files[renamed];
        if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
            error = errno;
            failedPath = file.path;
            break;
        }
        file.temporary.clear();
        ++renamed;
    }
    if (error != 0) {
        for (size_t i = renamed; i-- > 0;) {
            File& file = files[i];
            if (!file.backup.empty()) {
                if (rename(file.backup.c_str(), file.target.c_str()) == 0) file.backup.clear();
            } else if (!file.existed) {
                unlink(file.target.c_str());
            }
        }
    }
    std::vector<std::string> folders;
    for (const File& file : files) {
        if (!file.backup.empty()) unlink(file.backup.c_str());
        if (!file.temporary.empty()) unlink(file.temporary.c_str());
        if (error == 0) {
            std::string folder = FolderOf(file.target);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(std::move(folder));
            }
        }
    }
    files.clear();
    if (error == 0) {
        // Only makes the renames durable; the lists are complete and in place either way.
        for (const std::string& folder : folders) SyncFolderOf(folder + "/");
        createdFolders.clear();
    } else {
        RemoveCreatedFolders(createdFolders);
        createdFolders.clear();
    }
    return error;
}

// ---------------------------------------------------------------------------------------------
// FileSink

FileSink::~FileSink() {
    FileSink::Close();
}

bool FileSink::Fail(int errorNumber) {
    error = errorNumber != 0 ? errorNumber : EIO;
    return false;
}

bool FileSink::Open(const std::string& path) {
    Close();
    error = 0;
    failed = false;
    if (OpenFile(path)) return true;
    RemoveCreatedFolders(createdFolders);
    createdFolders.clear();
    return false;
}

bool FileSink::OpenFile(const std::string& givenPath) {
    path = givenPath;
    if (path.empty()) return Fail(ENOENT);
    if (path == kStandardOutputPath) {
        // A duplicate, so that closing the sink leaves the program's own stdout open.
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return Fail(errno);
        return AllocateStaging();
    }

    // Missing folders are made along the path as given, never through a link: a dangling link
    // must not make its target's folders.
    if (const size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
        const int folderError = CreateFolders(path.substr(0, slash), 0777, createdFolders);
        if (batch != nullptr) {
            batch->createdFolders.insert(batch->createdFolders.end(), createdFolders.begin(),
                                         createdFolders.end());
            createdFolders.clear();
        }
        if (folderError != 0) return Fail(folderError);
    }

    // The user's own link in their own folder keeps pointing at the list (replacing it would cut
    // it); a link someone else could have planted is replaced by the list instead.
    if (const int linkError = FollowLinks(path, target); linkError != 0) return Fail(linkError);

    struct stat st;
    const bool exists = lstat(target.c_str(), &st) == 0;
    const bool replacesFile = exists && S_ISREG(st.st_mode);
    if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
    // A FIFO would block the open until a reader comes, and a device or socket is no list:
    // outputs are regular files (standard output has its own name, "-").
    if (exists && !replacesFile && !S_ISLNK(st.st_mode)) return Fail(kErrorNotRegularFile);
    // Overwriting a file that is not ours to write must fail, as truncating it would; the
    // rename alone would not notice.
    if (replacesFile && access(target.c_str(), W_OK) != 0) return Fail(errno);

    if (const int createError = CreateTemporary(target, temporary, fd); createError != 0) {
        return Fail(createError);
    }
    if (replacesFile) {
        [[maybe_unused]] const int ignored = fchmod(fd, st.st_mode & 07777);
        struct stat own;
        if (fstat(fd, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid)) {
            // Best effort: only a privileged user can give the file away.
            [[maybe_unused]] const int ignored = fchown(fd, st.st_uid, st.st_gid);
        }
    }

    return AllocateStaging();
}

bool FileSink::AllocateStaging() {
    void* region = nullptr;
    int memoryError = ReserveAddressSpace(kStagingSize, &region);
    if (memoryError == 0) {
        memoryError = CommitMemory(region, kStagingSize);
        if (memoryError != 0) ReleaseAddressSpace(region, kStagingSize);
    }
    if (memoryError != 0) {
        Close();
        return Fail(memoryError);
    }
    staging = static_cast<char*>(region);
    buffered = 0;
    return true;
}

int FileSink::WriteOut(int file, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(file, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        data += written;
        length -= size_t(written);
    }
    return 0;
}

bool FileSink::Write(const char* data, size_t length) {
    if (!IsOpen()) return Fail(EBADF);
    if (failed) return false;
    if (buffered > 0) {
        const size_t room = kStagingSize - buffered;
        if (length < room) {
            std::memcpy(staging + buffered, data, length);
            buffered += length;
            return true;
        }
        std::memcpy(staging + buffered, data, room);
        buffered = 0;
        if (const int writeError = WriteOut(fd, staging, kStagingSize); writeError != 0) {
            failed = true;
            return Fail(writeError);
        }
        data += room;
        length -= room;
    }
    // Whole MiB go straight from the caller's bytes; only the tail waits in the buffer.
    const size_t tail = length % kStagingSize;
    if (length > tail) {
        if (const int writeError = WriteOut(fd, data, length - tail); writeError != 0) {
            failed = true;
            return Fail(writeError);
        }
    }
    std::memcpy(staging, data + (length - tail), tail);
    buffered = tail;
    return true;
}

bool FileSink::Flush() {
    if (!IsOpen()) return Fail(EBADF);
    if (failed) {
        Close();
        return false;
    }
    int flushError = 0;
    if (buffered > 0) flushError = WriteOut(fd, staging, buffered);
    buffered = 0;
    const bool inPlace = temporary.empty();
    // Durable before the rename: a crash must not put an empty file where the old list was.
    if (flushError == 0 && !inPlace && fsync(fd) != 0) flushError = errno;
    const int file = fd;
    fd = -1;
    if (close(file) != 0 && flushError == 0) flushError = errno;
    if (flushError == 0 && !inPlace && batch != nullptr) {
        batch->files.push_back({path, target, temporary, {}, false});
        temporary.clear();
        Close();
        return true;
    }
    if (flushError == 0 && !inPlace && rename(temporary.c_str(), target.c_str()) != 0) {
        flushError = errno;
    }
    if (flushError != 0) {
        Close();  // removes the temporary file and the folders made for it
        return Fail(flushError);
    }
    temporary.clear();
    if (!inPlace) SyncFolderOf(target);
    createdFolders.clear();  // they hold the list now
    Close();
    return true;
}

void FileSink::Close() {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    // Reached with a temporary file only when the text was never completed.
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        temporary.clear();
        RemoveCreatedFolders(createdFolders);
    }
    createdFolders.clear();
    if (staging != nullptr) {
        ReleaseAddressSpace(staging, kStagingSize);
        staging = nullptr;
    }
    buffered = 0;
}

// ---------------------------------------------------------------------------------------------
// ClipboardSink

ClipboardSink::~ClipboardSink() {
    ClipboardSink::Close();
}

bool ClipboardSink::Open(const std::string& /*path*/) {
    error = 0;
    committed = false;
    failed = false;
    if (text.Reserve(kTextLimit) == nullptr) {
        error = errno != 0 ? errno : ENOMEM;
        return false;
    }
    return true;
}

bool ClipboardSink::Write(const char* data, size_t length) {
    if (text.Base() == nullptr) {
        error = EBADF;
        return false;
    }
    if (failed) return false;
    if (length == 0) return true;
    if (!text.Append(data, length)) {
        // The reservation's "no space" would read like a full disk to the user.
        error = errno == ENOSPC ? ENOBUFS : errno != 0 ? errno : ENOMEM;
        failed = true;
        committed = false;
        return false;
    }
    return true;
}

bool ClipboardSink::Flush() {
    if (text.Base() == nullptr) {
        error = EBADF;
        return false;
    }
    if (failed) return false;
    committed = true;
    return true;
}

void ClipboardSink::Close() {
    if (committed) {
        committed = false;
        const char* base = reinterpret_cast<const char*>(text.Base());
        PutTextOnClipboard(std::string_view(base != nullptr ? base : "", text.Used()));
    }
    text.Release();
}

}  // namespace velquist
