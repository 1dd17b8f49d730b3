#include "engine/reserved_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/virtual_memory.h"

namespace velquist {
namespace {

size_t RoundUp(size_t value, size_t unit) {
    return (value + unit - 1) / unit * unit;
}

}  // namespace

ReservedBuffer::~ReservedBuffer() {
    Release();
}

uint8_t* ReservedBuffer::Reserve(size_t size) {
    Release();
    const size_t page = PageSize();
    const size_t bytes = (size / page + 1) * page;
    void* region = nullptr;
    if (const int error = ReserveAddressSpace(bytes, &region); error != 0) {
        errno = error;
        return nullptr;
    }
    base = static_cast<uint8_t*>(region);
    reserved = bytes;
    return base;
}

// Makes sure the bytes up to end = used + request are committed. A growth step covers the
// request rounded up to whole commit steps, so that appending many small pieces commits rarely.
bool ReservedBuffer::CommitFor(size_t end, size_t request) {
    if (end > reserved) {
        errno = ENOSPC;
        return false;
    }
    if (end <= committed) return true;
    // used + request is end, so the step always covers it, even where the reservation cuts it.
    const size_t target = std::min(used + RoundUp(request, kCommitStep), reserved);
    if (const int error = CommitMemory(base, target); error != 0) {
        errno = error;
        return false;
    }
    committed = target;
    return true;
}

void* ReservedBuffer::Allocate(size_t n) {
    if (n == 0) return nullptr;
    const size_t start = RoundUp(used, kAllocationUnit);
    if (n > reserved || start > reserved) {  // also keeps the rounding below from wrapping
        errno = ENOSPC;
        return nullptr;
    }
    const size_t size = RoundUp(n, kAllocationUnit);
    if (!CommitFor(start + size, start - used + size)) return nullptr;
    used = start + size;
    return base + start;
}

bool ReservedBuffer::Append(const void* bytes, size_t n) {
    if (n == 0) return true;
    if (n > reserved - used) {
        errno = ENOSPC;
        return false;
    }
    if (!CommitFor(used + n, n)) return false;
    std::memcpy(base + used, bytes, n);
    used += n;
    return true;
}

void ReservedBuffer::Trim() {
    if (used == 0) {
        DecommitAll();
        return;
    }
    const size_t page = PageSize();
    const size_t keep = std::min((used / page + 1) * page, reserved);
    if (keep > committed && CommitMemory(base, keep) != 0) return;
    DecommitMemory(base + keep, reserved - keep);
    committed = keep;
}

void ReservedBuffer::DecommitAll() {
    if (base == nullptr) return;
    DecommitMemory(base, reserved);
    committed = 0;
    used = 0;
}

void ReservedBuffer::Release() {
    if (base == nullptr) return;
    ReleaseAddressSpace(base, reserved);
    base = nullptr;
    committed = 0;
    reserved = 0;
    used = 0;
}

}  // namespace velquist
