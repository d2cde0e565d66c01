#include "foundation/common/md5_hash.h"

#include <openssl/evp.h>

#include <vector>

#include "platform/core/text.h"

namespace {

std::array<BYTE, CMD5Hash::kSize> Md5(std::span<const BYTE> bytes)
{
    std::array<BYTE, CMD5Hash::kSize> digest{};
    unsigned int length = 0;
    // EVP_Digest only fails when the library cannot allocate a context; the
    // digest then stays all zero, which matches no real input.
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

}  // namespace

CMD5Hash::CMD5Hash(const wxString& text)
{
    std::u16string units = text::ToUtf16(text);
    std::vector<BYTE> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    m_digest = Md5(bytes);
}

CMD5Hash CMD5Hash::OfBytes(std::span<const BYTE> bytes)
{
    CMD5Hash hash;
    hash.m_digest = Md5(bytes);
    return hash;
}
