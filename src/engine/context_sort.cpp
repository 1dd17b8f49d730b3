// A quicksort without recursion for lists whose elements may only be moved by the caller's
// swap (the swap keeps each entry's own position field right and locks the list around it).
// Because no element can be copied out, the pivot is never held in a temporary: it is an
// element in the array, followed by position when a swap moves it.
//
// Ranges of at most kSelectionLimit elements are finished by selection sort, which needs the
// fewest swaps of the simple sorts. Longer ranges take the median of first, middle and last
// element as pivot and are split in two: elements not greater than the pivot below, greater
// ones above. The pivot then moves to the top of the lower part, where it is in its final
// place, and elements equal to it directly beneath are left out of the lower part too; so a
// range of equal keys is finished in one pass.
//
// Of the two parts, the larger is pushed on an explicit stack and the smaller is sorted next.
// The part sorted next is at most half the range it came from, and a pushed range is at most
// the size of the range that was current when it was pushed. So with d ranges on the stack the
// current range holds at most count / 2^d elements, and a push happens only for a range of
// more than kSelectionLimit (9 or more) elements: 9 * 2^d <= count < 2^32 gives d <= 28 before
// any push, hence at most 29 ranges on the stack. kMaxStackedRanges = 30 is enough for every
// count that fits in 32 bits, and more than enough for an int32_t.

#include "engine/context_sort.h"

#include <cassert>
#include <utility>

namespace velquist {
namespace {

constexpr int64_t kSelectionLimit = 8;
constexpr int kMaxStackedRanges = 30;

class Sorter {
  public:
    Sorter(void* base, size_t elementSize, ContextCompare compare, ContextSwap swap, void* context)
        : bytes(static_cast<uint8_t*>(base)),
          elementSize(elementSize),
          compare(compare),
          swap(swap),
          context(context) {}

    void Sort(int64_t count);

  private:
    uint8_t* At(int64_t position) const {
        return bytes + static_cast<size_t>(position) * elementSize;
    }
    int Compare(int64_t a, int64_t b) const { return compare(At(a), At(b), context); }
    void Swap(int64_t a, int64_t b) const { swap(At(a), At(b), context); }

    void SelectionSort(int64_t lo, int64_t hi) const;
    // Splits lo..hi (more than kSelectionLimit elements) into lo..lowerEnd, whose elements are
    // not greater than the pivot, and upperStart..hi, whose elements are greater; the elements
    // between are in their final places.
    void Partition(int64_t lo, int64_t hi, int64_t* lowerEnd, int64_t* upperStart) const;

    uint8_t* bytes;
    size_t elementSize;
    ContextCompare compare;
    ContextSwap swap;
    void* context;
};

void Sorter::SelectionSort(int64_t lo, int64_t hi) const {
    for (; hi > lo; --hi) {
        int64_t largest = lo;
        for (int64_t i = lo + 1; i <= hi; ++i) {
            if (Compare(i, largest) > 0) largest = i;  // the first of equals stays
        }
        if (largest != hi) Swap(largest, hi);
    }
}

void Sorter::Partition(int64_t lo, int64_t hi, int64_t* lowerEnd, int64_t* upperStart) const {
    int64_t pivot = lo + (hi - lo + 1) / 2;
    if (Compare(lo, pivot) > 0) Swap(lo, pivot);
    if (Compare(lo, hi) > 0) Swap(lo, hi);
    if (Compare(pivot, hi) > 0) Swap(pivot, hi);

    // Elements lo..lower are not greater than the pivot (the median step put one such at lo),
    // elements upper..hi are greater.
    int64_t lower = lo;
    int64_t upper = hi + 1;
    for (;;) {
        do {
            ++lower;
        } while (lower < upper && (lower == pivot || Compare(lower, pivot) <= 0));
        do {
            --upper;
        } while (upper > lower && upper != pivot && Compare(upper, pivot) > 0);
        if (lower >= upper) break;
        // lower holds a greater element, upper one that is not: exchange them. The lower cursor
        // never stops on the pivot, the upper one may.
        Swap(lower, upper);
        if (pivot == upper) pivot = lower;
    }
    // Now lo..lower-1 are not greater than the pivot, lower..hi are greater, and the pivot is
    // among the first group. Put it on top of that group, then leave out its equals below it.
    int64_t top = lower - 1;
    if (pivot != top) Swap(pivot, top);
    while (top > lo && Compare(top - 1, lower - 1) == 0) --top;
    *lowerEnd = top - 1;
    *upperStart = lower;
}

void Sorter::Sort(int64_t count) {
    struct Range {
        int64_t lo;
        int64_t hi;
    };
    Range stack[kMaxStackedRanges];
    int depth = 0;
    int64_t lo = 0;
    int64_t hi = count - 1;
    for (;;) {
        if (hi - lo + 1 <= kSelectionLimit) {
            SelectionSort(lo, hi);
        } else {
            int64_t lowerEnd = 0;
            int64_t upperStart = 0;
            Partition(lo, hi, &lowerEnd, &upperStart);
            Range smaller{lo, lowerEnd};
            Range larger{upperStart, hi};
            if (smaller.hi - smaller.lo > larger.hi - larger.lo) std::swap(smaller, larger);
            if (larger.hi > larger.lo) {  // two or more elements left in the larger part
                if (smaller.hi > smaller.lo) {
                    assert(depth < kMaxStackedRanges);
                    stack[depth++] = larger;
                    lo = smaller.lo;
                    hi = smaller.hi;
                } else {
                    lo = larger.lo;
                    hi = larger.hi;
                }
                continue;
            }
        }
        if (depth == 0) return;
        --depth;
        lo = stack[depth].lo;
        hi = stack[depth].hi;
    }
}

}  // namespace

void ContextSort(void* base, int32_t count, size_t elementSize, ContextCompare compare,
                 ContextSwap swap, void* context) {
    if (count < 2 || elementSize == 0) return;
    Sorter(base, elementSize, compare, swap, context).Sort(count);
}

}  // namespace velquist
