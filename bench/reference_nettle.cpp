#include <nettle/md5.h>
#include <nettle/nettle-meta.h>
#include <nettle/ripemd160.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/version.h>

#include <vector>

#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

// Driven through Nettle's generic descriptor: one indirect call per 64 KiB chunk costs nothing
// measurable, and the descriptor names the context size, so one class serves every algorithm.
class NettleHasher final : public Hasher {
public:
    explicit NettleHasher(const nettle_hash* hash) : hash(hash), context(hash->context_size) {}

    void Begin() override { hash->init(context.data()); }
    void Update(const uint8_t* data, size_t length) override {
        hash->update(context.data(), length, data);
    }
    void Finish(uint8_t* digest) override {
        hash->digest(context.data(), hash->digest_size, digest);
    }

private:
    const nettle_hash* hash;
    // operator new aligns the bytes for any of the context structures (words of 64 bits at most).
    std::vector<uint8_t> context;
};

const nettle_hash* NettleHashOf(AlgorithmId algorithm) {
    switch (algorithm) {
        case AlgoMd5:
            return &nettle_md5;
        case AlgoSha1:
            return &nettle_sha1;
        case AlgoSha256:
            return &nettle_sha256;
        case AlgoSha384:
            return &nettle_sha384;
        case AlgoSha512:
            return &nettle_sha512;
        case AlgoRipemd160:
            return &nettle_ripemd160;
        default:
            return nullptr;
    }
}

}  // namespace

std::string NettleVersion() {
    return std::to_string(nettle_version_major()) + "." + std::to_string(nettle_version_minor());
}

std::unique_ptr<Hasher> CreateNettleHasher(AlgorithmId algorithm) {
    const nettle_hash* hash = NettleHashOf(algorithm);
    if (hash == nullptr) return nullptr;
    return std::make_unique<NettleHasher>(hash);
}

}  // namespace velquist::bench
