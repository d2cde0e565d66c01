#include "foundation/common/certificate_info.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/text.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/signed_data.h"

namespace {

// Largest file read for a check: far above any installer, small enough to hold.
constexpr size_t kMaxFileSize = size_t{1} << 30;

constexpr WORD kImageFileMachineOptional32 = 0x10B;
constexpr WORD kImageFileMachineOptional64 = 0x20B;
constexpr size_t kSecurityDirectoryIndex = 4;
constexpr WORD kWinCertRevision2 = 0x0200;
constexpr WORD kWinCertTypePkcsSignedData = 0x0002;

constexpr const char* kSpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
constexpr const char* kSpcPeImageDataOid = "1.3.6.1.4.1.311.2.1.15";
constexpr const char* kSpcSpOpusInfoOid = "1.3.6.1.4.1.311.2.1.12";

std::optional<std::vector<BYTE>> ReadWholeFile(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxFileSize)
        return std::nullopt;
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

WORD Word(std::span<const BYTE> b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }
DWORD Dword(std::span<const BYTE> b, size_t at) { return Word(b, at) | (static_cast<DWORD>(Word(b, at + 2)) << 16); }

// Where the pieces of a signed PE file lie. Every offset has been checked
// against the file's size.
struct PeLayout {
    size_t checksumOffset = 0;           // 4 bytes, left out of the digest
    size_t securityEntryOffset = 0;      // 8 bytes, left out of the digest
    size_t certificateTableOffset = 0;   // the table runs to the end of the file
    std::span<const BYTE> signature;     // the PKCS #7 bytes of the first certificate entry
};

std::optional<PeLayout> ParsePe(std::span<const BYTE> file)
{
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z')
        return std::nullopt;
    const size_t peOffset = Dword(file, 0x3C);
    // PE signature + file header (20 bytes) must fit.
    if (peOffset > file.size() || file.size() - peOffset < 24)
        return std::nullopt;
    if (file[peOffset] != 'P' || file[peOffset + 1] != 'E' || file[peOffset + 2] != 0 || file[peOffset + 3] != 0)
        return std::nullopt;
    const size_t optionalSize = Word(file, peOffset + 4 + 16);
    const size_t optional = peOffset + 24;
    if (optionalSize > file.size() - optional || optionalSize < 2)
        return std::nullopt;
    const WORD magic = Word(file, optional);
    size_t rvaCountOffset;
    if (magic == kImageFileMachineOptional32)
        rvaCountOffset = 92;
    else if (magic == kImageFileMachineOptional64)
        rvaCountOffset = 108;
    else
        return std::nullopt;
    const size_t directories = rvaCountOffset + 4;
    const size_t securityEntry = directories + kSecurityDirectoryIndex * 8;
    if (optionalSize < securityEntry + 8 || Dword(file, optional + rvaCountOffset) <= kSecurityDirectoryIndex)
        return std::nullopt;

    PeLayout layout;
    layout.checksumOffset = optional + 64;
    layout.securityEntryOffset = optional + securityEntry;
    const size_t tableOffset = Dword(file, layout.securityEntryOffset);
    const size_t tableSize = Dword(file, layout.securityEntryOffset + 4);
    // The table must be the file's last part: bytes appended behind a
    // signature are not covered by it and are refused.
    if (tableOffset == 0 || tableSize < 8 || tableOffset < layout.securityEntryOffset + 8 ||
        tableOffset > file.size() || tableSize != file.size() - tableOffset)
        return std::nullopt;
    const size_t entryLength = Dword(file, tableOffset);
    if (entryLength < 8 || entryLength > tableSize || Word(file, tableOffset + 4) != kWinCertRevision2 ||
        Word(file, tableOffset + 6) != kWinCertTypePkcsSignedData)
        return std::nullopt;
    layout.certificateTableOffset = tableOffset;
    layout.signature = file.subspan(tableOffset + 8, entryLength - 8);
    return layout;
}

// A minimal reader of DER tag-length-value items, for the two small
// Authenticode structures inside the signature.
struct Der {
    std::span<const BYTE> rest;

