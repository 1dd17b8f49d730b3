#include "engine/file_entry.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace velquist {

uint64_t ScaledFraction(uint64_t part, uint64_t whole) {
    // part * 65536 needs 16 bits of headroom. Dropping the same low bits of both keeps the
    // ratio to well within one unit for any part that is not far above whole.
    while (part >= (uint64_t{1} << 47)) {
        part >>= 1;
        whole >>= 1;
    }
    if (whole == 0) return UINT64_MAX;
    return part * kProgressComplete / whole;
}

FileEntry* FileEntry::Create(std::string_view folder, std::string_view name, int32_t nameOffset,
                             const DigestLayout* layout) {
    const size_t room = layout != nullptr ? static_cast<size_t>(layout->total) : 0;
    const size_t length = folder.size() + name.size();
    // Path lengths are int32_t throughout the lists and the writers.
    if (length >= static_cast<size_t>(INT32_MAX) - room) throw std::bad_alloc();
    void* memory = ::operator new(sizeof(FileEntry) + room + length + 1);
    auto* entry = new (memory) FileEntry;
    entry->digestRoom = static_cast<uint32_t>(room);
    char* text = reinterpret_cast<char*>(entry->Room() + room);
    std::memcpy(text, folder.data(), folder.size());
    std::memcpy(text + folder.size(), name.data(), name.size());
    text[length] = '\0';
    entry->path.text = text;
    entry->path.length = static_cast<uint32_t>(length);
    entry->nameStart = static_cast<int32_t>(folder.size());
    // A base folder longer than the path would put the relative name outside the text.
    entry->nameOffset = std::clamp(nameOffset, 0, static_cast<int32_t>(length));
    entry->AllocateDigests(layout);
    return entry;
}

void FileEntry::Destroy(FileEntry* entry) {
    if (entry == nullptr) return;
    entry->~FileEntry();
    ::operator delete(static_cast<void*>(entry));
}

FileEntry::~FileEntry() {
    FreeDigests();
}

void FileEntry::FreeDigests() {
    if (digests != nullptr && digests != Room()) delete[] digests;
    digests = nullptr;
}

uint64_t FileEntry::Progress() const {
    const uint64_t total = size.load(std::memory_order_relaxed);
    if (total == 0) return kProgressComplete;
    return ScaledFraction(bytesDone.load(std::memory_order_relaxed), total);
}

int32_t FileEntry::DisplayStatus(bool compareMode) const {
    const Verdict verdict = compareStatus.load(std::memory_order_relaxed);
    if (compareMode && verdict != VerdictNone) return verdict;
    return status.load(std::memory_order_relaxed);
}

void FileEntry::AllocateDigests(const DigestLayout* layout) {
    FreeDigests();
    digestLayout = layout;
    if (layout == nullptr || layout->total <= 0) return;
    const auto total = static_cast<size_t>(layout->total);
    if (total <= digestRoom) {
        digests = Room();
        std::memset(digests, 0, total);
    } else {
        digests = new uint8_t[total]();
    }
}

}  // namespace velquist
