#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace velquist {

size_t PageSize() {
    static const size_t pageSize = [] {
        long value = sysconf(_SC_PAGESIZE);
        return value > 0 ? static_cast<size_t>(value) : size_t{4096};
    }();
    return pageSize;
}

int ReserveAddressSpace(size_t size, void** base) {
    *base = nullptr;
    // MAP_NORESERVE: a reservation of hundreds of megabytes must not count against the commit
    // limit before any of it is used.
    void* address =
        mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (address == MAP_FAILED) return errno;
    *base = address;
    return 0;
}

int CommitMemory(void* address, size_t size) {
    if (size == 0) return 0;
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0 ? 0 : errno;
}

int DecommitMemory(void* address, size_t size) {
    if (size == 0) return 0;
    // madvise drops the pages (the memory really returns to the system); mprotect turns stray
    // accesses into faults instead of silently handing out fresh zero pages.
    if (madvise(address, size, MADV_DONTNEED) != 0) return errno;
    return mprotect(address, size, PROT_NONE) == 0 ? 0 : errno;
}

int ReleaseAddressSpace(void* base, size_t size) {
    if (base == nullptr || size == 0) return 0;
    return munmap(base, size) == 0 ? 0 : errno;
}

}  // namespace velquist
