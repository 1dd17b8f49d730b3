#pragma once

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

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

// rowAlgorithms bits beside the ids. A row whose digest may be any of its list's candidate
// algorithms (an untagged digest whose length fits several); a row whose algorithm is one we do
// not compute, so that its file can never be shown to match.
inline constexpr AlgorithmMask kRowCandidates = 1 << 30;
inline constexpr AlgorithmMask kRowNotComputed = 1 << 29;

// Progress values are fractions of this: it means complete, and also nothing to do.
inline constexpr uint32_t kProgressComplete = 65536;

// part * 65536 / whole without overflow for any 64-bit values; whole must not be 0.
uint64_t ScaledFraction(uint64_t part, uint64_t whole);

// An entry's path text: folder and file name in one NUL-terminated run of bytes that lives in
// the entry's own allocation. It reads like the string it replaces, so that code which takes a
// path keeps working, but it never owns or copies the text.
class EntryPath {
public:
    const char* c_str() const { return text; }
    const char* data() const { return text; }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }
    std::string_view View() const { return {text, length}; }
    operator std::string_view() const { return View(); }
    operator std::string() const { return std::string(text, length); }
    int compare(std::string_view other) const { return View().compare(other); }
    friend bool operator==(const EntryPath& a, std::string_view b) { return a.View() == b; }

private:
    friend struct FileEntry;
    const char* text = "";
    uint32_t length = 0;
};

// One file the program knows about. Entries are made and destroyed only by their list, which
// never moves them: a pointer to an entry stays valid until the entry is removed.
//
// A list holds up to millions of entries, so an entry is one allocation: the fields, then room
// for the list's digest record, then the path text. Name, folder and relative folder are views
// into the path; a failure text points to static text.
//
// Threads: the list's operations change entries under the list lock. The hashing thread also
// writes the entry it is hashing outside the lock; the fields it writes that way and that others
// read without the lock (size, bytesDone, status, lastError) are atomic, so a reader sees an old
// or a new value, never a torn one. time and errorText are plain: whoever writes them while
// other threads may read them (the hashing thread refreshing the stamp, recording a failure)
// does so under the list lock, and a reader on another thread takes the lock too.
struct FileEntry {
    // An entry for folder + name with a zero-filled digest record of the layout (none for null).
    // The relative name starts nameOffset bytes into the path (clamped to the path). Allocation
    // failure throws std::bad_alloc.
    static FileEntry* Create(std::string_view folder, std::string_view name, int32_t nameOffset,
                             const DigestLayout* layout);
    // Frees an entry made by Create and what it owns; null is ignored.
    static void Destroy(FileEntry* entry);

    // An entry without path or digest record of its own (tests, scratch values).
    FileEntry() = default;
    ~FileEntry();
    FileEntry(const FileEntry&) = delete;
    FileEntry& operator=(const FileEntry&) = delete;

    // The owning list's layout: where each algorithm's digest lies in digests.
    const DigestLayout* digestLayout = nullptr;
    // digestLayout->total bytes (null when that is 0), in the entry's own room when it fits
    // there, else allocated. Meaningful only when status is EntryDone or a hash list reader
    // filled it in.
    uint8_t* digests = nullptr;
    // Last-write time in local time; day of week and milliseconds are always 0.
    LocalTime time;
    std::atomic<uint64_t> size{0};
    // Bytes of this file hashed so far in the current attempt.
    std::atomic<uint64_t> bytesDone{0};
    // The folder text followed by the file name.
    EntryPath path;
    // Why the file could not be opened or read: static text, or null.
    const char* errorText = nullptr;
    std::atomic<EntryStatus> status{EntryIdle};
    std::atomic<Verdict> compareStatus{VerdictNone};
    // Position in an indexed list, kept equal to the array position; 0 in a batch list.
    int32_t index = 0;
    // errno of the failed open or read, 0 otherwise.
    std::atomic<uint32_t> lastError{0};
    // Length of the base folder at the start of path: from here on path is the relative name,
    // the name written to hash lists and the key of the list's path index.
    int32_t nameOffset = 0;
    // Where the file name starts in path (the folder before it ends with '/').
    int32_t nameStart = 0;
    // On a row of another tool's checksum list: the algorithms whose digests the row gives,
    // 0 when it gives every one of its list's (our own layouts). See kRowCandidates.
    AlgorithmMask rowAlgorithms = 0;

    const char* RelativeName() const { return path.c_str() + nameOffset; }
    int32_t RelativeNameLength() const { return static_cast<int32_t>(path.size()) - nameOffset; }
    // The file name, the folder with its trailing '/', and the folder from nameOffset on (empty
    // for a file given directly).
    std::string_view Name() const { return path.View().substr(static_cast<size_t>(nameStart)); }
    std::string_view Folder() const {
        return path.View().substr(0, static_cast<size_t>(nameStart));
    }
    std::string_view RelativeFolder() const {
        if (nameOffset >= nameStart) return {};
        return path.View().substr(static_cast<size_t>(nameOffset),
                                  static_cast<size_t>(nameStart - nameOffset));
    }
    // bytesDone against size in units of 1/65536; 65536 for an empty file. Not capped: a file
    // that grew while being hashed shows more than complete.
    uint64_t Progress() const;
    // The verdict when compare mode is on and there is one, otherwise the status.
    int32_t DisplayStatus(bool compareMode) const;
    // Gives the entry a zero-filled digest record of the layout's size (none for null), in its
    // own room when that is large enough.
    void AllocateDigests(const DigestLayout* layout);

private:
    // The digest room made by Create; 0 for an entry made otherwise.
    uint32_t digestRoom = 0;

    uint8_t* Room() { return reinterpret_cast<uint8_t*>(this + 1); }
    void FreeDigests();
};

}  // namespace velquist
