#pragma once

// <immintrin.h> for the AVX-512 kernels. GCC 12 flags the placeholder that its AVX-512 header
// passes as the unused merge source of unmasked intrinsics as uninitialised; the warning is
// about the header, not about the kernels.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
