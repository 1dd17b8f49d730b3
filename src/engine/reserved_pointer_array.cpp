/*
 * Implements the pointer array over address space taken with the platform virtual-memory calls.
 * Push and NewElement call MakeRoomForOne, which commits in kGrowthSlots steps, before they write
 * a slot. Every removal goes through operations.destroy, and Trim, Clear and Release give memory
 * back to an increasing degree.
 */
#include "engine/reserved_pointer_array.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/virtual_memory.h"

namespace velquist {

ReservedPointerArray::ReservedPointerArray(const ElementOperations& operations)
    : operations(operations) {}

ReservedPointerArray::~ReservedPointerArray() {
    Release();
}

bool ReservedPointerArray::Reserve(int32_t capacity) {
    Release();
    const size_t page = PageSize();
    // Example: capacity 1000 with 8-byte pointers and 4096-byte pages gives 8000 / 4096 = 1, plus
    // 1, for 8192 bytes. A negative capacity counts as 0, which gives one page.
    const size_t bytes =
        (static_cast<size_t>(std::max(capacity, 0)) * sizeof(void*) / page + 1) * page;
    void* base = nullptr;
    if (const int error = ReserveAddressSpace(bytes, &base); error != 0) {
        errno = error;
        return false;
    }
    slots = static_cast<void**>(base);
    reserved = bytes;
    return true;
}

bool ReservedPointerArray::MakeRoomForOne() {
    const size_t needed = (static_cast<size_t>(count) + 1) * sizeof(void*);
    // The int32 limit is checked so that count++ cannot overflow.
    if (needed > reserved || count == std::numeric_limits<int32_t>::max()) {
        errno = ENOSPC;
        return false;
    }
    if (needed <= committed) return true;
    // One large step instead of many small ones; the last step stops at the reservation's end.
    const size_t target =
        std::min((static_cast<size_t>(count) + kGrowthSlots) * sizeof(void*), reserved);
    if (const int error = CommitMemory(slots, target); error != 0) {
        errno = error;
        return false;
    }
    committed = target;
    return true;
}

bool ReservedPointerArray::Push(void* element) {
    if (!MakeRoomForOne()) return false;
    slots[count++] = element;
    return true;
}

void* ReservedPointerArray::NewElement() {
    // Room first, so that a refused push never leaves an element nobody owns.
    if (!MakeRoomForOne()) return nullptr;
    void* element = operations.create();
    slots[count++] = element;
    return element;
}

int32_t ReservedPointerArray::RemoveAt(const int32_t* positions, int32_t n) {
    int32_t removed = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t position = positions[i];
        if (position < 0 || position >= count) continue;
        // Null slots are removed without a destroy call.
        if (slots[position] != nullptr) operations.destroy(slots[position]);
        // Example: with count 5, positions {3, 1} leave elements 0, 2, 4. In ascending order, {1,
        // 3} would instead take original elements 1 and 4.
        std::memmove(slots + position, slots + position + 1,
                     static_cast<size_t>(count - position - 1) * sizeof(void*));
        slots[--count] = nullptr;
        ++removed;
    }
    return removed;
}

// Every element shifted down is told its new index, and removing the last element renumbers
// nothing.
bool ReservedPointerArray::RemoveOneRenumbered(int32_t position) {
    if (RemoveAt(&position, 1) == 0) return false;
    if (operations.renumber != nullptr) {
        for (int32_t i = position; i < count; ++i) operations.renumber(slots[i], i);
    }
    return true;
}

void ReservedPointerArray::Trim() {
    if (count == 0) {
        Clear();
        return;
    }
    const size_t page = PageSize();
    const size_t keep =
        std::min((static_cast<size_t>(count) * sizeof(void*) / page + 1) * page, reserved);
    // committed need not end on a page boundary, so keep may lie above it. The pages are committed
    // first, and if that fails nothing changes.
    if (keep > committed && CommitMemory(slots, keep) != 0) return;
    DecommitMemory(reinterpret_cast<char*>(slots) + keep, reserved - keep);
    committed = keep;
}

void ReservedPointerArray::DestroyAll() {
    for (int32_t i = 0; i < count; ++i) {
        if (slots[i] != nullptr) operations.destroy(slots[i]);
        slots[i] = nullptr;
    }
    count = 0;
}

void ReservedPointerArray::Clear() {
    if (slots == nullptr) return;
    // Count drops to 0 and nothing stays committed, so the next push commits again from the start.
    DestroyAll();
    DecommitMemory(slots, reserved);
    committed = 0;
}

void ReservedPointerArray::Release() {
    if (slots == nullptr) return;
    DestroyAll();
    ReleaseAddressSpace(slots, reserved);
    slots = nullptr;
    committed = 0;
    reserved = 0;
}

}  // namespace velquist
