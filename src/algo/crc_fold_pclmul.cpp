// Folding with 128-bit PCLMULQDQ, built twice: in the legacy SSE encoding for processors without
// AVX, and in the VEX encoding for those with it. Legacy SSE code that runs while some other
// routine has left the upper halves of the vector registers dirty (it skipped VZEROUPPER) is
// slowed down on many processors with AVX; the SSE build measured at half speed in that state.
#include "algo/crc_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include "algo/crc_fold_x86.h"

namespace velquist {

namespace crc_fold_sse {
#define VELQUIST_FOLD128_TARGET "pclmul,sse4.1"
#include "algo/crc_fold_128.inc"
#undef VELQUIST_FOLD128_TARGET
}  // namespace crc_fold_sse

namespace crc_fold_avx {
#define VELQUIST_FOLD128_TARGET "pclmul,avx"
#include "algo/crc_fold_128.inc"
#undef VELQUIST_FOLD128_TARGET
}  // namespace crc_fold_avx

uint32_t Crc16BlocksPclmul(const uint8_t* data, uint32_t crc, size_t length) {
    return crc_fold_sse::FoldBlocks<kCrc16FoldConstants>(data, crc, length);
}

uint32_t Crc32BlocksPclmul(const uint8_t* data, uint32_t crc, size_t length) {
    return crc_fold_sse::FoldBlocks<kCrc32FoldConstants>(data, crc, length);
}

uint32_t Crc16BlocksPclmulAvx(const uint8_t* data, uint32_t crc, size_t length) {
    return crc_fold_avx::FoldBlocks<kCrc16FoldConstants>(data, crc, length);
}

uint32_t Crc32BlocksPclmulAvx(const uint8_t* data, uint32_t crc, size_t length) {
    return crc_fold_avx::FoldBlocks<kCrc32FoldConstants>(data, crc, length);
}

}  // namespace velquist

#endif
