#include "foundation/common/certificate_info.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/text.h"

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

struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Pkcs7Free>;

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

Pkcs7Ptr DecodeSignature(std::span<const BYTE> der)
{
    const unsigned char* p = der.data();
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !p7->d.sign->contents)
        return nullptr;
    return p7;
}

std::string ObjectText(const ASN1_OBJECT* object)
{
    char buffer[128];
    const int n = OBJ_obj2txt(buffer, sizeof(buffer), object, 1);
    return n > 0 && n < static_cast<int>(sizeof(buffer)) ? std::string(buffer, n) : std::string();
}

// A minimal reader of DER tag-length-value items, for the two small
// Authenticode structures that OpenSSL has no types for.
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

wxString SimpleDisplayName(const X509_NAME* name)
{
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        const int index = X509_NAME_get_index_by_NID(name, nid, -1);
        if (index < 0)
            continue;
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
        unsigned char* utf8 = nullptr;
        const int length = ASN1_STRING_to_UTF8(&utf8, data);
        if (length < 0)
            continue;
        wxString result = wxString::FromUTF8(reinterpret_cast<const char*>(utf8), length);
        OPENSSL_free(utf8);
        return result;
    }
    return wxString();
}

// The signer certificate named by the (single) signer information, found
// among the certificates the signature carries. Null when there is none.
X509* FindSignerCertificate(PKCS7* p7)
{
    std::unique_ptr<STACK_OF(X509), X509StackFree> signers(PKCS7_get0_signers(p7, nullptr, 0));
    if (!signers || sk_X509_num(signers.get()) != 1)
        return nullptr;
    return sk_X509_value(signers.get(), 0);  // owned by p7
}

bool FillInfo(PKCS7* p7, CCertificateInfo* info)
{
    STACK_OF(PKCS7_SIGNER_INFO)* signerInfos = PKCS7_get_signer_info(p7);
    if (!signerInfos || sk_PKCS7_SIGNER_INFO_num(signerInfos) < 1)
        return false;
    PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(signerInfos, 0);

    const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS7_get_signed_attributes(signer);
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i) {
        X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, i);
        if (ObjectText(X509_ATTRIBUTE_get0_object(attribute)) != kSpcSpOpusInfoOid)
            continue;
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        if (value && value->type == V_ASN1_SEQUENCE)
            ReadOpusInfo({value->value.sequence->data, static_cast<size_t>(value->value.sequence->length)}, info);
        break;
    }

    // The certificate is looked up by the signer information's issuer and serial number.
    X509* certificate = nullptr;
    if (STACK_OF(X509)* certificates = p7->d.sign->cert) {
        for (int i = 0; i < sk_X509_num(certificates) && !certificate; ++i) {
            X509* candidate = sk_X509_value(certificates, i);
            if (X509_NAME_cmp(X509_get_issuer_name(candidate), signer->issuer_and_serial->issuer) == 0 &&
                ASN1_INTEGER_cmp(X509_get0_serialNumber(candidate), signer->issuer_and_serial->serial) == 0)
                certificate = candidate;
        }
    }
    if (certificate) {
        const ASN1_INTEGER* serial = X509_get0_serialNumber(certificate);
        info->m_serialNumber.assign(serial->data, serial->data + serial->length);
        std::reverse(info->m_serialNumber.begin(), info->m_serialNumber.end());
        info->m_strIssuerName = SimpleDisplayName(X509_get_issuer_name(certificate));
        info->m_strSubjectName = SimpleDisplayName(X509_get_subject_name(certificate));
        unsigned char* der = nullptr;
        const int length = i2d_X509(certificate, &der);
        if (length > 0)
            info->m_signerCertificate.assign(der, der + length);
        OPENSSL_free(der);
    }
    return true;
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

std::optional<IndirectData> ReadIndirectData(PKCS7* p7)
{
    PKCS7* contents = p7->d.sign->contents;
    if (ObjectText(contents->type) != kSpcIndirectDataOid)
        return std::nullopt;
    const ASN1_TYPE* other = contents->d.other;
    if (!other || other->type != V_ASN1_SEQUENCE || !other->value.sequence)
        return std::nullopt;

    IndirectData data;
    Der outer{{other->value.sequence->data, static_cast<size_t>(other->value.sequence->length)}};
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
    if (!attributeFields.Next(&tag, &oid, &oidWhole) || tag != 0x06)
        return std::nullopt;
    const unsigned char* p = oidWhole.data();
    ASN1_OBJECT* type = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(oidWhole.size()));
    const std::string typeText = type ? ObjectText(type) : std::string();
    ASN1_OBJECT_free(type);
    if (typeText != kSpcPeImageDataOid)
        return std::nullopt;

    Der digestFields{digestInfo};
    std::span<const BYTE> algorithm, digest;
    if (!digestFields.Next(&tag, &algorithm) || tag != 0x30 || !digestFields.Next(&tag, &digest) || tag != 0x04)
        return std::nullopt;
    Der algorithmFields{algorithm};
    if (!algorithmFields.Next(&tag, &oid, &oidWhole) || tag != 0x06)
        return std::nullopt;
    p = oidWhole.data();
    ASN1_OBJECT* algorithmObject = d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(oidWhole.size()));
    data.digestOid = algorithmObject ? ObjectText(algorithmObject) : std::string();
    ASN1_OBJECT_free(algorithmObject);
    data.digest = digest;
    return data;
}

