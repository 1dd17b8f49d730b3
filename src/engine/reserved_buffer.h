#pragma once

#include <cstddef>
#include <cstdint>

namespace velquist {

// A byte region in address space reserved once and filled from the front; memory is committed
// in 1 MiB steps as it fills, so the region never moves and what was handed out stays put.
//
// The buffer never writes past its reservation: an Allocate or Append that would is refused
// (null or false, errno ENOSPC) and changes nothing; so is one whose memory cannot be committed
// (errno from the system). Nothing here locks; the owner serialises access.
class ReservedBuffer {
  public:
    static constexpr size_t kCommitStep = 0x100000;
    // Allocate hands out blocks in multiples of this and at addresses aligned to it, so that a
    // block can hold pointers.
    static constexpr size_t kAllocationUnit = sizeof(void*);

    ReservedBuffer() = default;
    ~ReservedBuffer();
    ReservedBuffer(const ReservedBuffer&) = delete;
    ReservedBuffer& operator=(const ReservedBuffer&) = delete;

    // Drops any earlier region and reserves at least size bytes (rounded up past a whole page).
    // Returns the start of the region, or null (errno set) when it cannot be had.
    uint8_t* Reserve(size_t size);
    // A block of n bytes (null for 0), rounded up to and aligned on kAllocationUnit.
    void* Allocate(size_t n);
    // Copies n bytes to the end of what is used, unaligned. True for n = 0.
    bool Append(const void* bytes, size_t n);
    // Gives back the committed memory that the used bytes do not need.
    void Trim();
    // Gives back all committed memory; everything handed out is gone, the reservation stays.
    void DecommitAll();
    // Returns the address space.
    void Release();

    uint8_t* Base() const { return base; }
    size_t Used() const { return used; }
    size_t Committed() const { return committed; }
    size_t Reserved() const { return reserved; }

  private:
    bool CommitFor(size_t end, size_t request);

    uint8_t* base = nullptr;
    size_t committed = 0;
    size_t reserved = 0;
    size_t used = 0;
};

}  // namespace velquist
