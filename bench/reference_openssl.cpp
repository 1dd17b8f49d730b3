#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "bench/reference_adapters.h"

namespace velquist::bench {
namespace {

// A failing EVP call leaves no digest worth measuring; the run cannot continue meaningfully.
void Require(int result, const char* call) {
    if (result == 1) return;
    std::fprintf(stderr, "velquist_bench_algorithms: openssl %s failed\n", call);
    std::exit(1);
}

class OpensslHasher final : public Hasher {
  public:
    OpensslHasher(EVP_MD* md, EVP_MD_CTX* context) : md(md), context(context) {}
    ~OpensslHasher() override {
        EVP_MD_CTX_free(context);
        EVP_MD_free(md);
    }
    OpensslHasher(const OpensslHasher&) = delete;
    OpensslHasher& operator=(const OpensslHasher&) = delete;

    void Begin() override { Require(EVP_DigestInit_ex(context, md, nullptr), "EVP_DigestInit_ex"); }
    void Update(const uint8_t* data, size_t length) override {
        Require(EVP_DigestUpdate(context, data, length), "EVP_DigestUpdate");
    }
    void Finish(uint8_t* digest) override {
        Require(EVP_DigestFinal_ex(context, digest, nullptr), "EVP_DigestFinal_ex");
    }

  private:
    EVP_MD* md;
    EVP_MD_CTX* context;
};

}  // namespace

std::string OpensslVersion() {
    return OpenSSL_version(OPENSSL_VERSION_STRING);
}

std::unique_ptr<Hasher> CreateOpensslHasher(const char* digestName) {
    // Fetched once so that the per-message init does not look the algorithm up again.
    EVP_MD* md = EVP_MD_fetch(nullptr, digestName, nullptr);
    if (md == nullptr) {
        ERR_clear_error();  // RIPEMD-160 may live only in the legacy provider
        return nullptr;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (context == nullptr) {
        EVP_MD_free(md);
        return nullptr;
    }
    return std::make_unique<OpensslHasher>(md, context);
}

}  // namespace velquist::bench
