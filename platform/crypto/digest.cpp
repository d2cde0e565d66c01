/*
 * Computes message digests through OpenSSL's EVP interface, feeding the parts in order. Also
 * compares byte strings in a time that does not depend on their contents.
 */
#include "platform/crypto/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace crypto {

namespace {

const EVP_MD* Algorithm(DigestAlgorithm algorithm)
{
    switch (algorithm) {
    case DigestAlgorithm::Md5: return EVP_md5();
    case DigestAlgorithm::Sha256: return EVP_sha256();
    case DigestAlgorithm::Sha384: return EVP_sha384();
    case DigestAlgorithm::Sha512: return EVP_sha512();
    }
    // An enum value outside the four cases yields null, so Digest returns empty.
    return nullptr;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

std::vector<BYTE> Digest(DigestAlgorithm algorithm, std::initializer_list<std::span<const BYTE>> parts)
{
    const EVP_MD* md = Algorithm(algorithm);
    std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
    if (!md || !ctx || !EVP_DigestInit_ex(ctx.get(), md, nullptr))
        return {};
    for (std::span<const BYTE> part : parts)
        if (!part.empty() && !EVP_DigestUpdate(ctx.get(), part.data(), part.size()))
            return {};
    // The buffer is sized for the largest digest, then trimmed to the length the algorithm wrote.
    std::vector<BYTE> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(ctx.get(), digest.data(), &length))
        return {};
    digest.resize(length);
    return digest;
}

bool EqualInConstantTime(std::span<const BYTE> a, std::span<const BYTE> b)
{
    // Unequal sizes return at once; only the contents are compared in constant time, and empty
    // spans skip the call.
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace crypto
