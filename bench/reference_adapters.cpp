#include "bench/reference_adapters.h"

// Only the constants that name algorithms come from these headers; the calls live in the adapter
// files.
#if VELQUIST_BENCH_GCRYPT
#include <gcrypt.h>
#endif
#if VELQUIST_BENCH_RHASH
#include <rhash.h>
#endif
#if VELQUIST_BENCH_MHASH
#include <mhash.h>
#endif

namespace velquist::bench {

const std::vector<ReferenceLibrary>& ReferenceLibraries() {
    static const std::vector<ReferenceLibrary> libraries = {
#if VELQUIST_BENCH_OPENSSL
        {"openssl", &OpensslVersion},
#endif
#if VELQUIST_BENCH_ZLIB
        {"zlib", &ZlibVersion},
#endif
#if VELQUIST_BENCH_LIBDEFLATE
        {"libdeflate", &LibdeflateVersion},
#endif
#if VELQUIST_BENCH_ISAL
        {"isa-l", &IsalVersion},
#endif
#if VELQUIST_BENCH_GCRYPT
        {"libgcrypt", &GcryptVersion},
#endif
#if VELQUIST_BENCH_NETTLE
        {"nettle", &NettleVersion},
#endif
#if VELQUIST_BENCH_BOTAN
        {"botan", &BotanVersion},
#endif
#if VELQUIST_BENCH_RHASH
        {"librhash", &RhashVersion},
#endif
#if VELQUIST_BENCH_MHASH
        {"mhash", &MhashVersion},
#endif
#if VELQUIST_BENCH_CRYPTOPP
        {"crypto++", &CryptoppVersion},
#endif
#if VELQUIST_BENCH_XXHASH
        {"libxxhash", &XxhashVersion},
#endif
    };
    return libraries;
}

const std::vector<ReferenceAdapter>& ReferenceAdapters() {
    static const std::vector<ReferenceAdapter> adapters = {
#if VELQUIST_BENCH_OPENSSL
        {"openssl", AlgoMd5, [] { return CreateOpensslHasher("MD5"); }},
        {"openssl", AlgoSha1, [] { return CreateOpensslHasher("SHA1"); }},
        {"openssl", AlgoSha256, [] { return CreateOpensslHasher("SHA256"); }},
        {"openssl", AlgoSha384, [] { return CreateOpensslHasher("SHA384"); }},
        {"openssl", AlgoSha512, [] { return CreateOpensslHasher("SHA512"); }},
        {"openssl", AlgoRipemd160, [] { return CreateOpensslHasher("RIPEMD160"); }},
        {"openssl", AlgoBlake2b, [] { return CreateOpensslHasher("BLAKE2B-512"); }},
        {"openssl", AlgoSha224, [] { return CreateOpensslHasher("SHA224"); }},
        {"openssl", AlgoSha3_224, [] { return CreateOpensslHasher("SHA3-224"); }},
        {"openssl", AlgoSha3_256, [] { return CreateOpensslHasher("SHA3-256"); }},
        {"openssl", AlgoSha3_384, [] { return CreateOpensslHasher("SHA3-384"); }},
        {"openssl", AlgoSha3_512, [] { return CreateOpensslHasher("SHA3-512"); }},
#endif
#if VELQUIST_BENCH_ZLIB
        {"zlib", AlgoCrc32, &CreateZlibCrc32},
#endif
#if VELQUIST_BENCH_LIBDEFLATE
        {"libdeflate", AlgoCrc32, &CreateLibdeflateCrc32},
#endif
#if VELQUIST_BENCH_ISAL
        {"isa-l", AlgoCrc32, &CreateIsalCrc32},
#endif
#if VELQUIST_BENCH_GCRYPT
        {"libgcrypt", AlgoMd5, [] { return CreateGcryptHasher(GCRY_MD_MD5); }},
        {"libgcrypt", AlgoSha1, [] { return CreateGcryptHasher(GCRY_MD_SHA1); }},
        {"libgcrypt", AlgoSha256, [] { return CreateGcryptHasher(GCRY_MD_SHA256); }},
        {"libgcrypt", AlgoSha384, [] { return CreateGcryptHasher(GCRY_MD_SHA384); }},
        {"libgcrypt", AlgoSha512, [] { return CreateGcryptHasher(GCRY_MD_SHA512); }},
        {"libgcrypt", AlgoRipemd160, [] { return CreateGcryptHasher(GCRY_MD_RMD160); }},
        {"libgcrypt", AlgoBlake2b, [] { return CreateGcryptHasher(GCRY_MD_BLAKE2B_512); }},
        {"libgcrypt", AlgoSha224, [] { return CreateGcryptHasher(GCRY_MD_SHA224); }},
        {"libgcrypt", AlgoSha3_256, [] { return CreateGcryptHasher(GCRY_MD_SHA3_256); }},
#endif
#if VELQUIST_BENCH_NETTLE
        {"nettle", AlgoMd5, [] { return CreateNettleHasher(AlgoMd5); }},
        {"nettle", AlgoSha1, [] { return CreateNettleHasher(AlgoSha1); }},
        {"nettle", AlgoSha256, [] { return CreateNettleHasher(AlgoSha256); }},
        {"nettle", AlgoSha384, [] { return CreateNettleHasher(AlgoSha384); }},
        {"nettle", AlgoSha512, [] { return CreateNettleHasher(AlgoSha512); }},
        {"nettle", AlgoRipemd160, [] { return CreateNettleHasher(AlgoRipemd160); }},
#endif
#if VELQUIST_BENCH_BOTAN
        {"botan", AlgoRipemd160, [] { return CreateBotanHasher("RIPEMD-160"); }},
        {"botan", AlgoBlake2b, [] { return CreateBotanHasher("BLAKE2b(512)"); }},
#endif
#if VELQUIST_BENCH_RHASH
        {"librhash", AlgoRipemd160, [] { return CreateRhashHasher(RHASH_RIPEMD160); }},
#endif
#if VELQUIST_BENCH_MHASH
        {"mhash", AlgoRipemd128, [] { return CreateMhashHasher(MHASH_RIPEMD128); }},
        {"mhash", AlgoRipemd160, [] { return CreateMhashHasher(MHASH_RIPEMD160); }},
        {"mhash", AlgoRipemd256, [] { return CreateMhashHasher(MHASH_RIPEMD256); }},
        {"mhash", AlgoRipemd320, [] { return CreateMhashHasher(MHASH_RIPEMD320); }},
#endif
#if VELQUIST_BENCH_CRYPTOPP
        {"crypto++", AlgoRipemd128, [] { return CreateCryptoppHasher(AlgoRipemd128); }},
        {"crypto++", AlgoRipemd160, [] { return CreateCryptoppHasher(AlgoRipemd160); }},
        {"crypto++", AlgoRipemd256, [] { return CreateCryptoppHasher(AlgoRipemd256); }},
        {"crypto++", AlgoRipemd320, [] { return CreateCryptoppHasher(AlgoRipemd320); }},
#endif
#if VELQUIST_BENCH_XXHASH
        {"libxxhash", AlgoXxh32, [] { return CreateXxhashHasher(AlgoXxh32); }},
        {"libxxhash", AlgoXxh64, [] { return CreateXxhashHasher(AlgoXxh64); }},
        {"libxxhash", AlgoXxh3_64, [] { return CreateXxhashHasher(AlgoXxh3_64); }},
        {"libxxhash", AlgoXxh128, [] { return CreateXxhashHasher(AlgoXxh128); }},
#endif
    };
    return adapters;
}

}  // namespace velquist::bench
