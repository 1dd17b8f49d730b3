#include "algo/sha3.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "algo/keccak_absorb.h"

namespace velquist {

void KeccakAbsorbPortable(uint64_t* state, const uint8_t* data, size_t blocks, uint32_t rateBytes) {
    VQ_KECCAK_ABSORB_BY_RATE(state, data, blocks, rateBytes)
}

namespace {

bool PortableAllowed(const CpuFeatures&) {
    return true;
}
[[maybe_unused]] bool Bmi2Allowed(const CpuFeatures& f) {
    return f.bmi1 && f.bmi2;
}

constexpr KeccakKernel kKernels[] = {
#if defined(__x86_64__)
    {"bmi2", Bmi2Allowed, KeccakAbsorbBmi2},
#endif
    {"portable", PortableAllowed, KeccakAbsorbPortable},
};

const KeccakKernel& Kernel() {
    static const KeccakKernel& kernel = []() -> const KeccakKernel& {
        for (const KeccakKernel& k : kKernels)
            if (k.supported(GetCpuFeatures())) return k;
        return kKernels[std::size(kKernels) - 1];
    }();
    return kernel;
}

struct Sha3Vectors {
    const char* name;
    const char* empty;
    const char* abc;
    const char* million;
};

// FIPS 202's examples for each digest length.
constexpr Sha3Vectors kVectors224 = {"SHA3-224",
                                     "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7",
                                     "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf",
                                     "d69335b93325192e516a912e6d19a15cb51c6ed5c15243e7a7fd653c"};
constexpr Sha3Vectors kVectors256 = {
    "SHA3-256", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
    "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
    "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"};
constexpr Sha3Vectors kVectors384 = {"SHA3-384",
                                     "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983"
                                     "a2ac3713831264adb47fb6bd1e058d5f004",
                                     "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be"
                                     "4b298d88cea927ac7f539f1edf228376d25",
                                     "eee9e24d78c1855337983451df97c8ad9eedf256c6334f8e948d252d5e0e7"
                                     "6847aa0774ddb90a842190d2c558b4b8340"};
constexpr Sha3Vectors kVectors512 = {
    "SHA3-512",
    "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac5"
    "58f500199d95b6d3e301758586281dcd26",
    "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e393"
    "4057340b4cf408d5a56592f8274eec53f0",
    "3c3a876da14034ab60627c077bb98f7e120a2a5370212dffb3385a18d4f38859ed311d0a9d5141ce9cc5c66ee689b2"
    "66a8aa18ace8282a0e0db596c90b0a7b87"};

constexpr const Sha3Vectors& VectorsOf(uint32_t digestSize) {
    return digestSize == 28   ? kVectors224
           : digestSize == 32 ? kVectors256
           : digestSize == 48 ? kVectors384
                              : kVectors512;
}

}  // namespace

std::span<const KeccakKernel> KeccakKernels() {
    return kKernels;
}

const char* Sha3KernelName() {
    return Kernel().name;
}

template <AlgorithmId Id, uint32_t DigestSize>
const char* Sha3<Id, DigestSize>::GetName(char* buffer) const {
    return Base::CopyName(VectorsOf(DigestSize).name, buffer);
}

template <AlgorithmId Id, uint32_t DigestSize>
bool Sha3<Id, DigestSize>::SelfTest() {
    const Sha3Vectors& v = VectorsOf(DigestSize);
    const HashAlgorithm::TestVector abc[] = {{"abc", v.abc}};
    return this->RunSelfTest(v.empty, abc, 1, v.million);
}

template <AlgorithmId Id, uint32_t DigestSize>
uint32_t Sha3<Id, DigestSize>::ProcessBlocks(const uint8_t* data, void* state, uint32_t length) {
    constexpr uint32_t rate = Base::kBlockSize;
    if (length >= rate) Kernel().absorb(static_cast<uint64_t*>(state), data, length / rate, rate);
    return length % rate;
}

// The tail always leaves room in the last block for the domain bits and the closing 1 of the
// padding; when only one byte is free, both land in it (0x06 | 0x80).
template <AlgorithmId Id, uint32_t DigestSize>
void Sha3<Id, DigestSize>::Final(uint8_t* digest) const {
    constexpr uint32_t rate = Base::kBlockSize;
    uint64_t work[25];
    std::memcpy(work, this->state.data(), sizeof work);
    uint8_t pad[rate] = {};
    std::memcpy(pad, this->buffer, this->buffered);
    pad[this->buffered] ^= 0x06;
    pad[rate - 1] ^= 0x80;
    Kernel().absorb(work, pad, 1, rate);
    for (uint32_t i = 0; i < DigestSize; i += 8) {
        uint8_t lane[8];
        uint64_t v = work[i / 8];
        for (int b = 0; b < 8; ++b, v >>= 8) lane[b] = static_cast<uint8_t>(v);
        std::memcpy(digest + i, lane, std::min<uint32_t>(8, DigestSize - i));
    }
}

template class Sha3<AlgoSha3_224, 28>;
template class Sha3<AlgoSha3_256, 32>;
template class Sha3<AlgoSha3_384, 48>;
template class Sha3<AlgoSha3_512, 64>;

}  // namespace velquist
