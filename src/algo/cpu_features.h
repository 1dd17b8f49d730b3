#pragma once

#include <cstdint>

namespace velquist {

// What the processor (and the operating system, for the wide register files) offers to the
// CPU-specific kernels. Read once; every kernel choice is made from this one snapshot.
//
// For tests, the environment variable VELQUIST_CPU_FEATURES turns features off so that every
// kernel can run on one machine: "portable" turns all of them off, and a comma-separated list
// such as "-shani,-vpclmul" turns off the named ones (names as in kCpuFeatureNames).
struct CpuFeatures {
    bool sse2 = false;      // baseline on x86-64, listed so that "portable" can turn it off
    bool ssse3 = false;
    bool sse41 = false;
    bool pclmul = false;    // PCLMULQDQ
    bool avx = false;       // with the YMM state enabled by the OS
    bool avx2 = false;
    bool bmi1 = false;      // ANDN and friends
    bool bmi2 = false;
    bool shani = false;     // SHA-1 and SHA-256 instructions
    bool avx512 = false;    // AVX-512 F, BW and VL, with the ZMM state enabled by the OS
    bool vpclmul = false;   // VPCLMULQDQ (with AVX2 at least)
};

const CpuFeatures& GetCpuFeatures();

// Kernels encoded in the legacy SSE form (the SHA instructions have no other) run at a fraction
// of their speed while the upper halves of the wide vector registers hold data, which code that
// skips vzeroupper (some hand-written assembly in other libraries) leaves behind. They call this
// first; it costs a few cycles per call and does nothing without AVX.
void ClearUpperVectorState();

// Applies a VELQUIST_CPU_FEATURES text to detected features; exposed for tests.
CpuFeatures ApplyFeatureMask(CpuFeatures features, const char* mask);

}  // namespace velquist
