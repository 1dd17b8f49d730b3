// Debian installs both the umbrella header and the per-module one; older packages only the latter.
#if __has_include(<isa-l.h>)
#include <isa-l.h>
#else
#include <isa-l/crc.h>
#endif

#include "algo/hash_algorithm.h"
#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

// crc32_gzip_refl is ISA-L's reflected CRC-32 (the one of gzip and zlib); it inverts on entry and
// exit itself, so a running value starts at 0 like zlib's.
class IsalCrc32 final : public Hasher {
  public:
    void Begin() override { crc = 0; }
    void Update(const uint8_t* data, size_t length) override {
        crc = crc32_gzip_refl(crc, data, length);
    }
    void Finish(uint8_t* digest) override { StoreBe32(digest, crc); }

  private:
    uint32_t crc = 0;
};

}  // namespace

std::string IsalVersion() {
#ifdef ISAL_MAJOR_VERSION
    return std::to_string(ISAL_MAJOR_VERSION) + "." + std::to_string(ISAL_MINOR_VERSION) + "." +
           std::to_string(ISAL_PATCH_VERSION);
#else
    return "version unknown";
#endif
}

std::unique_ptr<Hasher> CreateIsalCrc32() {
    return std::make_unique<IsalCrc32>();
}

}  // namespace velquist::bench
