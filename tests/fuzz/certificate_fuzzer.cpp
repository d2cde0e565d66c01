// Fuzz target: the signer of a signed program file and the full check of a
// downloaded installer. The check is pinned to the input's own signer
// certificate, so that it goes past the pin to the signature and the file
// digest.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/common/certificate_info.h"
#include "platform/crypto/digest.h"
#include "tests/fuzz/fuzz_support.h"

// OpenSSL 3.0's PKCS7_verify does not free its copy of a memory content BIO
// when it cannot set up the digests a damaged signature names (about 270
// bytes per refused file). The library is built without frame pointers, so
// its allocations are recorded with whole stacks for the suppression to see
// where they were made.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=12";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:PKCS7_verify\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::CMemoryInputFile file;
    file.Fill(std::span<const BYTE>(data, size));

    CCertificateInfo info;
    const BOOL loaded = info.Load(file.GetPath());
    if (!loaded && !info.m_signerCertificate.empty())
        fuzz::Fail("a refused signature left its signer behind");
    const std::vector<BYTE> pin = crypto::Digest(crypto::DigestAlgorithm::Sha256, {info.m_signerCertificate});
    CheckSignerCertificate(file.GetPath(), pin);
    return 0;
}
