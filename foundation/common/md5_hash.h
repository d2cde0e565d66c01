#pragma once
// MD5 digest of a text, taken over the text's UTF-16 code units written as
// little-endian byte pairs (no terminator). Digests are compared as 16 bytes;
// there is no text form. A plain value: any thread.

#include <array>
#include <span>

#include <wx/string.h>

#include "platform/core/types.h"

class CMD5Hash {
public:
    static constexpr size_t kSize = 16;

    explicit CMD5Hash(const wxString& text);
    virtual ~CMD5Hash() = default;

    // Digest of raw bytes (a certificate's encoding, for instance).
    static CMD5Hash OfBytes(std::span<const BYTE> bytes);

    const std::array<BYTE, kSize>& GetDigest() const { return m_digest; }
    friend bool operator==(const CMD5Hash& a, const CMD5Hash& b) { return a.m_digest == b.m_digest; }

private:
    CMD5Hash() = default;
    std::array<BYTE, kSize> m_digest{};
};
