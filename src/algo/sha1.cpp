#include "algo/sha1.h"

#include <bit>
#include <cstring>

#include "algo/sha_kernels.h"

// SHA-1 compression, written out step by step. As in MD5, the chaining value is held in five
// locals for the whole call and the caller's (possibly unaligned) state area is touched only
// before and after the block loop.
//
// The message schedule is expanded into an 80-word area on the stack one word per step, just
// before the step that needs it, so the expansion runs alongside the steps around it instead of
// in a loop of its own. (A rolling window of 16 words measured no faster with GCC or Clang.)
//
// Each step is e += rotl(a, 5) + f(b, c, d) + K + W[t]; b = rotl(b, 30). The terms that do not
// depend on a, the newest value, are added first. The round functions use the cheaper forms:
//   Ch     = d ^ (b & (c ^ d))
//   Parity = b ^ c ^ d
//   Maj    = (c & d) + (b & (c ^ d))   (the two terms share no set bit, so ADD equals OR, and
//                                       each can be added to e on its own)

#define VQ_SHA1_EXPAND(t) (w[t] = std::rotl(w[(t)-3] ^ w[(t)-8] ^ w[(t)-14] ^ w[(t)-16], 1))

#define VQ_SHA1_F1_LOAD(a, b, c, d, e, t) \
    do {                                  \
        w[t] = LoadBe32(p + 4 * (t));     \
        e += w[t] + 0x5A827999u;          \
        e += (d) ^ ((b) & ((c) ^ (d)));   \
        e += std::rotl(a, 5);             \
        b = std::rotl(b, 30);             \
    } while (0)

#define VQ_SHA1_F1(a, b, c, d, e, t)          \
    do {                                      \
        e += VQ_SHA1_EXPAND(t) + 0x5A827999u; \
        e += (d) ^ ((b) & ((c) ^ (d)));       \
        e += std::rotl(a, 5);                 \
        b = std::rotl(b, 30);                 \
    } while (0)

#define VQ_SHA1_F2(a, b, c, d, e, t)          \
    do {                                      \
        e += VQ_SHA1_EXPAND(t) + 0x6ED9EBA1u; \
        e += (b) ^ (c) ^ (d);                 \
        e += std::rotl(a, 5);                 \
        b = std::rotl(b, 30);                 \
    } while (0)

#define VQ_SHA1_F3(a, b, c, d, e, t)          \
    do {                                      \
        e += VQ_SHA1_EXPAND(t) + 0x8F1BBCDCu; \
        e += (c) & (d);                       \
        e += (b) & ((c) ^ (d));               \
        e += std::rotl(a, 5);                 \
        b = std::rotl(b, 30);                 \
    } while (0)

#define VQ_SHA1_F4(a, b, c, d, e, t)          \
    do {                                      \
        e += VQ_SHA1_EXPAND(t) + 0xCA62C1D6u; \
        e += (b) ^ (c) ^ (d);                 \
        e += std::rotl(a, 5);                 \
        b = std::rotl(b, 30);                 \
    } while (0)

