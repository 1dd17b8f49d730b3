#include "platform/folder_listing.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/deep_path.h"

namespace velquist {

namespace {

bool HasWildcard(const std::string& component) {
    return component.find_first_of("*?[") != std::string::npos;
}

std::string LastComponent(const std::string& path) {
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return "/";
    const size_t slash = path.rfind('/', end);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(begin, end + 1 - begin);
}

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// File systems whose folder listings carry the inode number a stat of the file reports. A
// layered file system may list one number and report another, and a file watched by its
// identity would then slip through unexamined.
bool ListsOwnInodes(int descriptor) {
    struct statfs system;
    if (fstatfs(descriptor, &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 as well
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

FolderListing::~FolderListing() {
    Close();
}

void FolderListing::Close() {
    if (folder != nullptr) {
        closedir(folder);
        folder = nullptr;
    }
    pattern.clear();
    haveSingle = false;
    byType = false;
    searchable = false;
    error = 0;
}

int FolderListing::Open(const char* path) {
    Close();
    // O_DIRECTORY turns a file into ENOTDIR and keeps a FIFO from blocking the open.
    const int descriptor = OpenDeepPath(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    folder = fdopendir(descriptor);
    if (folder == nullptr) {
        const int openError = errno;
        ::close(descriptor);
        return openError;
    }
    byType = filesByType && (watched.empty() || ListsOwnInodes(descriptor));
    return 0;
}

int FolderListing::OpenPattern(const char* path) {
    Close();
    const std::string text(path);
    if (text.empty()) return ENOENT;

    // Names may legitimately contain *, ? or [, so what exists as written wins over matching.
    const int literalError = GetFileInfo(path, &single.size, &single.time, &single.kind);
    if (literalError == 0) {
        single.name = LastComponent(text);
        struct stat status;
        single.device = stat(path, &status) == 0 ? status.st_dev : 0;
        single.inode = single.device != 0 ? status.st_ino : 0;
        haveSingle = true;
        return 0;
    }

    const size_t slash = text.rfind('/');
    const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
    if (!HasWildcard(last)) return literalError;
    const std::string parent = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : text.substr(0, slash);
    if (int openError = Open(parent.c_str()); openError != 0) return openError;
    pattern = last;

    // Look ahead for the first match so that "nothing matches" is a failure of the open, as a
    // direct path that does not exist is.
    if (!Next(&single)) {
        const int matchError = error != 0 ? error : ENOENT;
        Close();
        return matchError;
    }
    haveSingle = true;
    return 0;
}

bool FolderListing::Next(FolderItem* item) {
    if (haveSingle) {
        haveSingle = false;
        std::swap(*item, single);
        return true;
    }
    if (folder == nullptr) return false;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(folder);
        if (entry == nullptr) {
            error = errno;
            return false;
        }
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name)) continue;
        if (!pattern.empty() && fnmatch(pattern.c_str(), name, FNM_PERIOD) != 0) continue;
        if (byType && searchable && entry->d_type == DT_REG &&
            std::find(watched.begin(), watched.end(), entry->d_ino) == watched.end()) {
            item->error = 0;
            item->name.assign(name);
            item->kind = FileKind::File;
            item->size = 0;
            item->time = LocalTime{};
            item->device = 0;
            item->inode = entry->d_ino;
            item->examined = false;
            return true;
        }
        if (Describe(name, item)) return true;
    }
}

bool FolderListing::Describe(const char* name, FolderItem* item) {
    const int at = dirfd(folder);
    struct stat status;
    if (fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return false;  // deleted since it was listed
        // Listed but not examinable (a folder readable without search permission): it exists,
        // but nothing can be read from it.
        item->error = errno;
        item->examined = true;
        item->name.assign(name);
        item->kind = FileKind::Other;
        item->size = 0;
        item->time = LocalTime{};
        item->device = 0;
        item->inode = 0;
        return true;
    }
    searchable = true;
    item->error = 0;
    item->examined = true;
    item->name.assign(name);
    item->device = status.st_dev;
    item->inode = status.st_ino;
    if (!S_ISLNK(status.st_mode)) {
        DescribeStat(status, &item->size, &item->time, &item->kind);
        return true;
    }
    struct stat target;
    if (fstatat(at, name, &target, 0) != 0) {
        // Dangling or looping link: report the link itself, as nothing to hash.
        DescribeStat(status, nullptr, &item->time, nullptr);
        item->kind = FileKind::Other;
        item->size = 0;
        return true;
    }
    DescribeStat(target, &item->size, &item->time, &item->kind);
    item->device = target.st_dev;
    item->inode = target.st_ino;
    if (item->kind == FileKind::Folder) item->kind = FileKind::FolderLink;
    return true;
}

namespace {

int Collect(FolderListing& listing, int openError, std::vector<FolderItem>* items) {
    items->clear();
    if (openError != 0) return openError;
    FolderItem item;
    while (listing.Next(&item)) items->push_back(item);
    return listing.Error();
}

}  // namespace

int ListFolder(const char* folder, std::vector<FolderItem>* items) {
    FolderListing listing;
    return Collect(listing, listing.Open(folder), items);
}

int ListPattern(const char* pattern, std::vector<FolderItem>* items) {
    FolderListing listing;
    return Collect(listing, listing.OpenPattern(pattern), items);
}

}  // namespace velquist
