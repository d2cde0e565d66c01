/*
 * Reads and verifies PKCS #7 SignedData with OpenSSL. Both entry points decode through
 * DecodeSigned, which rejects anything that is not a signed structure with inner contents.
 * ReadSignedData then only copies fields out, while VerifySignedData checks the signature over
 * content the caller supplies. Every OpenSSL object is held by a unique_ptr with a matching free
 * functor, so each early return releases it.
 */
#include "platform/crypto/signed_data.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>

namespace crypto {

namespace {

struct Pkcs7Free {
    void operator()(PKCS7* p) const { PKCS7_free(p); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509StackFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
struct ObjectFree {
    void operator()(ASN1_OBJECT* o) const { ASN1_OBJECT_free(o); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Pkcs7Free>;

Pkcs7Ptr DecodeSigned(std::span<const BYTE> der)
{
    const unsigned char* p = der.data();
    // d2i_PKCS7 reads one item and advances p; any bytes after that item are not looked at.
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())));
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !p7->d.sign->contents)
        return nullptr;
    return p7;
}

std::string ObjectText(const ASN1_OBJECT* object)
{
    char buffer[128];
    const int n = OBJ_obj2txt(buffer, sizeof(buffer), object, 1);
    // With no_name set, the id comes out in dotted numeric form. A return at or above the buffer
    // size means the text was cut, and then the result is empty rather than partial.
    return n > 0 && n < static_cast<int>(sizeof(buffer)) ? std::string(buffer, n) : std::string();
}

std::vector<BYTE> Encoded(const X509* certificate)
{
    unsigned char* der = nullptr;
    // With a null output pointer, i2d_X509 allocates the buffer itself. The bytes are copied and
    // the buffer freed; a failed encoding leaves an empty vector.
    const int length = i2d_X509(certificate, &der);
    std::vector<BYTE> bytes;
    if (length > 0)
        bytes.assign(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

wxString SimpleDisplayName(const X509_NAME* name)
{
    // The first kind of name present, in this order, wins, and within it the first entry. An entry
    // whose text cannot be turned into UTF-8 passes on to the next kind.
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

std::vector<BYTE> SequenceBytes(const ASN1_TYPE* value)
{
    if (!value || value->type != V_ASN1_SEQUENCE || !value->value.sequence)
        return {};
    const ASN1_STRING* s = value->value.sequence;
    // For a SEQUENCE the string holds the whole encoded item, so the copy is tag, length and
    // value.
    return std::vector<BYTE>(s->data, s->data + s->length);
}

void ReadSigner(PKCS7* p7, PKCS7_SIGNER_INFO* signer, std::string_view attributeOid, SignedDataInfo* info)
{
    const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS7_get_signed_attributes(signer);
    // Only the first attribute with the requested id is used, and only its first value.
    for (int i = 0; i < sk_X509_ATTRIBUTE_num(attributes); ++i) {
        X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, i);
        if (ObjectText(X509_ATTRIBUTE_get0_object(attribute)) != attributeOid)
            continue;
        info->signedAttribute = SequenceBytes(X509_ATTRIBUTE_get0_type(attribute, 0));
        break;
    }

    // The certificate is looked up by the signer information's issuer and serial number.
    STACK_OF(X509)* certificates = p7->d.sign->cert;
    for (int i = 0; certificates && i < sk_X509_num(certificates); ++i) {
        X509* candidate = sk_X509_value(certificates, i);
        // A certificate must match both the issuer name and the serial number. The first that does
        // is taken; if none does, the certificate fields stay empty.
        if (X509_NAME_cmp(X509_get_issuer_name(candidate), signer->issuer_and_serial->issuer) != 0 ||
            ASN1_INTEGER_cmp(X509_get0_serialNumber(candidate), signer->issuer_and_serial->serial) != 0)
            continue;
        const ASN1_INTEGER* serial = X509_get0_serialNumber(candidate);
        info->serialNumber.assign(serial->data, serial->data + serial->length);
        info->issuerName = SimpleDisplayName(X509_get_issuer_name(candidate));
        info->subjectName = SimpleDisplayName(X509_get_subject_name(candidate));
        info->signerCertificate = Encoded(candidate);
        break;
    }
}

}  // namespace

std::optional<SignedDataInfo> ReadSignedData(std::span<const BYTE> der, std::string_view attributeOid)
{
    Pkcs7Ptr p7 = DecodeSigned(der);
    if (!p7)
        return std::nullopt;
    SignedDataInfo info;
    PKCS7* contents = p7->d.sign->contents;
    info.contentType = ObjectText(contents->type);
    // Only content types outside those PKCS #7 itself defines keep their value in d.other; any
    // other type leaves content empty.
    if (PKCS7_type_is_other(contents))
        info.content = SequenceBytes(contents->d.other);
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    // All signers are counted, but only the first one is read.
    info.signerCount = signers ? static_cast<size_t>(sk_PKCS7_SIGNER_INFO_num(signers)) : 0;
    if (info.signerCount > 0)
        ReadSigner(p7.get(), sk_PKCS7_SIGNER_INFO_value(signers, 0), attributeOid, &info);
    return info;
}

bool VerifySignedData(std::span<const BYTE> der, std::span<const BYTE> content,
                      std::vector<BYTE>* signerCertificate)
{
    Pkcs7Ptr p7 = DecodeSigned(der);
    if (!p7)
        return false;
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    // More than one signer fails here, and so does a signer whose certificate is not in the
    // structure (checked below).
    if (!signers || sk_PKCS7_SIGNER_INFO_num(signers) != 1)
        return false;
    // The caller frees the returned stack, while the certificates in it stay with p7.
    std::unique_ptr<STACK_OF(X509), X509StackFree> found(PKCS7_get0_signers(p7.get(), nullptr, 0));
    if (!found || sk_X509_num(found.get()) != 1)
        return false;
    X509* signer = sk_X509_value(found.get(), 0);  // owned by p7

    // The content is passed as detached data; PKCS7_BINARY keeps its bytes as they are, with no
    // line-ending translation.
    std::unique_ptr<BIO, BioFree> data(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    // An empty store is enough, since PKCS7_NOVERIFY skips the chain check.
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!data || !store)
        return false;
    // PKCS7_NOVERIFY: the signer certificate is not checked against a chain;
    // the caller trusts or refuses it by its own rule.
    if (PKCS7_verify(p7.get(), nullptr, store.get(), data.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
        return false;
    // The certificate is handed out only after the signature has verified.
    if (signerCertificate)
        *signerCertificate = Encoded(signer);
    return true;
}

std::string ObjectIdText(std::span<const BYTE> encodedOid)
{
    const unsigned char* p = encodedOid.data();
    // The input must be one whole item with its tag and length, not just the value bytes.
    std::unique_ptr<ASN1_OBJECT, ObjectFree> object(d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(encodedOid.size())));
    return object ? ObjectText(object.get()) : std::string();
}

}  // namespace crypto
