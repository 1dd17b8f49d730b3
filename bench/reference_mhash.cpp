#include <mhash.h>

#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

// mhash has no reset: a message is one handle from mhash_init to mhash_deinit, which also frees
// it. One allocation per message of a megabyte or more does not show in the figures.
class MhashHasher final : public Hasher {
public:
    explicit MhashHasher(hashid type) : type(type) {}
    ~MhashHasher() override {
        if (handle != MHASH_FAILED) mhash_deinit(handle, nullptr);
    }
    MhashHasher(const MhashHasher&) = delete;
    MhashHasher& operator=(const MhashHasher&) = delete;

    void Begin() override {
        if (handle != MHASH_FAILED) mhash_deinit(handle, nullptr);
        handle = mhash_init(type);
    }
    void Update(const uint8_t* data, size_t length) override {
        mhash(handle, data, static_cast<mutils_word32>(length));
    }
    void Finish(uint8_t* digest) override {
        mhash_deinit(handle, digest);
        handle = MHASH_FAILED;
    }

private:
    hashid type;
    MHASH handle = MHASH_FAILED;
};

}  // namespace

std::string MhashVersion() {
#ifdef VELQUIST_BENCH_MHASH_VERSION
    return VELQUIST_BENCH_MHASH_VERSION;
#else
    return "version unknown";
#endif
}

std::unique_ptr<Hasher> CreateMhashHasher(int type) {
    const auto id = static_cast<hashid>(type);
    // A type this build of the library lacks fails at init: find out before measuring.
    MHASH probe = mhash_init(id);
    if (probe == MHASH_FAILED) return nullptr;
    mhash_deinit(probe, nullptr);
    return std::make_unique<MhashHasher>(id);
}

}  // namespace velquist::bench
