#include "bench/reference_adapters.h"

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
    };
    return adapters;
}

}  // namespace velquist::bench
