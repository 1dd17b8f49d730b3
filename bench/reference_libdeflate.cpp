#include <libdeflate.h>

#include "algo/hash_algorithm.h"
#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

class LibdeflateCrc32 final : public Hasher {
  public:
    void Begin() override { crc = 0; }
    void Update(const uint8_t* data, size_t length) override {
        crc = libdeflate_crc32(crc, data, length);
    }
    void Finish(uint8_t* digest) override { StoreBe32(digest, crc); }

  private:
    uint32_t crc = 0;
};

}  // namespace

std::string LibdeflateVersion() {
    return LIBDEFLATE_VERSION_STRING;
}

std::unique_ptr<Hasher> CreateLibdeflateCrc32() {
    return std::make_unique<LibdeflateCrc32>();
}

}  // namespace velquist::bench
