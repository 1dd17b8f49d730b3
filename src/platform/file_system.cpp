#include "platform/file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velquist {

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The umask cannot be read without setting it, and setting it briefly would race with other
// threads creating files, so it is taken from the kernel's status file instead.
mode_t CurrentUmask() {
    mode_t mask = 022;
    FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return mask;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
            mask = mode_t(std::strtoul(line + 6, nullptr, 8)) & 0777;
            break;
        }
    }
    std::fclose(status);
    return mask;
}

int WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        length -= size_t(written);
    }
    return 0;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Only makes the rename durable; the new content is complete whether or not this succeeds.
    fsync(fd);
    close(fd);
}

// Whether group is the user's private group (named like the user, with no other members), the
// usual setup where a umask of 002 makes every folder of the user group-writable.
bool IsPrivateGroupOf(uid_t user, gid_t group) {
    std::vector<char> buffer(16384);
    passwd account;
    passwd* foundAccount = nullptr;
    if (getpwuid_r(user, &account, buffer.data(), buffer.size(), &foundAccount) != 0 ||
        foundAccount == nullptr || account.pw_gid != group) {
        return false;
    }
    const std::string userName = account.pw_name;
    ::group entry;
    ::group* found = nullptr;
    if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || userName != entry.gr_name) {
        return false;
    }
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (userName != *member) return false;
    }
    return true;
}

}  // namespace

int CreateFolders(const std::string& path, mode_t mode) {
    std::vector<std::string> created;
    return CreateFolders(path, mode, created);
}

int CreateFolders(const std::string& path, mode_t mode, std::vector<std::string>& created) {
    if (path.empty()) return ENOENT;
    if (IsFolder(path)) return 0;
    const auto make = [&](std::string folder) {
        if (mkdir(folder.c_str(), mode) == 0) {
            created.push_back(std::move(folder));
            return 0;
        }
        const int error = errno;
        // EEXIST covers a folder made by someone else in the meantime as well as a file in the
        // way.
        if (error == EEXIST) return IsFolder(folder) ? 0 : ENOTDIR;
        return error;
    };
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        if (path[pos - 1] == '/') continue;  // doubled separator
        if (int error = make(path.substr(0, pos)); error != 0) return error;
    }
    if (path.back() == '/') return 0;
    return make(path);
}

void RemoveCreatedFolders(const std::vector<std::string>& created) {
    for (auto folder = created.rbegin(); folder != created.rend(); ++folder) {
        // rmdir refuses a folder that is not empty, which is exactly the folder to keep.
        rmdir(folder->c_str());
    }
}

bool MayWriteThroughLink(const std::string& link, const struct stat& linkInfo) {
    const uid_t user = geteuid();
    if (linkInfo.st_uid != user) return false;
    struct stat folder;
    if (stat(FolderOf(link).c_str(), &folder) != 0) return false;
    if (folder.st_uid != user || (folder.st_mode & S_IWOTH) != 0) return false;
    return (folder.st_mode & S_IWGRP) == 0 || IsPrivateGroupOf(user, folder.st_gid);
}

int FollowLinks(const std::string& path, std::string& target) {
    target = path;
    // The kernel's own limit on links followed in one lookup.
    constexpr int kMaxLinks = 40;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0) {
            // The end of a dangling chain is where the file is to be made.
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(st.st_mode)) return 0;
        // Someone else's link is where the file goes, replacing the link.
        if (!MayWriteThroughLink(target, st)) return 0;
        std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t length;
        while ((length = readlink(target.c_str(), link.data(), link.size())) >= 0 &&
               size_t(length) == link.size()) {
            link.resize(link.size() * 2);  // the link changed since lstat
        }
        if (length < 0) return errno;
        link.resize(size_t(length));
        if (link.empty()) return ENOENT;
        if (link.front() == '/') {
            target = std::move(link);
        } else {
            const size_t slash = target.rfind('/');
            target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                     link;
        }
    }
    return ELOOP;
}

int WriteFileAtomically(const std::string& path, std::string_view data) {
    if (path.empty()) return ENOENT;

    // Replacing a symbolic link by a regular file would cut the link, e.g. to a settings file
    // kept in a folder of configuration files; the content belongs to the link's target, even
    // one that does not exist yet. A link someone else may have planted is what gets replaced,
    // and what it points at lends the new file nothing, neither its mode nor its owner.
    std::string target;
    if (const int error = FollowLinks(path, target); error != 0) return error;
    struct stat st;
    bool exists = lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);

    std::string folder = FolderOf(target);
    size_t nameStart = target.rfind('/');
    std::string name = target.substr(nameStart == std::string::npos ? 0 : nameStart + 1);
    std::string temporary =
        (nameStart == std::string::npos ? std::string() : target.substr(0, nameStart + 1)) + "." +
        name + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return errno;

    int error = 0;
    // mkostemp creates the file readable by its owner only; give it what the old file had, or
    // what a freshly created file would get.
    mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (fchmod(fd, mode) != 0) error = errno;
    if (error == 0 && exists) {
        struct stat own;
        if (fstat(fd, &own) == 0 && (own.st_uid != st.st_uid || own.st_gid != st.st_gid)) {
            // Best effort: only a privileged user can give the file away.
            [[maybe_unused]] int ignored = fchown(fd, st.st_uid, st.st_gid);
        }
    }
    if (error == 0) error = WriteAll(fd, data.data(), data.size());
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    SyncFolder(folder);
    return 0;
}

int ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes) {
    out.clear();
    // Non-blocking, so that a FIFO named as the file is refused at once instead of waiting in
    // open for a writer, and a file that blocks its readers (/proc/kmsg) fails instead of
    // hanging; regular files on disk read as ever.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    int error = 0;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;  // a FIFO or device could block or never end
    } else if (uint64_t(st.st_size) > maxBytes) {
        error = EFBIG;
    }
    if (error == 0) {
        out.resize(size_t(st.st_size));
        size_t filled = 0;
        // The file may change size while it is read: read until end of file, within the cap.
        for (;;) {
            if (filled == out.size()) {
                if (out.size() > maxBytes) {
                    error = EFBIG;
                    break;
                }
                out.resize(out.size() + 4096);
            }
            ssize_t got = read(fd, out.data() + filled, out.size() - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            if (got == 0) break;
            filled += size_t(got);
        }
        out.resize(filled);
        if (error == 0 && filled > maxBytes) error = EFBIG;
    }
    close(fd);
    if (error != 0) out.clear();
    return error;
}

}  // namespace velquist
