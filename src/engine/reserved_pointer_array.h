#pragma once

#include <cstddef>
#include <cstdint>

namespace velquist {

// An array of owned element pointers in address space reserved once. Memory is committed in
// large steps as the array grows, so appending never moves the slots, never copies them, and a
// pointer to a slot stays valid for the life of the reservation.
//
// The array never writes past its reservation: a push that would is refused (false, errno
// ENOSPC) and leaves the array as it was; so is a push whose memory cannot be committed (errno
// from the system). Nothing here locks; the owner serialises access.
class ReservedPointerArray {
  public:
    // How the elements of one kind of array are made and unmade.
    struct ElementOperations {
        void* (*create)();                             // a new element in its empty state
        void (*destroy)(void* element);                // frees an element and what it owns
        void (*renumber)(void* element, int32_t pos);  // records an element's new position;
                                                       // null when elements do not know it
    };

    // Slots committed per growth step.
    static constexpr size_t kGrowthSlots = 100000;

    explicit ReservedPointerArray(const ElementOperations& operations);
    ~ReservedPointerArray();
    ReservedPointerArray(const ReservedPointerArray&) = delete;
    ReservedPointerArray& operator=(const ReservedPointerArray&) = delete;

    // Destroys any elements, drops any earlier reservation and reserves room for at least
    // capacity pointers (rounded up past a whole page). Returns false (errno set) when the
    // address space cannot be had; the array is then empty with nothing reserved.
    bool Reserve(int32_t capacity);
    // Appends a pointer the array then owns. False when refused (see above); the caller then
    // keeps the element.
    bool Push(void* element);
    // Creates an element, appends it and returns it; null when the push would be refused, in
    // which case no element is created.
    void* NewElement();
    // Destroys and removes the elements at the given positions, taken in the order given; -1
    // and positions that are out of range at their turn are skipped. Later elements move down,
    // so a caller removing several passes them in descending order. Returns how many went.
    int32_t RemoveAt(const int32_t* positions, int32_t n);
    // Destroys and removes one element and tells every element from there on its new position.
    bool RemoveOneRenumbered(int32_t position);
    // Gives back the committed memory the current count does not need.
    void Trim();
    // Destroys every element and decommits the whole reservation; the reservation stays.
    void Clear();
    // Destroys every element and returns the address space.
    void Release();

    // The pointer at a position below Count(), else null.
    void* At(int32_t position) const {
        return position >= 0 && position < count ? slots[position] : nullptr;
    }
    template <typename T>
    T* As(int32_t position) const {
        return static_cast<T*>(At(position));
    }
    void** Data() const { return slots; }
    int32_t Count() const { return count; }
    // Pointers that fit in the reservation.
    size_t Capacity() const { return reserved / sizeof(void*); }
    size_t Committed() const { return committed; }
    size_t Reserved() const { return reserved; }

  private:
    bool MakeRoomForOne();
    void DestroyAll();

    const ElementOperations operations;
    void** slots = nullptr;
    size_t committed = 0;
    size_t reserved = 0;
    int32_t count = 0;
};

}  // namespace velquist