    // Reads the next item; FALSE at the end or on a malformed length.
    bool Next(BYTE* tag, std::span<const BYTE>* content, std::span<const BYTE>* whole = nullptr)
    {
        if (rest.size() < 2)
            return false;
        *tag = rest[0];
        size_t length = rest[1];
        size_t header = 2;
        if (length & 0x80) {
            const size_t count = length & 0x7F;
            if (count == 0 || count > 4 || rest.size() < 2 + count)
                return false;
            length = 0;
            for (size_t i = 0; i < count; ++i)
                length = (length << 8) | rest[2 + i];
            header += count;
        }
        if (length > rest.size() - header)
            return false;
        *content = rest.subspan(header, length);
        if (whole)
            *whole = rest.subspan(0, header + length);
        rest = rest.subspan(header + length);
        return true;
    }
};

// SpcString: [0] BMPString or [1] IA5String, implicitly tagged.
wxString SpcString(std::span<const BYTE> encoded)
{
    Der der{encoded};
    BYTE tag;
    std::span<const BYTE> content;
    if (!der.Next(&tag, &content))
        return wxString();
    if (tag == 0x80) {
        std::u16string units;
        for (size_t i = 0; i + 1 < content.size(); i += 2)
            units.push_back(static_cast<char16_t>((content[i] << 8) | content[i + 1]));
        return text::FromUtf16(units);
    }
    if (tag == 0x81)
        return text::FromLatin1(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    return wxString();
}

// SpcLink: [0] URL (IA5String), [1] moniker (no text), [2] file (explicit SpcString).
wxString SpcLink(std::span<const BYTE> encoded)
{
    Der der{encoded};
    BYTE tag;
    std::span<const BYTE> content;
    if (!der.Next(&tag, &content))
        return wxString();
    if (tag == 0x80)
        return text::FromLatin1(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    if (tag == 0xA2)
        return SpcString(content);
    return wxString();
}

// The publisher-information attribute: SEQUENCE { [0] program name, [1] more
// information link, [2] publisher link }, each optional and explicitly tagged.
void ReadOpusInfo(std::span<const BYTE> encoded, CCertificateInfo* info)
{
    Der outer{encoded};
    BYTE tag;
    std::span<const BYTE> sequence;
    if (!outer.Next(&tag, &sequence) || tag != 0x30)
        return;
    Der fields{sequence};
    std::span<const BYTE> content;
    while (fields.Next(&tag, &content)) {
        if (tag == 0xA0)
            info->m_strProgramName = SpcString(content);
        else if (tag == 0xA1)
            info->m_strMoreInfoLink = SpcLink(content);
        else if (tag == 0xA2)
            info->m_strPublisherLink = SpcLink(content);
    }
}

// The signed content: SpcIndirectDataContent ::= SEQUENCE { data
// SpcAttributeTypeAndOptionalValue, messageDigest DigestInfo }. Gives the
// bytes the signature covers (the sequence's content), the digest algorithm
// and the file digest.
struct IndirectData {
    std::span<const BYTE> signedBytes;
    std::string digestOid;
    std::span<const BYTE> digest;
};

std::optional<IndirectData> ReadIndirectData(const crypto::SignedDataInfo& signedData)
{
    if (signedData.contentType != kSpcIndirectDataOid || signedData.content.empty())
        return std::nullopt;

    IndirectData data;
    Der outer{signedData.content};
    BYTE tag;
    std::span<const BYTE> sequence;
    if (!outer.Next(&tag, &sequence) || tag != 0x30)
        return std::nullopt;
    data.signedBytes = sequence;

    Der fields{sequence};
    std::span<const BYTE> attribute, digestInfo;
    if (!fields.Next(&tag, &attribute) || tag != 0x30 || !fields.Next(&tag, &digestInfo) || tag != 0x30)
        return std::nullopt;

    // The signed content must describe a PE image.
    Der attributeFields{attribute};
    std::span<const BYTE> oid, oidWhole;
    if (!attributeFields.Next(&tag, &oid, &oidWhole) || tag != 0x06 ||
        crypto::ObjectIdText(oidWhole) != kSpcPeImageDataOid)
        return std::nullopt;

    Der digestFields{digestInfo};
    std::span<const BYTE> algorithm, digest;
    if (!digestFields.Next(&tag, &algorithm) || tag != 0x30 || !digestFields.Next(&tag, &digest) || tag != 0x04)
        return std::nullopt;
    Der algorithmFields{algorithm};
    if (!algorithmFields.Next(&tag, &oid, &oidWhole) || tag != 0x06)
        return std::nullopt;
    data.digestOid = crypto::ObjectIdText(oidWhole);
    data.digest = digest;
    return data;
}

// The digest algorithms accepted for the file digest: SHA-256 and stronger.
std::optional<crypto::DigestAlgorithm> AcceptedDigest(const std::string& oid)
{
    if (oid == "2.16.840.1.101.3.4.2.1")
        return crypto::DigestAlgorithm::Sha256;
    if (oid == "2.16.840.1.101.3.4.2.2")
        return crypto::DigestAlgorithm::Sha384;
    if (oid == "2.16.840.1.101.3.4.2.3")
        return crypto::DigestAlgorithm::Sha512;
    return std::nullopt;
}

// The Authenticode digest: the whole file up to the certificate table, less
// the checksum field and the security directory entry.
std::vector<BYTE> FileDigest(std::span<const BYTE> file, const PeLayout& layout, crypto::DigestAlgorithm algorithm)
{
    return crypto::Digest(
        algorithm,
        {file.subspan(0, layout.checksumOffset),
         file.subspan(layout.checksumOffset + 4, layout.securityEntryOffset - layout.checksumOffset - 4),
         file.subspan(layout.securityEntryOffset + 8, layout.certificateTableOffset - layout.securityEntryOffset - 8)});
}

bool PinMatches(std::span<const BYTE> certificate, std::span<const BYTE> pin)
{
    if (certificate.empty() || (pin.size() != 32 && pin.size() != 16))
        return false;
    const auto algorithm = pin.size() == 32 ? crypto::DigestAlgorithm::Sha256 : crypto::DigestAlgorithm::Md5;
    return crypto::EqualInConstantTime(crypto::Digest(algorithm, {certificate}), pin);
}

}  // namespace

void CCertificateInfo::Clear()
{
    m_strProgramName.clear();
    m_strPublisherLink.clear();
    m_strMoreInfoLink.clear();
    m_serialNumber.clear();
    m_strIssuerName.clear();
    m_strSubjectName.clear();
    m_signerCertificate.clear();
}

BOOL CCertificateInfo::Load(const wxString& path)
{
    Clear();
    const std::optional<std::vector<BYTE>> file = ReadWholeFile(path);
    if (!file)
        return FALSE;
    const std::optional<PeLayout> layout = ParsePe(*file);
    if (!layout)
        return FALSE;
    const std::optional<crypto::SignedDataInfo> signedData =
        crypto::ReadSignedData(layout->signature, kSpcSpOpusInfoOid);
    if (!signedData || signedData->signerCount < 1)
        return FALSE;
    if (!signedData->signedAttribute.empty())
        ReadOpusInfo(signedData->signedAttribute, this);
    if (!signedData->signerCertificate.empty()) {
        m_serialNumber.assign(signedData->serialNumber.rbegin(), signedData->serialNumber.rend());
        m_strIssuerName = signedData->issuerName;
        m_strSubjectName = signedData->subjectName;
        m_signerCertificate = signedData->signerCertificate;
    }
    return TRUE;
}

std::span<const BYTE> GetDefaultSignerCertificateDigest() { return {}; }

BOOL CheckSignerCertificate(const wxString& path, std::span<const BYTE> pin)
{
    const std::optional<std::vector<BYTE>> file = ReadWholeFile(path);
    if (!file)
        return FALSE;
    const std::optional<PeLayout> layout = ParsePe(*file);
    if (!layout)
        return FALSE;
    const std::optional<crypto::SignedDataInfo> signedData = crypto::ReadSignedData(layout->signature, {});
    if (!signedData || signedData->signerCount != 1)
        return FALSE;
    const std::optional<IndirectData> indirect = ReadIndirectData(*signedData);
    if (!indirect)
        return FALSE;

    // 1. The signature over the signed content verifies with the certificate
    // of its one signer (the pin replaces any chain of trust, so no chain is
    // built), and 2. that signer is the pinned certificate.
    std::vector<BYTE> signer;
    if (!crypto::VerifySignedData(layout->signature, indirect->signedBytes, &signer) || !PinMatches(signer, pin))
        return FALSE;

    // 3. The signed file digest is the file's digest.
    const std::optional<crypto::DigestAlgorithm> algorithm = AcceptedDigest(indirect->digestOid);
    if (!algorithm)
        return FALSE;
    const std::vector<BYTE> actual = FileDigest(*file, *layout, *algorithm);
    return !actual.empty() && crypto::EqualInConstantTime(actual, indirect->digest) ? TRUE : FALSE;
}
