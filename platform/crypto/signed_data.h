#pragma once
// PKCS #7 SignedData structures (the signature format of signed program
// files): what they say about their signer, and the check of the signature.
// Nothing here consults a trust store or builds a certificate chain; the
// caller decides whom to trust. Stateless: any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

namespace crypto {

// Read from a SignedData structure without checking anything.
struct SignedDataInfo {
    size_t signerCount = 0;
    // The signed content's type as a dotted object id, and its value as one
    // encoded item (empty unless the value is a SEQUENCE).
    std::string contentType;
    std::vector<BYTE> content;
    // The first value of the first signer's signed attribute asked for, as
    // one encoded item; empty when absent or not a SEQUENCE.
    std::vector<BYTE> signedAttribute;
    // The certificate that the first signer names by issuer and serial
    // number, when the structure carries it: its encoding (DER), its serial
    // number as encoded (most significant byte first) and the simple display
    // names (common name, else organisational unit, organisation or e-mail
    // address) of its issuer and subject.
    std::vector<BYTE> signerCertificate;
    std::vector<BYTE> serialNumber;
    wxString issuerName;
    wxString subjectName;
};

// Nothing when the bytes are no SignedData structure with content.
std::optional<SignedDataInfo> ReadSignedData(std::span<const BYTE> der, std::string_view attributeOid);

// TRUE when the structure has exactly one signer, carries that signer's
// certificate, and the signature over `content` verifies with it. On success
// `signerCertificate` receives that certificate's encoding.
bool VerifySignedData(std::span<const BYTE> der, std::span<const BYTE> content,
                      std::vector<BYTE>* signerCertificate);

// The dotted text of an encoded object id (one whole item: tag 06, length,
// value); empty when it cannot be read.
std::string ObjectIdText(std::span<const BYTE> encodedOid);

}  // namespace crypto
