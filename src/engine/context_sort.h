#pragma once

#include <cstddef>
#include <cstdint>

namespace velquist {

// Three-way comparison of the elements at a and b: negative, 0 or positive. Never called with
// a == b.
using ContextCompare = int (*)(const void* a, const void* b, void* context);
// Exchanges the elements at a and b (a != b); may also update what the elements refer to.
using ContextSwap = void (*)(void* a, void* b, void* context);

// Sorts count elements of elementSize bytes at base into ascending order of compare. Elements
// are only ever moved through swap, and both callbacks receive context, so a list can keep
// derived data (each entry's position) up to date and take its lock around each step.
//
// Not stable: elements that compare equal end in no particular order. Needs no heap memory and
// no recursion, so it runs on a small worker stack. Fewer than two elements or elementSize 0:
// nothing happens.
void ContextSort(void* base, int32_t count, size_t elementSize, ContextCompare compare,
                 ContextSwap swap, void* context);

}  // namespace velquist
