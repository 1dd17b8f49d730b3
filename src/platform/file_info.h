#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>

namespace velquist {

// A file's time stamp as calendar fields in the local time zone. Day of week and milliseconds
// are always 0: the lists show and compare whole seconds only, and a stamp read during listing
// must equal the one read again when the file is opened.
struct LocalTime {
    uint16_t year = 0;
    uint16_t month = 0;  // 1 to 12
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;  // 1 to 31
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;  // 0 to 60 (a leap second where the time zone data has one)
    uint16_t milliseconds = 0;

    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// Converts seconds since the epoch to local calendar fields (the process's TZ). Fails with
// EOVERFLOW when the year does not fit the fields (before year 0 or after 65535).
int ToLocalTime(time_t seconds, LocalTime* time);

enum class FileKind : uint8_t {
    File,        // a regular file, or a symbolic link that resolves to one
    Folder,      // a folder
    FolderLink,  // a symbolic link to a folder met while listing: never descended
    Special,     // FIFO, socket or device: reading it could block or never end
    Other,       // a link that resolves to nothing, or an item that could not be examined
};

// Size, last-write time and kind of a stat result. Only regular files have a size; everything
// else reports 0. A time that cannot be converted is reported as all zero fields rather than
// failing, so such a file can still be hashed. Any out-parameter may be null.
void DescribeStat(const struct stat& status, uint64_t* size, LocalTime* time, FileKind* kind);

// stat() of a path, following symbolic links: a link named directly is taken as its target,
// as the shell does for arguments. Never reports FolderLink. Any out-parameter may be null.
int GetFileInfo(const char* path, uint64_t* size, LocalTime* time, FileKind* kind);

// True when the path names a folder or a symbolic link to one.
bool PathIsFolder(const char* path);

}  // namespace velquist
