#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "algo/sha256.h"
#include "algo/sha512.h"

namespace velquist {
namespace {

// Message bytes i * 31 + 7 (mod 256): not one repeated byte, so a word loaded in the wrong order
// or from the wrong offset changes the digest.
std::vector<uint8_t> Pattern(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

std::string Hex(const uint8_t* digest, size_t size) {
    std::string text(2 * size + 1, '\0');
    HexEncode(text.data(), digest, size, true);
    text.pop_back();
    return text;
}

std::string FinalHex(const HashAlgorithm& algorithm) {
    uint8_t digest[HashAlgorithm::kMaxDigestSize];
    algorithm.Final(digest);
    return Hex(digest, algorithm.GetDigestSize());
}

std::vector<std::unique_ptr<HashAlgorithm>> AllSha2() {
    std::vector<std::unique_ptr<HashAlgorithm>> all;
    all.push_back(std::make_unique<Sha256>());
    all.push_back(std::make_unique<Sha384>());
    all.push_back(std::make_unique<Sha512>());
    return all;
}

TEST(Sha2, SelfTestsPass) {
    for (auto& algorithm : AllSha2())
        EXPECT_TRUE(algorithm->SelfTest()) << algorithm->GetName(nullptr);
}

// Lengths around the point where the padding needs a second block: a tail of 55 (SHA-256) or
// 111 (SHA-384/512) bytes still takes the 0x80 marker and the bit count in its own block, one
// byte more does not. Digests from sha256sum, sha384sum and sha512sum over Pattern(length).
struct PaddingCase {
    size_t length;
    const char* sha256;
    const char* sha384;
    const char* sha512;
};

constexpr PaddingCase kPaddingCases[] = {
    {55, "8aa994584139d128848eeebc4e815639ba5ab6e6e39574195a63ac4f14f7c43b",
     "c3fc2efb3f7f03957fed594638fc1a9e5b790844913e7fd43ad29a26bd5e5aaf494a137cc3f282d73e778d77d3c1c"
     "036",
     "330eb5e81b4d722cae1e0efbf883efb180c3e346d2b3b797dafc90409583ed35af65dc2d7974a353f0c21663e196b"
     "60d3ee5a2c70c50b7b3bccdb93a5dbce6bf"},
    {56, "ad574708f75c044c9b85de64cb568ee7711ff4f36448c6242f053ba8f6cc2b63",
     "29d62ede666ed78653a8f02f92eb8a02b4b627d15f0e6d61291f63b0ec159586316fbe3f2450d01c82d86e52ae754"
     "483",
     "1b5b63bfd5420b2dc480abce3dbdb3e19e5f9d4fabffba7764883937eaae878a55362c938c141712c44c3076c3fab"
     "b2c60814c2994c311c33049a8d6de2a8898"},
    {63, "280ed3e8ff1df845b2e7dfe6ac6cee817bef20e783cc65abc41b818b4d2fe076",
     "cd8621421f3eca8f41d9d35b21009846018e276278195798fb84e46700baddd94dd0ae8e8230d1f3bac66997fb62a"
     "369",
     "b16f76c30db64b5ee1ef166d2d37e13ff6cee9fd88bae9ba283cd58e0a2133b220a76db56279406461f84ce2cffd1"
     "d116d38fd9f38fc5df18770a987ff695499"},
    {64, "c6ab9724ade5b6a7a1edfffb12f3aa9181351355af8fd08c919952ad211339dd",
     "5a7c058de8f3c7e5eb66aca0f99b51860f936baca131c77d90de19fa1bbf7c208408b6dbe4354a9b279ef4eab09ac"
     "d6e",
     "4c7aba3659929c4fd87604c532a3b5f174d0626b2d661dbbbfac76c97a49a5a7789d2c68324c754f66bf629fa7205"
     "4f334feaad8b1cf4c885ae03a1e634afc18"},
    {111, "dd1413178fb627f9abbc041ffe39c44aa7aaa0e2e6d2ca5c4528ac7073a2da45",
     "5922d169e553267e1846ae2128a026407faf487dab98dfb383e751d3846f82f6edbe70b48b6202327516159d340c5"
     "6a9",
     "da780d8338a8a920ceb6892cb4ecbb0cc0c66956269aadd5dd0f48790a00857bd975890f3b2955a317738cc7a7708"
     "20c29f922ffbc22020f1909d594cc987d1b"},
    {112, "a65c92dac124062d0ab951a42773cb04fc98d1d4bf8897b176f8cff3509d379e",
     "b42aff1d6d298152801480cb2b5851c32afe5e5fbae583b0a9b52fe955440c3f276fd812c0f4439cf94c3f9e03068"
     "a21",
     "053182f7fa4e59f8636e415a77ed4fdc650f0a43834c9d35adf899599c3ab9c4153f02ff50bd01888060cd36a6fa1"
     "2d9db242fc35164c80135613514186d5843"},
    {127, "192409cd280e14b743642ad1343fbd3e82d9305de72c078117745a679210cc3d",
     "e0cc0da38b3a32572851d199e9e485afe1e62f5c24ac1c7f0b6680a1ea9febbe49d02923617d02074dd2ad70b5671"
     "389",
     "a7a75593826fd37d4e60f6101eabb9f8ab1cf4d5319ebc805266d5da8deb5097de1a235fc5d9d3d73c50ac100ffc7"
     "5089fb454674ab61232091bd19cbdc67396"},
    {128, "cc548ca2dec1f6fe4f58b2e27aa9c7521607df1130d140b55a4dad0665302356",
     "95ab88109cbf117548a8ad35909ffefa175d06a9c42614b9d359548cff5d550b30affb36ff638cd32aa5f5409066c"
     "68a",
     "df007a08f3aaae47e0c92ef840ecd43645ae6098c819f2a4a66174ef1cd49e5c6dfccf0616895e570b7564af641de"
     "5863dff9f89c752913d30cf0ecf678e1635"},
    {239, "92d80349ac78f448912d536f42550abaf5a41ced16c2d8781ab038b57f0a550a",
     "b0e8d8a1df31886ebb4707fbfce9ae5873f3dabcf6e7563f3352c1d837a5923ad7eedfe6b8c6d4a813095a30c352e"
     "b30",
     "38980139aa28f1ccec548e21fd73d927488c4aa749a4b304fe0c5f7797fb80a03bc0557584ef42f47e0d3ff4eee00"
     "11084ac8421cf08dd2cea6a132bcd075c90"},
    {240, "ba56c3138ebb08e71dc4158f1ecbeda5ea11bfee22514861e2b886bfc8db514e",
     "62f145f55197394c113cdf35478b33900a179a2d2f7559f0584f914cc77dc49d631746abddd484e489ce7ab478a69"
     "d20",
     "eb5690f4b1753298de6626f031576ca2b93cec042d597a7a1f9e47534af610f409acb608d88fdaeade8b36fd09a6c"
     "d81f2ff8ec10962e79cd791eebc26d569f5"},
};

TEST(Sha2, PaddingBoundariesMatchCoreutils) {
    for (const PaddingCase& c : kPaddingCases) {
        const std::vector<uint8_t> message = Pattern(c.length);
        const char* expected[] = {c.sha256, c.sha384, c.sha512};
        auto all = AllSha2();
        for (size_t k = 0; k < all.size(); ++k) {
            HashAlgorithm& algorithm = *all[k];
            SCOPED_TRACE(std::string(algorithm.GetName(nullptr)) + " length " +
                         std::to_string(c.length));
            algorithm.Update(message.data(), static_cast<uint32_t>(message.size()));
            EXPECT_EQ(FinalHex(algorithm), expected[k]);
            // Byte by byte, every block is completed in the buffer before it is compressed.
            algorithm.Reset();
            for (uint8_t byte : message) algorithm.Update(&byte, 1);
            EXPECT_EQ(FinalHex(algorithm), expected[k]);
        }
    }
}

// The two share one compression and differ only in the initial value, so a mix-up there shows
// as a SHA-384 digest that repeats the start of the SHA-512 one. Independent digests agree in a
// byte now and then (1 in 256 per byte: lengths 127 and 240 share one each), so a few may match.
TEST(Sha2, Sha384IsNotATruncatedSha512) {
    for (size_t length : {0, 3, 111, 112, 127, 128, 240}) {
        const std::vector<uint8_t> message = Pattern(length);
        Sha384 sha384;
        Sha512 sha512;
        sha384.Update(message.data(), static_cast<uint32_t>(length));
        sha512.Update(message.data(), static_cast<uint32_t>(length));
        uint8_t short384[48];
        uint8_t long512[64];
        sha384.Final(short384);
        sha512.Final(long512);
        int sameBytes = 0;
        for (int i = 0; i < 48; ++i) sameBytes += short384[i] == long512[i];
        EXPECT_LE(sameBytes, 3) << "length " << length;
    }
}

// Pads a message by hand into whole blocks: the bytes, 0x80, zeros, then the bit count
// in a field of blockSize / 8 bytes (8 for SHA-256, 16 for SHA-384/512), most significant byte
// first.
std::vector<uint8_t> PadByHand(std::vector<uint8_t> message, size_t blockSize) {
    const uint64_t bits = uint64_t(message.size()) * 8;
    const size_t countSize = blockSize / 8;
    message.push_back(0x80);
    while (message.size() % blockSize != blockSize - countSize) message.push_back(0);
    message.resize(message.size() + countSize - 8, 0);
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(uint8_t(bits >> shift));
    return message;
}

// The chaining value handed to ProcessBlocks may be a caller's byte area at any address. One
// call must consume every whole block and report the rest without reading it; with no whole
// block nothing is touched.
TEST(Sha2, ProcessBlocksOnUnalignedChainingValue) {
    constexpr uint32_t kSha256Initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    constexpr uint64_t kSha384Initial[8] = {
        0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
        0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4};
    constexpr uint64_t kSha512Initial[8] = {
        0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
        0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    const PaddingCase& c = kPaddingCases[std::size(kPaddingCases) - 1];  // 240 bytes
    struct Case {
        std::unique_ptr<HashAlgorithm> algorithm;
        const void* initial;
        size_t wordSize;
        const char* expected;
    };
    Case cases[3] = {{std::make_unique<Sha256>(), kSha256Initial, 4, c.sha256},
                     {std::make_unique<Sha384>(), kSha384Initial, 8, c.sha384},
                     {std::make_unique<Sha512>(), kSha512Initial, 8, c.sha512}};
    for (Case& k : cases) {
        HashAlgorithm& algorithm = *k.algorithm;
        SCOPED_TRACE(algorithm.GetName(nullptr));
        const uint32_t blockSize = algorithm.GetBlockSize();
        std::vector<uint8_t> data = PadByHand(Pattern(c.length), blockSize);
        const uint32_t whole = static_cast<uint32_t>(data.size());
        data.resize(data.size() + blockSize - 1, 0xEE);  // a tail short of a block

        alignas(8) uint8_t area[1 + 64] = {};
        uint8_t* chaining = area + 1;
        const size_t stateSize = 8 * k.wordSize;
        std::memcpy(chaining, k.initial, stateSize);
        EXPECT_EQ(algorithm.ProcessBlocks(data.data() + whole, chaining, blockSize - 1),
                  blockSize - 1);
        EXPECT_EQ(std::memcmp(chaining, k.initial, stateSize), 0) << "no whole block, yet changed";

        EXPECT_EQ(
            algorithm.ProcessBlocks(data.data(), chaining, static_cast<uint32_t>(data.size())),
            blockSize - 1);
        // The chaining words are native; the digest reads each most significant byte first.
        uint8_t digest[64];
        for (size_t i = 0; i < stateSize; i += k.wordSize)
            for (size_t j = 0; j < k.wordSize; ++j)
                digest[i + j] = chaining[i + k.wordSize - 1 - j];
        EXPECT_EQ(Hex(digest, algorithm.GetDigestSize()), k.expected);
    }
}

}  // namespace
}  // namespace velquist
