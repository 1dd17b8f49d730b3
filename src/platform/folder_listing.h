#pragma once

#include <dirent.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_info.h"

namespace velquist {

struct FolderItem {
    std::string name;  // the last path component only
    FileKind kind = FileKind::Other;
    uint64_t size = 0;
    LocalTime time;
    // The identity of what the item stands for (a link's target); 0 when it could not be had.
    uint64_t device = 0;
    uint64_t inode = 0;
    // 0, or why the item could not be examined (it is then Other): typically EACCES in a
    // folder whose names can be read but not searched.
    int error = 0;
    // False for a regular file known by the listing alone (see DescribeFilesByType): size,
    // time and device are then unknown (0), the inode is the listing's.
    bool examined = true;
};

// Walks the items of one folder in the order the file system returns them, one at a time, so
// that a recursive walk can descend into a subfolder the moment it meets it. "." and ".." are
// never reported.
//
// Items are described without following links, except that a symbolic link is reported by what
// it points at: a link to a file as a File with the target's size and time, a link to a folder
// as a FolderLink (descending it could loop), a link that resolves to nothing as Other. An item
// that vanishes between being listed and being examined is left out.
class FolderListing {
  public:
    FolderListing() = default;
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Lists every item of a folder, at any depth (paths beyond PATH_MAX included). Fails with
    // ENOENT, ENOTDIR, EACCES and the like when the folder cannot be read.
    int Open(const char* folder);

    // From the next Open on, regular files are known by what the listing says they are, without
    // a stat each: a walk whose files are opened next learns their sizes and times there anyway.
    // The first item of each folder is still examined, so that a folder whose names can be read
    // but not searched is told as before. Links and everything else are examined as usual.
    // A file whose listed inode number is one of watchedInodes is examined too, so that the
    // caller can tell those files by their full identity; where the file system is not known to
    // list the inode numbers its files report, every item is examined then.
    void DescribeFilesByType(bool on, std::vector<uint64_t> watchedInodes = {}) {
        filesByType = on;
        watched = std::move(watchedInodes);
    }

    // Lists the items whose name matches the last component of pattern, a shell wildcard
    // (*, ?, [...]; a leading dot must be matched explicitly) in a literal folder path. A path
    // that exists as written is that one item even if it contains wildcard characters, and is
    // examined like an argument: following links. Fails with ENOENT when nothing matches.
    int OpenPattern(const char* pattern);

    // Fills the next item and returns true, or returns false at the end or on a read error
    // (which Error() then tells).
    bool Next(FolderItem* item);
    int Error() const { return error; }

    void Close();

  private:
    bool Describe(const char* name, FolderItem* item);

    DIR* folder = nullptr;
    std::string pattern;  // empty: every item matches
    bool filesByType = false;
    std::vector<uint64_t> watched;
    // Regular files of the open folder may go unexamined.
    bool byType = false;
    bool searchable = false;  // an item of the open folder could be examined
    bool haveSingle = false;
    FolderItem single;
    int error = 0;
};

// Whole listings at once, for callers that do not walk trees. items is replaced; after a
// failure it holds what was listed before the failure.
int ListFolder(const char* folder, std::vector<FolderItem>* items);
int ListPattern(const char* pattern, std::vector<FolderItem>* items);

}  // namespace velquist
