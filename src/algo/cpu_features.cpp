#include "algo/cpu_features.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace velquist {
namespace {

#if defined(__x86_64__) || defined(__i386__)
uint64_t ReadXcr0() {
    uint32_t eax = 0;
    uint32_t edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<uint64_t>(edx) << 32) | eax;
}

CpuFeatures Detect() {
    CpuFeatures f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return f;
    f.sse2 = (d & bit_SSE2) != 0;
    f.ssse3 = (c & bit_SSSE3) != 0;
    f.sse41 = (c & bit_SSE4_1) != 0;
    f.pclmul = (c & bit_PCLMUL) != 0;
    const bool osxsave = (c & bit_OSXSAVE) != 0;
    const uint64_t xcr0 = osxsave ? ReadXcr0() : 0;
    const bool ymmState = (xcr0 & 0x6) == 0x6;            // XMM and YMM
    const bool zmmState = (xcr0 & 0xE6) == 0xE6;          // plus opmask and both ZMM halves
    f.avx = ymmState && (c & bit_AVX) != 0;

    unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
    if (__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) != 0) {
        f.avx2 = f.avx && (b7 & bit_AVX2) != 0;
        f.bmi1 = (b7 & bit_BMI) != 0;
        f.bmi2 = (b7 & bit_BMI2) != 0;
        f.shani = f.sse41 && (b7 & bit_SHA) != 0;
        f.avx512 = zmmState && (b7 & bit_AVX512F) != 0 && (b7 & bit_AVX512BW) != 0 &&
                   (b7 & bit_AVX512VL) != 0;
        f.vpclmul = f.avx2 && f.pclmul && (c7 & bit_VPCLMULQDQ) != 0;
    }
    return f;
}
#else
CpuFeatures Detect() { return {}; }
#endif

}  // namespace

CpuFeatures ApplyFeatureMask(CpuFeatures f, const char* mask) {
    if (mask == nullptr) return f;
    std::string_view rest(mask);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (item == "portable") {
            f = CpuFeatures{};
            continue;
        }
        if (item.empty() || item.front() != '-') continue;
        item.remove_prefix(1);
        if (item == "sse2") f.sse2 = false;
        if (item == "ssse3") f.ssse3 = false;
        if (item == "sse41") f.sse41 = false;
        if (item == "pclmul") f.pclmul = false;
        if (item == "avx") f.avx = false;
        if (item == "avx2") f.avx2 = false;
        if (item == "bmi1") f.bmi1 = false;
        if (item == "bmi2") f.bmi2 = false;
        if (item == "shani") f.shani = false;
        if (item == "avx512") f.avx512 = false;
        if (item == "vpclmul") f.vpclmul = false;
    }
    // A feature that needs another one goes with it.
    if (!f.avx) f.avx2 = false;
    if (!f.avx2) f.avx512 = false;
    if (!f.pclmul || !f.avx2) f.vpclmul = false;
    if (!f.sse41) f.shani = false;
    return f;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) static void ZeroUpper() { __builtin_ia32_vzeroupper(); }
#endif

void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    if (GetCpuFeatures().avx) ZeroUpper();
#endif
}

const CpuFeatures& GetCpuFeatures() {
    static const CpuFeatures features = ApplyFeatureMask(Detect(), std::getenv("VELQUIST_CPU_FEATURES"));
    return features;
}

}  // namespace velquist
