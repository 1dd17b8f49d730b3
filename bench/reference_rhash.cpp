#include <rhash.h>

#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

void InitializeRhash() {
    static const bool initialized = [] {
        rhash_library_init();
        return true;
    }();
    (void)initialized;
}

class RhashHasher final : public Hasher {
public:
    explicit RhashHasher(rhash context) : context(context) {}
    ~RhashHasher() override { rhash_free(context); }
    RhashHasher(const RhashHasher&) = delete;
    RhashHasher& operator=(const RhashHasher&) = delete;

    void Begin() override { rhash_reset(context); }
    void Update(const uint8_t* data, size_t length) override {
        rhash_update(context, data, length);
    }
    void Finish(uint8_t* digest) override { rhash_final(context, digest); }

private:
    rhash context;
};

}  // namespace

std::string RhashVersion() {
    InitializeRhash();
    // Packed as 0xMMmmpp00 (major, minor, patch).
    const auto packed = static_cast<unsigned>(rhash_get_version());
    return std::to_string(packed >> 24) + "." + std::to_string((packed >> 16) & 0xFF) + "." +
           std::to_string((packed >> 8) & 0xFF);
}

std::unique_ptr<Hasher> CreateRhashHasher(unsigned hashId) {
    InitializeRhash();
    rhash context = rhash_init(hashId);
    if (context == nullptr) return nullptr;
    return std::make_unique<RhashHasher>(context);
}

}  // namespace velquist::bench
