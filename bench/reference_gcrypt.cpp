#include <gcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

// libgcrypt wants to be initialised once before any other call; secure memory only matters for
// keys, which a digest of public data has none of.
const char* InitializeGcrypt() {
    static const char* const version = [] {
        const char* v = gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return v;
    }();
    return version;
}

class GcryptHasher final : public Hasher {
public:
    GcryptHasher(gcry_md_hd_t handle, int algorithm)
        : handle(handle), size(gcry_md_get_algo_dlen(algorithm)) {}
    ~GcryptHasher() override { gcry_md_close(handle); }
    GcryptHasher(const GcryptHasher&) = delete;
    GcryptHasher& operator=(const GcryptHasher&) = delete;

    void Begin() override { gcry_md_reset(handle); }
    void Update(const uint8_t* data, size_t length) override {
        gcry_md_write(handle, data, length);
    }
    // gcry_md_read finalises the running digest itself.
    void Finish(uint8_t* digest) override { std::memcpy(digest, gcry_md_read(handle, 0), size); }

private:
    gcry_md_hd_t handle;
    unsigned size;
};

}  // namespace

std::string GcryptVersion() {
    return InitializeGcrypt();
}

std::unique_ptr<Hasher> CreateGcryptHasher(int algorithm) {
    InitializeGcrypt();
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, algorithm, 0) != 0) return nullptr;  // disabled, e.g. in FIPS mode
    return std::make_unique<GcryptHasher>(handle, algorithm);
}

}  // namespace velquist::bench
