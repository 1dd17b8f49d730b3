#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "algo/algorithm_set.h"
#include "platform/file_info.h"

namespace velquist {

// Where an entry stands with the hashing thread.
enum EntryStatus : int32_t {
    EntryIdle = 0,     // known, not waiting to be hashed
    EntryQueued = 1,   // waiting for the hashing thread
    EntryHashing = 2,  // taken by the hashing thread
    EntryFailed = 3,   // could not be opened or read: lastError and errorText say why
    EntryDone = 4,     // digests holds every digest of the list's algorithms
};

// The result of verifying an entry against a hash list, kept apart from its status. The
// numbers continue after the statuses so that one display status can hold either.
enum Verdict : int32_t {
    VerdictNone = 0,
    VerdictNotListed = 5,  // no digest could be had, or the name is not in the hash list
    VerdictMissing = 6,    // on a hash list's entry: the listed file does not exist
    VerdictDiffers = 7,    // the size or a digest differs
    VerdictUncertain = 8,  // a listed digest was not computed, or the time stamp differs
    VerdictMatch = 9,
};

// Progress values are fractions of this: it means complete, and also nothing to do.
inline constexpr uint32_t kProgressComplete = 65536;

// part * 65536 / whole without overflow for any 64-bit values; whole must not be 0.
uint64_t ScaledFraction(uint64_t part, uint64_t whole);

// One file the program knows about. Entries are made and destroyed only by their list, which
// never moves them: a pointer to an entry stays valid until the entry is removed.
//
// Threads: the list's operations change entries under the list lock. The hashing thread also
// writes the entry it is hashing outside the lock; the fields it writes that way and that others
// read without the lock (size, bytesDone, status, lastError) are atomic, so a reader sees an old
// or a new value, never a torn one. time and errorText are plain: whoever writes them while
// other threads may read them (the hashing thread refreshing the stamp, recording a failure)
// does so under the list lock, and a reader on another thread takes the lock too.
struct FileEntry {
    FileEntry() = default;
    ~FileEntry();
    FileEntry(const FileEntry&) = delete;
    FileEntry& operator=(const FileEntry&) = delete;

    // The owning list's layout: where each algorithm's digest lies in digests.
    const DigestLayout* digestLayout = nullptr;
    // digestLayout->total bytes (null when that is 0), owned. Meaningful only when status is
    // EntryDone or a hash list reader filled it in.
    uint8_t* digests = nullptr;
    // Last-write time in local time; day of week and milliseconds are always 0.
    LocalTime time;
    std::atomic<uint64_t> size{0};
    // The folder text followed by the file name.
    std::string path;
    // Length of the base folder at the start of path: from here on path is the relative name,
    // the name written to hash lists and the key of the list's path index.
    int32_t nameOffset = 0;
    // Indexed lists only (empty in a batch list): the file name, the folder with its trailing
    // '/', and the folder from nameOffset on (empty for a file given directly).
    std::string name;
    std::string folder;
    std::string relativeFolder;
    // Bytes of this file hashed so far in the current attempt.
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<EntryStatus> status{EntryIdle};
    std::atomic<Verdict> compareStatus{VerdictNone};
    // Position in an indexed list, kept equal to the array position; 0 in a batch list.
    int32_t index = 0;
    // errno of the failed open or read, 0 otherwise.
    std::atomic<uint32_t> lastError{0};
    std::string errorText;

    const char* RelativeName() const { return path.c_str() + nameOffset; }
    int32_t RelativeNameLength() const { return static_cast<int32_t>(path.size()) - nameOffset; }
    // bytesDone against size in units of 1/65536; 65536 for an empty file. Not capped: a file
    // that grew while being hashed shows more than complete.
    uint64_t Progress() const;
    // The verdict when compare mode is on and there is one, otherwise the status.
    int32_t DisplayStatus(bool compareMode) const;
    // Frees the digest record and allocates a zero-filled one of the layout's size.
    void AllocateDigests(const DigestLayout* layout);
};

}  // namespace velquist
