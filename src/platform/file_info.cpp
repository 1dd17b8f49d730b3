#include "platform/file_info.h"

#include <cerrno>
#include <limits>

namespace velquist {

int ToLocalTime(time_t seconds, LocalTime* time) {
    // The files of a tree are mostly written together, many in the same second, and the C
    // library converts under a lock of its own that the hashing threads and the walk would
    // take for every file: the last answer of each thread is kept. Nothing here changes TZ.
    thread_local time_t lastSeconds = 0;
    thread_local LocalTime lastTime{};
    thread_local bool haveLast = false;
    if (haveLast && seconds == lastSeconds) {
        *time = lastTime;
        return 0;
    }
    struct tm fields;
    if (localtime_r(&seconds, &fields) == nullptr) return EOVERFLOW;
    // tm_year counts from 1900 and may be far outside what 16-bit fields hold.
    const long long year = static_cast<long long>(fields.tm_year) + 1900;
    if (year < 0 || year > std::numeric_limits<uint16_t>::max()) return EOVERFLOW;
    time->year = static_cast<uint16_t>(year);
    time->month = static_cast<uint16_t>(fields.tm_mon + 1);
    time->dayOfWeek = 0;
    time->day = static_cast<uint16_t>(fields.tm_mday);
    time->hour = static_cast<uint16_t>(fields.tm_hour);
    time->minute = static_cast<uint16_t>(fields.tm_min);
    time->second = static_cast<uint16_t>(fields.tm_sec);
    time->milliseconds = 0;
    lastSeconds = seconds;
    lastTime = *time;
    haveLast = true;
    return 0;
}

void DescribeStat(const struct stat& status, uint64_t* size, LocalTime* time, FileKind* kind) {
    const bool regular = S_ISREG(status.st_mode);
    if (size != nullptr) *size = regular ? static_cast<uint64_t>(status.st_size) : 0;
    if (time != nullptr && ToLocalTime(status.st_mtim.tv_sec, time) != 0) *time = LocalTime{};
    if (kind != nullptr) {
        *kind = regular                   ? FileKind::File
                : S_ISDIR(status.st_mode) ? FileKind::Folder
                : S_ISLNK(status.st_mode) ? FileKind::Other
                                          : FileKind::Special;
    }
}

int GetFileInfo(const char* path, uint64_t* size, LocalTime* time, FileKind* kind) {
    struct stat status;
    if (stat(path, &status) != 0) return errno;
    DescribeStat(status, size, time, kind);
    return 0;
}

bool PathIsFolder(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace velquist
