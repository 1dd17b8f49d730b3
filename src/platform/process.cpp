#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace velquist {

namespace {

constexpr int kNiceMin = -20;
constexpr int kNiceMax = 19;
constexpr int kCapSysNice = 23;

// Nice value of the main thread after the last class change. The main thread runs the user
// interface at the class's own value; other threads keep their distance from it.
std::atomic<int> processBase{0};
std::atomic<bool> processBaseKnown{false};

bool ReadNice(id_t thread, int& nice) {
    errno = 0;
    int value = getpriority(PRIO_PROCESS, thread);
    if (value == -1 && errno != 0) return false;
    nice = value;
    return true;
}

// The status file is small and a read of it never blocks; an unreadable one gives an empty
// text, which counts as holding no capabilities.
std::string ReadOwnStatus() {
    std::string text;
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    close(fd);
    return text;
}

int ReadStartNice() {
    int nice;
    return ReadNice(id_t(getpid()), nice) ? nice : 0;
}

// Taken while the program loads, before anything can change a class, so that the value is the
// one the user started us with even when nobody asks until later.
[[maybe_unused]] const int startNiceAtLoad = ProcessStartNice();

}  // namespace

int GetExecutablePath(std::string& path) {
    path.clear();
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (size_t(length) < buffer.size()) {
            buffer.resize(size_t(length));
            break;
        }
        buffer.resize(buffer.size() * 2);  // possibly truncated: try again with more room
    }
    // An executable replaced while it runs (a package upgrade) is shown with this suffix; the
    // path without it names where the program lives, and that is what callers want.
    constexpr std::string_view kDeleted = " (deleted)";
    struct stat st;
    if (buffer.size() > kDeleted.size() && buffer.ends_with(kDeleted) &&
        lstat(buffer.c_str(), &st) != 0) {
        buffer.resize(buffer.size() - kDeleted.size());
    }
    path = std::move(buffer);
    return 0;
}

int NiceValueOf(PriorityClass priorityClass) {
    switch (priorityClass) {
        case IdlePriorityClass:
            return 19;
        case BelowNormalPriorityClass:
            return 10;
        case NormalPriorityClass:
            return 0;
        case AboveNormalPriorityClass:
            return -5;
        case HighPriorityClass:
            return -10;
        case RealtimePriorityClass:
            return -20;
    }
    return 0;
}

bool HasIntermediatePriorityClasses() {
    return true;
}

int LowestPermittedNiceFor(bool capSysNice, uint64_t niceLimit) {
    if (capSysNice || niceLimit >= uint64_t(kNiceMax + 1 - kNiceMin)) return kNiceMin;
    return kNiceMax + 1 - int(niceLimit);
}

bool HasEffectiveCapability(std::string_view statusText, int capability) {
    constexpr std::string_view kKey = "CapEff:";
    size_t at = 0;
    for (;; at += kKey.size()) {
        at = statusText.find(kKey, at);
        if (at == std::string_view::npos) return false;
        if (at == 0 || statusText[at - 1] == '\n') break;
    }
    size_t first = statusText.find_first_not_of(" \t", at + kKey.size());
    if (first == std::string_view::npos) return false;
    uint64_t bits = 0;
    const char* end = statusText.data() + statusText.size();
    auto [stop, error] = std::from_chars(statusText.data() + first, end, bits, 16);
    if (error != std::errc() || (stop != end && *stop != '\n')) return false;
    return capability >= 0 && capability < 64 && ((bits >> capability) & 1) != 0;
}

int LowestPermittedNice() {
    // The kernel checks the soft limit; an unreadable one is taken as the usual 0.
    rlimit limit{};
    const uint64_t niceLimit = getrlimit(RLIMIT_NICE, &limit) == 0 ? uint64_t(limit.rlim_cur) : 0;
    return LowestPermittedNiceFor(HasEffectiveCapability(ReadOwnStatus(), kCapSysNice), niceLimit);
}

int ProcessStartNice() {
    static const int startNice = ReadStartNice();
    return startNice;
}

bool PriorityReversible(int niceOfClass, int lowestPermitted, int startNice) {
    if (niceOfClass == startNice) return true;
    // A start value below the permitted range cannot be regained once left.
    return niceOfClass >= lowestPermitted && startNice >= lowestPermitted;
}

bool PriorityClassAvailable(PriorityClass priorityClass) {
    return PriorityReversible(NiceValueOf(priorityClass), LowestPermittedNice(),
                              ProcessStartNice());
}

int SetProcessPriorityClass(PriorityClass priorityClass) {
    if (!PriorityClassAvailable(priorityClass)) return EPERM;
    const int target = NiceValueOf(priorityClass);
    const id_t mainThread = id_t(getpid());
    int base = processBase.load();
    if (!processBaseKnown.load()) {
        if (!ReadNice(mainThread, base)) base = 0;
    }

    // On Linux the nice value belongs to each thread, so a process-wide class means visiting
    // every thread. Threads started later inherit from the thread that starts them.
    int firstError = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        firstError = errno;
        if (setpriority(PRIO_PROCESS, 0, target) != 0) firstError = errno;
    } else {
        while (dirent* item = readdir(tasks)) {
            char* end = nullptr;
            long tid = std::strtol(item->d_name, &end, 10);
            if (end == item->d_name || *end != '\0' || tid <= 0) continue;
            int current;
            if (!ReadNice(id_t(tid), current)) continue;  // the thread has ended meanwhile
            int wanted = std::clamp(current - base + target, kNiceMin, kNiceMax);
            if (wanted != current && setpriority(PRIO_PROCESS, id_t(tid), wanted) != 0 &&
                errno != ESRCH && firstError == 0) {
                firstError = errno;
            }
        }
        closedir(tasks);
    }

    int actual;
    if (ReadNice(mainThread, actual)) {
        processBase.store(actual);
        processBaseKnown.store(true);
    }
    return firstError;
}

}  // namespace velquist
