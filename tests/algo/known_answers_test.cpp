// Known answers from the published test vectors of each algorithm (the CRC values from the
// CRC catalogue's check value and the vectors of its standard). Kept apart from the classes'
// own self-tests so that a self-test that wrongly passes cannot hide a wrong digest.
#include <gtest/gtest.h>

#include <string>

#include "algo/algorithm_set.h"

namespace velquist {
namespace {

enum Input { kEmpty, kAbc, k56, k112, kAlphabet, k62, k80, kMillion, kCheck };

std::string InputText(Input input) {
    switch (input) {
        case kEmpty: return "";
        case kAbc: return "abc";
        case k56: return "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
        case k112:
            return "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnop"
                   "qklmnopqrlmnopqrsmnopqrstnopqrstu";
        case kAlphabet: return "abcdefghijklmnopqrstuvwxyz";
        case k62: return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        case k80: return "1234567890123456789012345678901234567890"
                         "1234567890123456789012345678901234567890";
        case kMillion: return std::string(1000000, 'a');
        case kCheck: return "123456789";
    }
    return {};
}

struct KnownAnswer {
    AlgorithmId id;
    Input input;
    const char* hex;
};

const KnownAnswer kKnownAnswers[] = {
    {AlgoCrc16, kCheck, "6f91"},
    {AlgoCrc32, kCheck, "cbf43926"},
    {AlgoCrc16, kEmpty, "ffff"},
    {AlgoCrc32, kEmpty, "00000000"},
    {AlgoCrc16, kAbc, "61da"},
    {AlgoCrc32, kAbc, "352441c2"},
    {AlgoCrc16, k56, "463a"},
    {AlgoCrc32, k56, "171a3f5f"},
    {AlgoCrc16, kMillion, "48e4"},
    {AlgoCrc32, kMillion, "dc25bfbc"},
    {AlgoMd5, kEmpty, "d41d8cd98f00b204e9800998ecf8427e"},
    {AlgoMd5, kAbc, "900150983cd24fb0d6963f7d28e17f72"},
    {AlgoMd5, k62, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {AlgoMd5, k80, "57edf4a22be3c955ac49da2e2107b67a"},
    {AlgoMd5, kMillion, "7707d6ae4e027c70eea2a935c2296f21"},
    {AlgoSha1, kEmpty, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {AlgoSha1, kAbc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {AlgoSha1, k56, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {AlgoSha1, kMillion, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {AlgoSha256, kEmpty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {AlgoSha256, kAbc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {AlgoSha256, k56, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {AlgoSha256, kMillion, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {AlgoSha384, kEmpty, "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
    {AlgoSha384, kAbc, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {AlgoSha384, k112, "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {AlgoSha384, kMillion, "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
    {AlgoSha512, kEmpty, "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
    {AlgoSha512, kAbc, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {AlgoSha512, k112, "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    {AlgoSha512, kMillion, "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    {AlgoRipemd128, kEmpty, "cdf26213a150dc3ecb610f18f6b38b46"},
    {AlgoRipemd128, kAbc, "c14a12199c66e4ba84636b0f69144c77"},
    {AlgoRipemd128, kAlphabet, "fd2aa607f71dc8f510714922b371834e"},
    {AlgoRipemd128, k56, "a1aa0689d0fafa2ddc22e88b49133a06"},
    {AlgoRipemd128, k62, "d1e959eb179c911faea4624c60c5c702"},
    {AlgoRipemd128, k80, "3f45ef194732c2dbb2c4a2c769795fa3"},
    {AlgoRipemd128, kMillion, "4a7f5723f954eba1216c9d8f6320431f"},
    {AlgoRipemd160, kEmpty, "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
    {AlgoRipemd160, kAbc, "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {AlgoRipemd160, kAlphabet, "f71c27109c692c1b56bbdceb5b9d2865b3708dbc"},
    {AlgoRipemd160, k56, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
    {AlgoRipemd160, k62, "b0e20b6e3116640286ed3a87a5713079b21f5189"},
    {AlgoRipemd160, k80, "9b752e45573d4b39f4dbd3323cab82bf63326bfb"},
    {AlgoRipemd160, kMillion, "52783243c1697bdbe16d37f97f68f08325dc1528"},
    {AlgoRipemd256, kEmpty, "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
    {AlgoRipemd256, kAbc, "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    {AlgoRipemd256, kAlphabet, "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133"},
    {AlgoRipemd256, k56, "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f"},
    {AlgoRipemd256, k62, "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8"},
    {AlgoRipemd256, k80, "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
    {AlgoRipemd256, kMillion, "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"},
    {AlgoRipemd320, kEmpty, "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8"},
    {AlgoRipemd320, kAbc, "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
    {AlgoRipemd320, kAlphabet, "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009"},
    {AlgoRipemd320, k56, "d034a7950cf722021ba4b84df769a5de2060e259df4c9bb4a4268c0e935bbc7470a969c9d072a1ac"},
    {AlgoRipemd320, k62, "ed544940c86d67f250d232c30b7b3e5770e0c60c8cb9a4cafe3b11388af9920e1b99230b843c86a4"},
    {AlgoRipemd320, k80, "557888af5f6d8ed62ab66945c6d2a0a47ecd5341e915eb8fea1d0524955f825dc717e4a008ab2d42"},
    {AlgoRipemd320, kMillion, "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66"},
};

TEST(KnownAnswers, EveryAlgorithmGivesThePublishedDigest) {
    for (const KnownAnswer& k : kKnownAnswers) {
        auto algorithm = CreateAlgorithm(k.id);
        ASSERT_NE(algorithm, nullptr);
        const std::string text = InputText(k.input);
        algorithm->Update(text.data(), static_cast<uint32_t>(text.size()));
        char hex[2 * HashAlgorithm::kMaxDigestSize + 1];
        algorithm->GetHexDigest(hex, true);
        EXPECT_STREQ(hex, k.hex) << algorithm->GetName(nullptr) << " of input " << k.input;
    }
}

TEST(KnownAnswers, EveryAlgorithmPassesItsSelfTest) {
    for (const AlgorithmDescriptor& d : kAlgorithms) {
        EXPECT_TRUE(d.create()->SelfTest()) << d.name;
    }
}

}  // namespace
}  // namespace velquist
