#include "foundation/common/md5_hash.h"

#include <algorithm>
#include <vector>

#include "platform/core/text.h"
#include "platform/crypto/digest.h"

namespace {

std::array<BYTE, CMD5Hash::kSize> Md5(std::span<const BYTE> bytes)
{
    // The digest only fails when the library cannot allocate its state; it
    // then stays all zero, which matches no real input.
    std::array<BYTE, CMD5Hash::kSize> digest{};
    const std::vector<BYTE> computed = crypto::Digest(crypto::DigestAlgorithm::Md5, {bytes});
    if (computed.size() == digest.size())
        std::copy(computed.begin(), computed.end(), digest.begin());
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
