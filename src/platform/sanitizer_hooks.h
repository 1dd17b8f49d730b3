#pragma once

// What the sanitizers cannot see by themselves. Everything here compiles to nothing in an
// ordinary build.

#if defined(__SANITIZE_THREAD__)
#define VELQUIST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELQUIST_THREAD_SANITIZER 1
#endif
#endif

#ifdef VELQUIST_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VELQUIST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELQUIST_ADDRESS_SANITIZER 1
#endif
#endif

#include <cstddef>

namespace velquist {

// AddressSanitizer gives every local its own guarded slot, and the unrolled vector kernels hold
// hundreds of them: BLAKE3's widest takes over a megabyte of stack there, a few kilobytes
// otherwise. Threads sized for the ordinary build get this much more room under it.
#ifdef VELQUIST_ADDRESS_SANITIZER
inline constexpr size_t kSanitizerStackFactor = 8;
#else
inline constexpr size_t kSanitizerStackFactor = 1;
#endif

// ThreadSanitizer keeps what it learnt about a mutex (which locks were held while taking it) at
// the mutex's address until it sees the mutex destroyed, and the standard library's mutexes never
// show it that: their destructors do nothing on Linux. A later mutex at the same address, such as
// a worker's on the stack of the next test, then inherits the old one's lock order, and the lock
// orders of unrelated objects join into cycles that report deadlocks which cannot happen. Owners
// of mutexes that come and go call this from their destructors.
inline void ForgetMutex([[maybe_unused]] void* mutex) {
#ifdef VELQUIST_THREAD_SANITIZER
    __tsan_mutex_destroy(mutex, 0);
#endif
}

}  // namespace velquist
