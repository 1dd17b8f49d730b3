#include "algo/algorithm_set.h"

#include <bit>

#include "algo/blake2b.h"
#include "algo/blake3.h"
#include "algo/crc.h"
#include "algo/md5.h"
#include "algo/ripemd.h"
#include "algo/sha1.h"
#include "algo/sha256.h"
#include "algo/sha3.h"
#include "algo/sha512.h"
#include "algo/xxh.h"

namespace velquist {
namespace {

template <typename T>
std::unique_ptr<HashAlgorithm> Make() {
    return std::make_unique<T>();
}

template <typename T>
constexpr AlgorithmDescriptor Describe(const char* name, const char* label,
                                       const char* listLabel, const char* extension,
                                       const char* (*kernelName)(),
                                       int32_t slotSize = T::kDigestSize) {
    return {T::kId,   name,     label, listLabel, extension, static_cast<int32_t>(T::kDigestSize),
            slotSize, &Make<T>, kernelName};
}

// XXH32 and XXH64 are a few multiplies per word: the compiler's code is as good as any kernel.
const char* ScalarKernelName() {
    return "portable";
}

}  // namespace

const std::array<AlgorithmDescriptor, kAlgorithmCount> kAlgorithms = {{
    Describe<Crc16>("CRC16", "CRC16", "CRC", ".crc", &Crc16KernelName, 4),
    Describe<Crc32>("CRC32", "CRC32", "CRC32", ".crc32", &Crc32KernelName),
    Describe<Md5>("MD5", "MD5", "MD5", ".md5", &Md5KernelName),
    Describe<Sha1>("SHA-1", "SHA1", "SHA1", ".sha1", &Sha1KernelName),
    Describe<Sha256>("SHA-256", "SHA256", "SHA256", ".sha256", &Sha256KernelName),
    Describe<Sha384>("SHA-384", "SHA384", "SHA384", ".sha384", &Sha512KernelName),
    Describe<Sha512>("SHA-512", "SHA512", "SHA512", ".sha512", &Sha512KernelName),
    Describe<Ripemd128>("RIPEMD-128", "RIPEMD128", "RIPEMD128", ".rmd128", &Ripemd128KernelName),
    Describe<Ripemd160>("RIPEMD-160", "RIPEMD160", "RIPEMD160", ".rmd160", &Ripemd160KernelName),
    Describe<Ripemd256>("RIPEMD-256", "RIPEMD256", "RIPEMD256", ".rmd256", &Ripemd256KernelName),
    Describe<Ripemd320>("RIPEMD-320", "RIPEMD320", "RIPEMD320", ".rmd320", &Ripemd320KernelName),
    Describe<Sha224>("SHA-224", "SHA224", "SHA224", ".sha224", &Sha256KernelName),
    Describe<Sha3_224>("SHA3-224", "SHA3-224", "SHA3-224", ".sha3-224", &Sha3KernelName),
    Describe<Sha3_256>("SHA3-256", "SHA3-256", "SHA3-256", ".sha3-256", &Sha3KernelName),
    Describe<Sha3_384>("SHA3-384", "SHA3-384", "SHA3-384", ".sha3-384", &Sha3KernelName),
    Describe<Sha3_512>("SHA3-512", "SHA3-512", "SHA3-512", ".sha3-512", &Sha3KernelName),
    Describe<Blake2b>("BLAKE2b", "BLAKE2b", "BLAKE2b", ".b2", &Blake2bKernelName),
    Describe<Blake3>("BLAKE3", "BLAKE3", "BLAKE3", ".b3", &Blake3KernelName),
    Describe<Xxh32>("XXH32", "XXH32", "XXH32", ".xxh32", &ScalarKernelName),
    Describe<Xxh64>("XXH64", "XXH64", "XXH64", ".xxh64", &ScalarKernelName),
    Describe<Xxh3_64>("XXH3-64", "XXH3", "XXH3", ".xxh3", &Xxh3KernelName),
    Describe<Xxh128>("XXH128", "XXH128", "XXH128", ".xxh128", &Xxh3KernelName),
}};

int BitIndexOf(AlgorithmId id) {
    const auto bits = static_cast<uint32_t>(id);
    if (!std::has_single_bit(bits) || bits > static_cast<uint32_t>(AlgoXxh128)) return -1;
    return std::countr_zero(bits);
}

const AlgorithmDescriptor* FindAlgorithm(AlgorithmId id) {
    const int index = BitIndexOf(id);
    return index < 0 ? nullptr : &kAlgorithms[static_cast<size_t>(index)];
}

int32_t DigestStorageSize(AlgorithmId id, bool forStorage) {
    const AlgorithmDescriptor* d = FindAlgorithm(id);
    if (d == nullptr) return -1;
    return forStorage ? d->slotSize : d->digestSize;
}

std::unique_ptr<HashAlgorithm> CreateAlgorithm(AlgorithmId id) {
    const AlgorithmDescriptor* d = FindAlgorithm(id);
    return d == nullptr ? nullptr : d->create();
}

int32_t ParseAlgorithmName(const char* text, int32_t* matched) {
    struct Candidate {
        const char* name;
        AlgorithmId id;
    };
    // Tried in order, so a name wins over a shorter one it begins with: "CRC32" over the bare
    // "CRC", which lists use for CRC-16, and "XXH32" over "XXH3".
    static constexpr Candidate kCandidates[] = {
        {"CRC32", AlgoCrc32},         {"CRC16", AlgoCrc16},         {"CRC", AlgoCrc16},
        {"MD5", AlgoMd5},             {"SHA1", AlgoSha1},           {"SHA256", AlgoSha256},
        {"SHA384", AlgoSha384},       {"SHA512", AlgoSha512},       {"RIPEMD128", AlgoRipemd128},
        {"RIPEMD160", AlgoRipemd160}, {"RIPEMD256", AlgoRipemd256}, {"RIPEMD320", AlgoRipemd320},
        {"SHA224", AlgoSha224},       {"SHA3-224", AlgoSha3_224},   {"SHA3-256", AlgoSha3_256},
        {"SHA3-384", AlgoSha3_384},   {"SHA3-512", AlgoSha3_512},   {"BLAKE2B", AlgoBlake2b},
        {"BLAKE3", AlgoBlake3},       {"XXH32", AlgoXxh32},         {"XXH64", AlgoXxh64},
        {"XXH128", AlgoXxh128},       {"XXH3", AlgoXxh3_64},
    };
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    for (const Candidate& candidate : kCandidates) {
        int32_t i = 0;
        while (candidate.name[i] != '\0' && upper(text[i]) == candidate.name[i]) ++i;
        if (candidate.name[i] == '\0') {
            *matched = i;
            return candidate.id;
        }
    }
    return -1;
}

void DigestLayout::Build(AlgorithmMask mask, int32_t blake2bDigestBytes) {
    blake2bBytes = blake2bDigestBytes;
    offsets.fill(-1);
    count = 0;
    int32_t sum = 0;
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        if ((mask & d.id) == 0) continue;
        offsets[static_cast<size_t>(BitIndexOf(d.id))] = sum;
        ids[static_cast<size_t>(count++)] = d.id;
        sum += d.slotSize;
    }
    total = sum;
}

