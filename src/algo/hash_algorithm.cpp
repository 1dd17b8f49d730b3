#include "algo/hash_algorithm.h"

#include <cstring>
#include <memory>

namespace velquist {

void HashAlgorithm::Reset() {
    buffered = 0;
    totalBytes = 0;
}

void HashAlgorithm::Update(const void* data, uint32_t length) {
    if (length == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    totalBytes += length;
    if (buffered > 0) {
        const uint32_t blockSize = GetBlockSize();
        if (buffered + length < blockSize) {
            std::memcpy(buffer + buffered, p, length);
            buffered += length;
            return;
        }
        const uint32_t fill = blockSize - buffered;
        std::memcpy(buffer + buffered, p, fill);
        Process(buffer, blockSize);
        buffered = 0;
        p += fill;
        length -= fill;
        if (length == 0) return;
    }
    // Whole blocks are compressed straight from the caller's memory; only the tail is copied.
    const uint32_t rest = Process(p, length);
    if (rest > 0) {
        std::memcpy(buffer, p + length - rest, rest);
        buffered = rest;
    }
}

void HashAlgorithm::TakeDigest(uint8_t* digest) {
    Final(digest);
    Reset();
}

void HashAlgorithm::GetHexDigest(char* text, bool lowercase) {
    uint8_t digest[1024];
    Final(digest);
    Reset();
    HexEncode(text, digest, GetDigestSize(), lowercase);
}

int32_t HashAlgorithm::CompareHexDigest(const char* text) {
    const uint32_t size = GetDigestSize();
    uint8_t expected[1024];
    if (ParseHexBytes(text, expected) != size) return -10000;
    uint8_t computed[1024];
    Final(computed);
    Reset();
    for (uint32_t i = 0; i < size; ++i) {
        if (computed[i] != expected[i]) return computed[i] < expected[i] ? -1 : 1;
    }
    return 0;
}

bool HashAlgorithm::RunSelfTest(const char* emptyHex, const TestVector* vectors,
                                size_t vectorCount, const char* millionHex) {
    Reset();
    if (CompareHexDigest(emptyHex) != 0) return false;
    for (size_t i = 0; i < vectorCount; ++i) {
        Reset();
        Update(vectors[i].text, static_cast<uint32_t>(std::strlen(vectors[i].text)));
        if (CompareHexDigest(vectors[i].expectedHex) != 0) return false;
    }
    Reset();
    constexpr uint32_t kMillion = 1000000;
    {
        auto million = std::make_unique<uint8_t[]>(kMillion);
        std::memset(million.get(), 'a', kMillion);
        Update(million.get(), kMillion);
    }
    return CompareHexDigest(millionHex) == 0;
}

void HexEncode(char* text, const uint8_t* bytes, size_t length, bool lowercase) {
    const char* digits = lowercase ? "0123456789abcdef" : "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    text[2 * length] = '\0';
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

uint32_t ParseHexBytes(const char* text, uint8_t* bytes) {
    uint32_t count = 0;
    while (count < 1024 && text[0] != '\0') {
        const int high = HexValue(text[0]);
        if (high < 0) break;
        const int low = HexValue(text[1]);  // text[1] may be the NUL, which is no digit
        if (low < 0) break;
        bytes[count++] = static_cast<uint8_t>(high << 4 | low);
        text += 2;
    }
    return count;
}

}  // namespace velquist
