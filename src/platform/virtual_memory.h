#pragma once

#include <cstddef>

namespace velquist {

// Address space that is reserved once and backed by memory only where it is committed, so that
// large arrays can grow in place: nothing ever moves, and pointers into the region stay valid.
//
// Every operation returns 0 or the errno value of the failed call. Addresses passed to commit,
// decommit and release must be page-aligned; sizes are rounded up to whole pages by the kernel.

// The size of a memory page; constant for the life of the process.
size_t PageSize();

// Reserves size bytes of inaccessible address space; *base receives its start (null on failure).
int ReserveAddressSpace(size_t size, void** base);

// Makes [address, address + size) readable and writable. Committing memory that is already
// committed is harmless and keeps its contents.
int CommitMemory(void* address, size_t size);

// Gives the memory of [address, address + size) back to the system and makes it inaccessible
// again; committing it later yields zero-filled pages.
int DecommitMemory(void* address, size_t size);

// Returns the whole reservation made by ReserveAddressSpace to the system.
int ReleaseAddressSpace(void* base, size_t size);

}  // namespace velquist