int32_t DigestLayout::OffsetOf(AlgorithmId id) const {
    const int index = BitIndexOf(id);
    return index < 0 ? -1 : offsets[static_cast<size_t>(index)];
}

int32_t DigestLayout::DigestBytes(AlgorithmId id) const {
    return id == AlgoBlake2b ? blake2bBytes : DigestStorageSize(id, false);
}

void DigestLayout::CreateAlgorithms(HashAlgorithm** array) const {
    for (int32_t k = 0; k < count; ++k) {
        const AlgorithmId id = ids[static_cast<size_t>(k)];
        array[k] = id == AlgoBlake2b && blake2bBytes != kFullBlake2bBytes
                       ? new Blake2b(static_cast<uint32_t>(blake2bBytes))
                       : CreateAlgorithm(id).release();
    }
    array[count] = nullptr;
}

void DigestLayout::DestroyAlgorithms(HashAlgorithm** array) const {
    for (int32_t k = 0; k < count; ++k) {
        delete array[k];
        array[k] = nullptr;
    }
}

int32_t DigestLayout::RenderDigestHex(const uint8_t* record, char* text, AlgorithmId id) const {
    const int32_t position = OffsetOf(id);
    if (position < 0) {
        text[0] = '\0';
        return 0;
    }
    const int32_t size = DigestBytes(id);
    const bool lowercase = displaySmallLetter != nullptr && *displaySmallLetter != 0;
    HexEncode(text, record + position, static_cast<size_t>(size), lowercase);
    return 2 * size;
}

}  // namespace velquist