namespace velquist {

void Sha1CompressPortable(void* stateArea, const uint8_t* p, size_t blocks) {
    if (blocks == 0) return;
    uint32_t h[5];
    std::memcpy(h, stateArea, sizeof(h));
    uint32_t a = h[0];
    uint32_t b = h[1];
    uint32_t c = h[2];
    uint32_t d = h[3];
    uint32_t e = h[4];
    uint32_t w[80];

    do {
        const uint32_t aa = a;
        const uint32_t bb = b;
        const uint32_t cc = c;
        const uint32_t dd = d;
        const uint32_t ee = e;

        VQ_SHA1_F1_LOAD(a, b, c, d, e, 0);
        VQ_SHA1_F1_LOAD(e, a, b, c, d, 1);
        VQ_SHA1_F1_LOAD(d, e, a, b, c, 2);
        VQ_SHA1_F1_LOAD(c, d, e, a, b, 3);
        VQ_SHA1_F1_LOAD(b, c, d, e, a, 4);
        VQ_SHA1_F1_LOAD(a, b, c, d, e, 5);
        VQ_SHA1_F1_LOAD(e, a, b, c, d, 6);
        VQ_SHA1_F1_LOAD(d, e, a, b, c, 7);
        VQ_SHA1_F1_LOAD(c, d, e, a, b, 8);
        VQ_SHA1_F1_LOAD(b, c, d, e, a, 9);
        VQ_SHA1_F1_LOAD(a, b, c, d, e, 10);
        VQ_SHA1_F1_LOAD(e, a, b, c, d, 11);
        VQ_SHA1_F1_LOAD(d, e, a, b, c, 12);
        VQ_SHA1_F1_LOAD(c, d, e, a, b, 13);
        VQ_SHA1_F1_LOAD(b, c, d, e, a, 14);
        VQ_SHA1_F1_LOAD(a, b, c, d, e, 15);
        VQ_SHA1_F1(e, a, b, c, d, 16);
        VQ_SHA1_F1(d, e, a, b, c, 17);
        VQ_SHA1_F1(c, d, e, a, b, 18);
        VQ_SHA1_F1(b, c, d, e, a, 19);

        VQ_SHA1_F2(a, b, c, d, e, 20);
        VQ_SHA1_F2(e, a, b, c, d, 21);
        VQ_SHA1_F2(d, e, a, b, c, 22);
        VQ_SHA1_F2(c, d, e, a, b, 23);
        VQ_SHA1_F2(b, c, d, e, a, 24);
        VQ_SHA1_F2(a, b, c, d, e, 25);
        VQ_SHA1_F2(e, a, b, c, d, 26);
        VQ_SHA1_F2(d, e, a, b, c, 27);
        VQ_SHA1_F2(c, d, e, a, b, 28);
        VQ_SHA1_F2(b, c, d, e, a, 29);
        VQ_SHA1_F2(a, b, c, d, e, 30);
        VQ_SHA1_F2(e, a, b, c, d, 31);
        VQ_SHA1_F2(d, e, a, b, c, 32);
        VQ_SHA1_F2(c, d, e, a, b, 33);
        VQ_SHA1_F2(b, c, d, e, a, 34);
        VQ_SHA1_F2(a, b, c, d, e, 35);
        VQ_SHA1_F2(e, a, b, c, d, 36);
        VQ_SHA1_F2(d, e, a, b, c, 37);
        VQ_SHA1_F2(c, d, e, a, b, 38);
        VQ_SHA1_F2(b, c, d, e, a, 39);

        VQ_SHA1_F3(a, b, c, d, e, 40);
        VQ_SHA1_F3(e, a, b, c, d, 41);
        VQ_SHA1_F3(d, e, a, b, c, 42);
        VQ_SHA1_F3(c, d, e, a, b, 43);
        VQ_SHA1_F3(b, c, d, e, a, 44);
        VQ_SHA1_F3(a, b, c, d, e, 45);
        VQ_SHA1_F3(e, a, b, c, d, 46);
        VQ_SHA1_F3(d, e, a, b, c, 47);
        VQ_SHA1_F3(c, d, e, a, b, 48);
        VQ_SHA1_F3(b, c, d, e, a, 49);
        VQ_SHA1_F3(a, b, c, d, e, 50);
        VQ_SHA1_F3(e, a, b, c, d, 51);
        VQ_SHA1_F3(d, e, a, b, c, 52);
        VQ_SHA1_F3(c, d, e, a, b, 53);
        VQ_SHA1_F3(b, c, d, e, a, 54);
        VQ_SHA1_F3(a, b, c, d, e, 55);
        VQ_SHA1_F3(e, a, b, c, d, 56);
        VQ_SHA1_F3(d, e, a, b, c, 57);
        VQ_SHA1_F3(c, d, e, a, b, 58);
        VQ_SHA1_F3(b, c, d, e, a, 59);

        VQ_SHA1_F4(a, b, c, d, e, 60);
        VQ_SHA1_F4(e, a, b, c, d, 61);
        VQ_SHA1_F4(d, e, a, b, c, 62);
        VQ_SHA1_F4(c, d, e, a, b, 63);
        VQ_SHA1_F4(b, c, d, e, a, 64);
        VQ_SHA1_F4(a, b, c, d, e, 65);
        VQ_SHA1_F4(e, a, b, c, d, 66);
        VQ_SHA1_F4(d, e, a, b, c, 67);
        VQ_SHA1_F4(c, d, e, a, b, 68);
        VQ_SHA1_F4(b, c, d, e, a, 69);
        VQ_SHA1_F4(a, b, c, d, e, 70);
        VQ_SHA1_F4(e, a, b, c, d, 71);
        VQ_SHA1_F4(d, e, a, b, c, 72);
        VQ_SHA1_F4(c, d, e, a, b, 73);
        VQ_SHA1_F4(b, c, d, e, a, 74);
        VQ_SHA1_F4(a, b, c, d, e, 75);
        VQ_SHA1_F4(e, a, b, c, d, 76);
        VQ_SHA1_F4(d, e, a, b, c, 77);
        VQ_SHA1_F4(c, d, e, a, b, 78);
        VQ_SHA1_F4(b, c, d, e, a, 79);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
        e += ee;
        p += 64;
    } while (--blocks != 0);

    h[0] = a;
    h[1] = b;
    h[2] = c;
    h[3] = d;
    h[4] = e;
    std::memcpy(stateArea, h, sizeof(h));
}

#undef VQ_SHA1_EXPAND
#undef VQ_SHA1_F1_LOAD
#undef VQ_SHA1_F1
#undef VQ_SHA1_F2
#undef VQ_SHA1_F3
#undef VQ_SHA1_F4

namespace {


constexpr ShaKernel kKernels[] = {
#if VELQUIST_SHA_X86
    {"shani", ShaniSupported, Sha1CompressShani},
#endif
#if defined(__x86_64__)
    {"avx2", Avx2Supported, Sha1CompressAvx2},
#endif
    {"portable", PortableSupported, Sha1CompressPortable},
};

// Chosen on first use, from the features read once for the whole process.
const ShaKernel& Kernel() {
    static const ShaKernel& kernel = ChooseShaKernel(kKernels, GetCpuFeatures());
    return kernel;
}

}  // namespace

std::span<const ShaKernel> Sha1Kernels() { return kKernels; }

void Sha1::Reset() {
    HashAlgorithm::Reset();
    state = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
}

bool Sha1::SelfTest() {
    static const TestVector kVectors[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    return RunSelfTest("da39a3ee5e6b4b0d3255bfef95601890afd80709", kVectors,
                       sizeof(kVectors) / sizeof(kVectors[0]),
                       "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

uint32_t Sha1::ProcessBlocks(const uint8_t* data, void* stateArea, uint32_t length) {
    if (length >= kBlockSize) Kernel().compress(stateArea, data, length / kBlockSize);
    return length % kBlockSize;
}

// The padding is built in a local area against a local copy of the chaining value, so the
// object (buffer, count and state) is exactly as it was afterwards. A tail of 56 bytes or more
// leaves no room for the 8-byte length in its block, so the length goes at the end of a second
// block and both are compressed in one call.
void Sha1::Final(uint8_t* digest) const {
    State h = state;
    uint8_t area[2 * kBlockSize] = {};
    std::memcpy(area, buffer, buffered);
    area[buffered] = 0x80;
    const uint32_t blocks = buffered + 1 + 8 <= kBlockSize ? 1 : 2;
    StoreBe64(area + blocks * kBlockSize - 8, totalBytes * 8);
    Kernel().compress(h.data(), area, blocks);
    for (size_t i = 0; i < h.size(); ++i) StoreBe32(digest + 4 * i, h[i]);
}

const char* Sha1KernelName() { return Kernel().name; }

}  // namespace velquist
