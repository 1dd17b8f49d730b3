#include <zlib.h>

#include "algo/hash_algorithm.h"
#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

class ZlibCrc32 final : public Hasher {
  public:
    void Begin() override { crc = crc32(0, nullptr, 0); }
    void Update(const uint8_t* data, size_t length) override {
        crc = crc32(crc, data, static_cast<uInt>(length));  // chunks never exceed 64 KiB
    }
    void Finish(uint8_t* digest) override { StoreBe32(digest, static_cast<uint32_t>(crc)); }

  private:
    uLong crc = 0;
};

}  // namespace

std::string ZlibVersion() {
    return zlibVersion();
}

std::unique_ptr<Hasher> CreateZlibCrc32() {
    return std::make_unique<ZlibCrc32>();
}

}  // namespace velquist::bench