// The digest algorithms accepted for the file digest: SHA-256 and stronger.
const EVP_MD* AcceptedDigest(const std::string& oid)
{
    if (oid == "2.16.840.1.101.3.4.2.1")
        return EVP_sha256();
    if (oid == "2.16.840.1.101.3.4.2.2")
        return EVP_sha384();
    if (oid == "2.16.840.1.101.3.4.2.3")
        return EVP_sha512();
    return nullptr;
}

// The Authenticode digest: the whole file up to the certificate table, less
// the checksum field and the security directory entry.
std::vector<BYTE> FileDigest(std::span<const BYTE> file, const PeLayout& layout, const EVP_MD* md)
{
    std::vector<BYTE> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok = ctx && EVP_DigestInit_ex(ctx, md, nullptr) &&
                    EVP_DigestUpdate(ctx, file.data(), layout.checksumOffset) &&
                    EVP_DigestUpdate(ctx, file.data() + layout.checksumOffset + 4,
                                     layout.securityEntryOffset - layout.checksumOffset - 4) &&
                    EVP_DigestUpdate(ctx, file.data() + layout.securityEntryOffset + 8,
                                     layout.certificateTableOffset - layout.securityEntryOffset - 8) &&
                    EVP_DigestFinal_ex(ctx, digest.data(), &length);
    EVP_MD_CTX_free(ctx);
    digest.resize(ok ? length : 0);
    return digest;
}

bool PinMatches(std::span<const BYTE> certificate, std::span<const BYTE> pin)
{
    const EVP_MD* md = pin.size() == 32 ? EVP_sha256() : pin.size() == 16 ? EVP_md5() : nullptr;
    if (!md || certificate.empty())
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(certificate.data(), certificate.size(), digest, &length, md, nullptr) || length != pin.size())
        return false;
    return CRYPTO_memcmp(digest, pin.data(), length) == 0;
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
    Pkcs7Ptr p7 = DecodeSignature(layout->signature);
    if (!p7 || !FillInfo(p7.get(), this)) {
        Clear();
        return FALSE;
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
    Pkcs7Ptr p7 = DecodeSignature(layout->signature);
    if (!p7)
        return FALSE;
    STACK_OF(PKCS7_SIGNER_INFO)* signerInfos = PKCS7_get_signer_info(p7.get());
    if (!signerInfos || sk_PKCS7_SIGNER_INFO_num(signerInfos) != 1)
        return FALSE;

    // 1. The signer is the pinned certificate.
    X509* signer = FindSignerCertificate(p7.get());
    if (!signer)
        return FALSE;
    unsigned char* der = nullptr;
    const int derLength = i2d_X509(signer, &der);
    const bool pinned = derLength > 0 && PinMatches({der, static_cast<size_t>(derLength)}, pin);
    OPENSSL_free(der);
    if (!pinned)
        return FALSE;

    // 2. The signature over the signed content verifies with that certificate
    // (the pin replaces any chain of trust, so the chain is not built).
    const std::optional<IndirectData> indirect = ReadIndirectData(p7.get());
    if (!indirect)
        return FALSE;
    std::unique_ptr<BIO, BioFree> content(
        BIO_new_mem_buf(indirect->signedBytes.data(), static_cast<int>(indirect->signedBytes.size())));
    X509_STORE* store = X509_STORE_new();
    const int verified =
        content && store ? PKCS7_verify(p7.get(), nullptr, store, content.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY)
                         : 0;
    X509_STORE_free(store);
    if (verified != 1)
        return FALSE;

    // 3. The signed file digest is the file's digest.
    const EVP_MD* md = AcceptedDigest(indirect->digestOid);
    if (!md)
        return FALSE;
    const std::vector<BYTE> actual = FileDigest(*file, *layout, md);
    return !actual.empty() && actual.size() == indirect->digest.size() &&
                   CRYPTO_memcmp(actual.data(), indirect->digest.data(), actual.size()) == 0
               ? TRUE
               : FALSE;
}
