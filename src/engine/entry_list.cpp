#include "engine/entry_list.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/display_width.h"

namespace velquist {
namespace {

// Entries are made with their path and digest room by AppendEntry, never empty.
void* CreateEntry() {
    return nullptr;
}
void DestroyEntry(void* entry) {
    FileEntry::Destroy(static_cast<FileEntry*>(entry));
}
void RenumberEntry(void* entry, int32_t position) {
    static_cast<FileEntry*>(entry)->index = position;
}

constexpr ReservedPointerArray::ElementOperations kEntryOperations = {CreateEntry, DestroyEntry,
                                                                      RenumberEntry};

template <typename T>
void RaiseTo(std::atomic<T>& field, T value) {
    T seen = field.load(std::memory_order_relaxed);
    while (value > seen && !field.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

}  // namespace

EntryList::EntryList(int32_t capacity)
    : capacity(std::clamp(capacity, 0, kMaxEntries)), entries(kEntryOperations) {}

EntryList::~EntryList() = default;

void EntryList::ResetCounters() {
    count = 0;
    totalSize = 0;
    largestSize = 0;
    longestName = 0;
}

bool EntryList::Prepare() {
    std::lock_guard guard(lock);
    ResetCounters();
    mask = 0;
    return entries.Reserve(capacity);
}

void EntryList::SetMask(AlgorithmMask newMask, int32_t blake2bBytes) {
    std::lock_guard guard(lock);
    layout.Build(newMask, blake2bBytes);
    mask = newMask;
}

void EntryList::ApplyLayoutToEntries() {
    std::lock_guard guard(lock);
    for (int32_t i = 0; i < entries.Count(); ++i) {
        FileEntry* entry = entries.As<FileEntry>(i);
        entry->status = EntryIdle;
        entry->compareStatus = VerdictNone;
        entry->AllocateDigests(&layout);
    }
}

FileEntry* EntryList::AppendEntry(std::string_view folder, std::string_view name,
                                  const LocalTime& time, uint64_t size, int32_t nameOffset,
                                  bool countTotals) {
    if (entries.Count() >= capacity) {
        errno = ENOSPC;
        return nullptr;
    }
    FileEntry* entry = FileEntry::Create(folder, name, nameOffset, &layout);
    if (!entries.Push(entry)) {
        const int error = errno;
        FileEntry::Destroy(entry);
        errno = error;
        return nullptr;
    }
    entry->size = size;
    entry->time = time;
    entry->time.dayOfWeek = 0;
    entry->time.milliseconds = 0;

    count = entries.Count();
    if (countTotals) {
        totalSize += size;
        RaiseLargestSize(size);
        RaiseTo(longestName, DisplayWidth(entry->RelativeName()));
    }
    return entry;
}

void EntryList::RaiseLargestSize(uint64_t size) {
    RaiseTo(largestSize, size);
}

void EntryList::Release() {
    std::lock_guard guard(lock);
    entries.Release();
    ResetCounters();
}

void EntryList::Compact() {
    std::lock_guard guard(lock);
    entries.Trim();
}

void EntryList::Clear() {
    std::lock_guard guard(lock);
    entries.Clear();
    ResetCounters();
}

void EntryList::AddToTotal(int64_t delta) {
    totalSize.fetch_add(static_cast<uint64_t>(delta), std::memory_order_relaxed);
}

}  // namespace velquist
