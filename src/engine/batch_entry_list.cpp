#include "engine/batch_entry_list.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "engine/context_sort.h"
#include "engine/path_compare.h"

namespace velquist {
namespace {

int CompareOrder(const void* a, const void* b, void*) {
    const FileEntry* x = *static_cast<FileEntry* const*>(a);
    const FileEntry* y = *static_cast<FileEntry* const*>(b);
    if (const int order = ComparePaths(x->path, y->path); order != 0) return order;
    // Paths that differ only in letter case still get one fixed order, so that the same tree
    // always gives the same list.
    return x->path.compare(y->path);
}

void SwapOrder(void* a, void* b, void*) {
    std::swap(*static_cast<FileEntry**>(a), *static_cast<FileEntry**>(b));
}

}  // namespace

BatchEntryList::~BatchEntryList() = default;

bool BatchEntryList::Prepare() {
    std::lock_guard guard(lock);
    orderCursor = 0;
    insertCursor = 0;
    outputCount = -1;
    found.store(0, std::memory_order_relaxed);
    if (!EntryList::Prepare()) {
        order.Release();
        return false;
    }
    if (order.Reserve(static_cast<size_t>(capacity) * sizeof(FileEntry*)) == nullptr) {
        const int error = errno;
        entries.Release();
        errno = error;
        return false;
    }
    return true;
}

FileEntry* BatchEntryList::AddEntry(std::string_view folder, std::string_view name,
                                    const LocalTime& time, uint64_t size, int32_t nameOffset) {
    std::lock_guard guard(lock);
    if (order.Used() + sizeof(FileEntry*) > order.Reserved()) {
        errno = ENOSPC;
        return nullptr;
    }
    FileEntry* entry = AppendEntry(folder, name, time, size, nameOffset);
    if (entry == nullptr) return nullptr;
    if (!order.Append(&entry, sizeof entry)) {
        // No memory for the order slot: take the entry back so both arrays stay the same.
        const int error = errno;
        totalSize -= size;
        int32_t last = entries.Count() - 1;
        entries.RemoveAt(&last, 1);
        count = entries.Count();
        errno = error;
        return nullptr;
    }
    found.store(entries.Count(), std::memory_order_release);
    return entry;
}

void BatchEntryList::Release() {
    std::lock_guard guard(lock);
    EntryList::Release();
    order.Release();
    orderCursor = 0;
    insertCursor = 0;
    outputCount = -1;
    found.store(0, std::memory_order_relaxed);
}

void BatchEntryList::Compact() {
    std::lock_guard guard(lock);
    EntryList::Compact();
    order.Trim();
}

void BatchEntryList::Clear() {
    std::lock_guard guard(lock);
    EntryList::Clear();
    order.DecommitAll();
    orderCursor = 0;
    insertCursor = 0;
    outputCount = -1;
    found.store(0, std::memory_order_relaxed);
}

FileEntry* BatchEntryList::First() {
    orderCursor = 0;
    return OutputCount() > 0 ? Order()[0] : nullptr;
}

FileEntry* BatchEntryList::Next() {
    const int32_t n = OutputCount();
    if (orderCursor >= n) return nullptr;
    ++orderCursor;
    return orderCursor < n ? Order()[orderCursor] : nullptr;
}

void BatchEntryList::LeaveOutFailed() {
    std::lock_guard guard(lock);
    FileEntry** slots = Order();
    int32_t kept = 0;
    uint64_t largest = 0;
    int32_t longest = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        FileEntry* entry = slots[i];
        if (entry->status == EntryFailed) continue;
        slots[kept++] = entry;
        largest = std::max<uint64_t>(largest, entry->size);
        longest = std::max(longest, entry->RelativeNameLength());
    }
    outputCount = kept;
    largestSize = largest;
    longestName = longest;
}

void BatchEntryList::Sort() {
    FileEntry** base = nullptr;
    int32_t n = 0;
    {
        std::lock_guard guard(lock);
        base = Order();
        n = Count();
    }
    ContextSort(base, n, sizeof(FileEntry*), CompareOrder, SwapOrder, nullptr);
}

FileEntry* BatchEntryList::FirstInserted() {
    std::lock_guard guard(lock);
    insertCursor = 0;
    return entries.As<FileEntry>(insertCursor);
}

FileEntry* BatchEntryList::InsertedAt(int32_t position) const {
    return entries.As<FileEntry>(position);
}

FileEntry* BatchEntryList::FoundAt(int32_t position) const {
    if (position < 0 || position >= found.load(std::memory_order_acquire)) return nullptr;
    return static_cast<FileEntry*>(entries.Data()[position]);
}

FileEntry* BatchEntryList::NextInserted() {
    std::lock_guard guard(lock);
    if (insertCursor < entries.Count()) ++insertCursor;
    return entries.As<FileEntry>(insertCursor);
}

}  // namespace velquist
