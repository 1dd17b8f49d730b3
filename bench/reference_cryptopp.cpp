#include <cryptopp/cryptlib.h>
#include <cryptopp/ripemd.h>

#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

template <typename Hash>
class CryptoppHasher final : public Hasher {
public:
    void Begin() override { hash.Restart(); }
    void Update(const uint8_t* data, size_t length) override { hash.Update(data, length); }
    void Finish(uint8_t* digest) override { hash.Final(digest); }

private:
    Hash hash;
};

}  // namespace

std::string CryptoppVersion() {
    // An integer such as 870 for 8.7.0.
    const int version = CryptoPP::LibraryVersion();
    return std::to_string(version / 100) + "." + std::to_string(version / 10 % 10) + "." +
           std::to_string(version % 10);
}

std::unique_ptr<Hasher> CreateCryptoppHasher(AlgorithmId algorithm) {
    switch (algorithm) {
        case AlgoRipemd128:
            return std::make_unique<CryptoppHasher<CryptoPP::RIPEMD128>>();
        case AlgoRipemd160:
            return std::make_unique<CryptoppHasher<CryptoPP::RIPEMD160>>();
        case AlgoRipemd256:
            return std::make_unique<CryptoppHasher<CryptoPP::RIPEMD256>>();
        case AlgoRipemd320:
            return std::make_unique<CryptoppHasher<CryptoPP::RIPEMD320>>();
        default:
            return nullptr;
    }
}

}  // namespace velquist::bench
