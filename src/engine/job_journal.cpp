#include "engine/job_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "algo/crc.h"
#include "engine/file_entry.h"
#include "platform/path_helpers.h"

namespace velquist {

namespace {

// Changes whenever the record layout does: a journal of another version is started afresh.
constexpr char kMagic[] = "velquist journal 1\n";
constexpr size_t kMagicBytes = sizeof(kMagic) - 1;
// A record longer than this is damage, not a path.
constexpr uint32_t kMaxRecord = 1u << 20;
constexpr auto kWriteInterval = std::chrono::milliseconds(250);
constexpr int kWritesPerFlush = 8;

uint32_t Checksum(const char* data, size_t length) {
    return ~Crc32UpdateBytes(reinterpret_cast<const uint8_t*>(data), ~0u, length);
}

template <typename T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

template <typename T>
bool Get(const std::string& in, size_t& at, size_t end, T* value) {
    if (end - at < sizeof(T)) return false;
    std::memcpy(value, in.data() + at, sizeof(T));
    at += sizeof(T);
    return true;
}

// One framed record: length, payload, CRC-32 of the payload.
void Frame(std::string& out, const std::string& payload) {
    Put(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    Put(out, Checksum(payload.data(), payload.size()));
}

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

JobJournal::~JobJournal() {
    Close(false);
}

std::string JobJournal::PathFor(const std::string& firstList) {
    return GetFolder(firstList) + "." + GetFileName(firstList) + ".journal";
}

bool JobJournal::Open(const std::string& journalPath, const std::string& key, int32_t bytes,
                      bool restart, std::string* note) {
    Close(false);
    path = journalPath;
    digestBytes = bytes;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A folder the lists will make has no journal yet; a link planted there is no journal.
        if (errno == ELOOP) *note = "'" + path + "' is a symbolic link: the job keeps no journal";
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0) {
        close(fd);
        *note = "'" + path + "' is not a private file of this user: the job keeps no journal";
        return false;
    }
    descriptor = fd;
    if (!restart) {
        data.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = pread(fd, data.data() + got, data.size() - got,
                                    static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        data.resize(got);
        const bool anything = !data.empty();
        Load(key);
        if (anything && data.empty()) {
            *note = "'" + path + "' is the journal of another job or version: not used";
        }
    }
    if (found.empty() && data.empty()) {
        // A fresh journal: the header, then the records.
        std::string header(kMagic, kMagicBytes);
        Frame(header, key);
        if (ftruncate(fd, 0) != 0 || pwrite(fd, header.data(), header.size(), 0) !=
                                         static_cast<ssize_t>(header.size())) {
            Close(true);
            return false;
        }
        lseek(fd, static_cast<off_t>(header.size()), SEEK_SET);
    }
    writer = std::thread([this] { WriterLoop(); });
    return true;
}

void JobJournal::Load(const std::string& key) {
    // Sound records are kept up to the first damage; the file is cut there, and this run's
    // records follow them.
    size_t at = 0;
    const auto fresh = [&] {
        found.clear();
        data.clear();
    };
    if (data.size() < kMagicBytes || data.compare(0, kMagicBytes, kMagic) != 0) return fresh();
    at = kMagicBytes;
    const auto next = [&](size_t* start, size_t* end) {
        uint32_t length = 0;
        size_t p = at;
        if (!Get(data, p, data.size(), &length) || length > kMaxRecord ||
            data.size() - p < static_cast<size_t>(length) + 4) {
            return false;
        }
        uint32_t sum = 0;
        size_t q = p + length;
        Get(data, q, data.size(), &sum);
        if (sum != Checksum(data.data() + p, length)) return false;
        *start = p;
        *end = p + length;
        at = q;
        return true;
    };
    size_t start = 0, end = 0;
    if (!next(&start, &end) || data.compare(start, end - start, key) != 0) return fresh();
    size_t sound = at;
    while (next(&start, &end)) {
        Found record{};
        size_t p = start;
        uint32_t pathLength = 0;
        if (!Get(data, p, end, &record.device) || !Get(data, p, end, &record.inode) ||
            !Get(data, p, end, &record.size) || !Get(data, p, end, &record.modified) ||
            !Get(data, p, end, &record.modifiedNs) || !Get(data, p, end, &record.changed) ||
            !Get(data, p, end, &record.changedNs) || !Get(data, p, end, &pathLength) ||
            end - p != static_cast<size_t>(pathLength) + static_cast<size_t>(digestBytes)) {
            break;
        }
        record.digestsAt = p + pathLength;
        found[std::string_view(data).substr(p, pathLength)] = record;
        sound = at;
    }
    if (ftruncate(descriptor, static_cast<off_t>(sound)) != 0) return fresh();
    lseek(descriptor, static_cast<off_t>(sound), SEEK_SET);
}

bool JobJournal::Take(FileEntry* entry, uint64_t* size, LocalTime* time) {
    if (found.empty()) return false;
    const auto it = found.find(entry->path.View());
    if (it == found.end()) return false;
    const Found& record = it->second;
    struct stat info {};
    if (stat(entry->path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_dev) != record.device ||
        static_cast<uint64_t>(info.st_ino) != record.inode ||
        static_cast<uint64_t>(info.st_size) != record.size ||
        info.st_mtim.tv_sec != record.modified || info.st_mtim.tv_nsec != record.modifiedNs ||
        info.st_ctim.tv_sec != record.changed || info.st_ctim.tv_nsec != record.changedNs ||
        entry->digestLayout == nullptr || entry->digestLayout->total != digestBytes) {
        return false;
    }
    DescribeStat(info, size, time, nullptr);
    std::memcpy(entry->digests, data.data() + record.digestsAt, static_cast<size_t>(digestBytes));
    ++taken;
    return true;
}

void JobJournal::Record(const FileEntry& entry, const struct stat& opened) {
    if (descriptor < 0) return;
    std::string payload;
    payload.reserve(64 + entry.path.size() + static_cast<size_t>(digestBytes));
    Put(payload, static_cast<uint64_t>(opened.st_dev));
    Put(payload, static_cast<uint64_t>(opened.st_ino));
    Put(payload, static_cast<uint64_t>(opened.st_size));
    Put(payload, static_cast<int64_t>(opened.st_mtim.tv_sec));
    Put(payload, static_cast<int64_t>(opened.st_mtim.tv_nsec));
    Put(payload, static_cast<int64_t>(opened.st_ctim.tv_sec));
    Put(payload, static_cast<int64_t>(opened.st_ctim.tv_nsec));
    Put(payload, static_cast<uint32_t>(entry.path.size()));
    payload.append(entry.path.data(), entry.path.size());
    payload.append(reinterpret_cast<const char*>(entry.digests), static_cast<size_t>(digestBytes));
    std::lock_guard guard(lock);
    Frame(pending, payload);
    holdsRecords = true;
}

void JobJournal::WriterLoop() {
    int writes = 0;
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait_for(guard, kWriteInterval, [this] { return stopping; });
        std::string batch;
        batch.swap(pending);
        const bool last = stopping;
        guard.unlock();
        if (!batch.empty()) WriteAll(descriptor, batch.data(), batch.size());
        if (last || ++writes % kWritesPerFlush == 0) fdatasync(descriptor);
        guard.lock();
        if (last) return;
    }
}

void JobJournal::Close(bool remove) {
    if (writer.joinable()) {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        wake.notify_all();
        writer.join();
    }
    stopping = false;
    pending.clear();
    if (descriptor >= 0) {
        // One without a single finished file would only be clutter beside the lists.
        if (remove || (!holdsRecords && found.empty())) unlink(path.c_str());
        close(descriptor);
        descriptor = -1;
    }
    found.clear();
    data.clear();
    data.shrink_to_fit();
    taken = 0;
    holdsRecords = false;
}

}  // namespace velquist
