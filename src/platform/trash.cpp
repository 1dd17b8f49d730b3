#include "platform/trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace velquist {

namespace {

std::string HomeTrash() {
    // A relative XDG_DATA_HOME is invalid and must be ignored: it would make the trash depend on
    // the current folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/') return {};
        home = user->pw_dir;
    }
    return std::string(home) + "/.local/share/Trash";
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The device of path, or of its nearest ancestor that exists.
bool DeviceOfNearest(std::string path, dev_t* device) {
    struct stat info {};
    while (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || path == "/") return false;
        path = ParentOf(path);
    }
    *device = info.st_dev;
    return true;
}

// A folder of ours that is no link: one another user planted could hand them our files.
int CheckOwnFolder(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (info.st_uid != getuid()) return EPERM;
    return 0;
}

int MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    return errno;
}

// Makes the folders up to path that are missing, each readable by its owner alone.
int MakeFolderPath(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (int error = MakeFolder(path.substr(0, slash)); error != 0) return error;
    }
    return MakeFolder(path);
}

int PrepareTrash(const std::string& trash) {
    if (int error = MakeFolderPath(trash); error != 0) return error;
    for (const char* part : {"", "/files", "/info"}) {
        const std::string folder = trash + part;
        if (int error = MakeFolder(folder); error != 0) return error;
        if (int error = CheckOwnFolder(folder); error != 0) return error;
    }
    return 0;
}

// The mount point the folder lies on: its highest ancestor on the same device.
std::string TopFolder(std::string folder, dev_t device) {
    while (folder != "/") {
        const std::string parent = ParentOf(folder);
        struct stat info {};
        if (stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
        folder = parent;
    }
    return folder;
}

int PrepareVolumeTrash(const std::string& top, std::string* trash) {
    const std::string uid = std::to_string(getuid());
    const std::string base = top == "/" ? std::string() : top;
    // The administrator's shared trash counts only when it is a real folder with the sticky
    // bit, so that users cannot take each other's folders in it.
    struct stat shared {};
    const std::string sharedPath = base + "/.Trash";
    if (lstat(sharedPath.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        *trash = sharedPath + "/" + uid;
        if (MakeFolder(*trash) == 0 && PrepareTrash(*trash) == 0) return 0;
    }
    *trash = base + "/.Trash-" + uid;
    if (int error = MakeFolder(*trash); error != 0) return error;
    return PrepareTrash(*trash);
}

std::string Escaped(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' ||
                           byte == '_' || byte == '.' || byte == '~';
        if (plain) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    return text;
}

std::string InfoText(const std::string& shownPath) {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + Escaped(shownPath) + "\nDeletionDate=" + date + "\n";
}

// Claims a name in the trash by making its info file, which no one else can then take.
int ClaimName(const std::string& trash, const std::string& name, const std::string& info,
              std::string* claimed) {
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string candidate =
            attempt == 1 ? name : name + "." + std::to_string(attempt);
        struct stat existing {};
        if (lstat((trash + "/files/" + candidate).c_str(), &existing) == 0) continue;
        const std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        const int fd =
            open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        size_t done = 0;
        while (done < info.size()) {
            const ssize_t written = write(fd, info.data() + done, info.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                const int error = written < 0 ? errno : EIO;
                close(fd);
                unlink(infoPath.c_str());
                return error;
            }
            done += static_cast<size_t>(written);
        }
        if (close(fd) != 0) {
            const int error = errno;
            unlink(infoPath.c_str());
            return error;
        }
        *claimed = candidate;
        return 0;
    }
    return EEXIST;
}

}  // namespace

int MoveToTrash(const std::string& given, std::string* where) {
    std::string path = given;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == "..") return EINVAL;
    struct stat item {};
    if (lstat(path.c_str(), &item) != 0) return errno;
    // The folder with its links resolved, the item itself not followed: the info file names
    // what was really moved.
    char* resolved = realpath(ParentOf(path).c_str(), nullptr);
    if (resolved == nullptr) return errno;
    std::string folder = resolved;
    free(resolved);
    const std::string absolute = (folder == "/" ? std::string() : folder) + "/" + name;

    std::string trash = HomeTrash();
    dev_t homeDevice = 0;
    const bool home = !trash.empty() && DeviceOfNearest(trash, &homeDevice) &&
                      homeDevice == item.st_dev;
    std::string shownPath = absolute;
    int error = 0;
    if (home) {
        error = PrepareTrash(trash);
    } else {
        const std::string top = TopFolder(folder, item.st_dev);
        error = PrepareVolumeTrash(top, &trash);
        if (error == 0 && top != "/") shownPath = absolute.substr(top.size() + 1);
        if (error == 0 && top == "/") shownPath = absolute.substr(1);
    }
    if (where != nullptr) *where = trash;
    if (error != 0) return error;

    std::string claimed;
    if (int claim = ClaimName(trash, name, InfoText(shownPath), &claimed); claim != 0) return claim;
    const std::string target = trash + "/files/" + claimed;
    const std::string infoPath = trash + "/info/" + claimed + ".trashinfo";
    // Never a copy: a trash on another file system is no trash for this item.
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        const int failed = errno;
        unlink(infoPath.c_str());
        return failed;
    }
    return 0;
}

}  // namespace velquist
