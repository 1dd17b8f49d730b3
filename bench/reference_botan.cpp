#include <botan/hash.h>
#include <botan/version.h>

#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

class BotanHasher final : public Hasher {
public:
    explicit BotanHasher(std::unique_ptr<Botan::HashFunction> hash) : hash(std::move(hash)) {}

    void Begin() override { hash->clear(); }
    void Update(const uint8_t* data, size_t length) override { hash->update(data, length); }
    void Finish(uint8_t* digest) override { hash->final(digest); }

private:
    std::unique_ptr<Botan::HashFunction> hash;
};

}  // namespace

std::string BotanVersion() {
    return std::to_string(Botan::version_major()) + "." + std::to_string(Botan::version_minor()) +
           "." + std::to_string(Botan::version_patch());
}

std::unique_ptr<Hasher> CreateBotanHasher(const char* name) {
    // create() returns null for an algorithm left out of this build of the library.
    std::unique_ptr<Botan::HashFunction> hash = Botan::HashFunction::create(name);
    if (hash == nullptr) return nullptr;
    return std::make_unique<BotanHasher>(std::move(hash));
}

}  // namespace velquist::bench
