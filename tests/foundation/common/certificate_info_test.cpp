#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/certificate_info.h"
#include "foundation/common/transfer_error.h"
#include "tests/support/minimal_pe.h"

namespace fs = std::filesystem;

namespace {

using testsupport::MinimalPe;
constexpr size_t kOptionalHeader = testsupport::kMinimalPeOptionalHeader;
constexpr size_t kCodeOffset = testsupport::kMinimalPeCodeOffset;

std::vector<BYTE> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<BYTE> CertificateDigest(const fs::path& pem, const EVP_MD* md)
{
    FILE* f = std::fopen(pem.c_str(), "r");
    X509* cert = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    if (f)
        std::fclose(f);
    std::vector<BYTE> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (cert)
        X509_digest(cert, md, digest.data(), &length);
    X509_free(cert);
    digest.resize(length);
    return digest;
}

// Signs the minimal program with throwaway certificates made by the
// command-line tools, in a private folder.
class SignedFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/vantyra-sign-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        WriteFile(dir / "plain.exe", MinimalPe());
        Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Vantyra Test Publisher/O=Test Org' "
            "-keyout key.pem -out cert.pem");
        // A different key under the very same subject and issuer name.
        Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Vantyra Test Publisher/O=Test Org' "
            "-keyout other-key.pem -out other-cert.pem");
        Run("osslsigncode sign -certs cert.pem -key key.pem -h sha256 -n 'Test Program' "
            "-i https://example.test/more -in plain.exe -out signed.exe");
        Run("osslsigncode sign -certs other-cert.pem -key other-key.pem -h sha256 -n 'Test Program' "
            "-in plain.exe -out other.exe");
        // The pinned signer again, with digests too weak to trust.
        Run("osslsigncode sign -certs cert.pem -key key.pem -h sha1 -n 'Test Program' -in plain.exe -out sha1.exe");
        md5Signed = Succeeds("osslsigncode sign -certs cert.pem -key key.pem -h md5 -n 'Test Program' "
                             "-in plain.exe -out md5.exe");
        pin256 = CertificateDigest(dir / "cert.pem", EVP_sha256());
        pinMd5 = CertificateDigest(dir / "cert.pem", EVP_md5());
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static bool Succeeds(const std::string& command)
    {
        const std::string line = "cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }
    static void Run(const std::string& command) { ASSERT_TRUE(Succeeds(command)) << command; }
    static wxString Path(const char* name) { return wxString((dir / name).string()); }

    static fs::path dir;
    static std::vector<BYTE> pin256, pinMd5;
    static bool md5Signed;  // the signing tool may refuse MD5
};
fs::path SignedFileTest::dir;
std::vector<BYTE> SignedFileTest::pin256, SignedFileTest::pinMd5;
bool SignedFileTest::md5Signed = false;

TEST_F(SignedFileTest, ReadsTheSignerOfASignedFile)
{
    ASSERT_EQ(pin256.size(), 32u);
    CCertificateInfo info;
    ASSERT_TRUE(info.Load(Path("signed.exe")));
    EXPECT_EQ(info.m_strSubjectName, "Vantyra Test Publisher");
    EXPECT_EQ(info.m_strIssuerName, "Vantyra Test Publisher");
    EXPECT_EQ(info.m_strProgramName, "Test Program");
    EXPECT_EQ(info.m_strMoreInfoLink, "https://example.test/more");
    EXPECT_TRUE(info.m_strPublisherLink.empty());
    EXPECT_FALSE(info.m_serialNumber.empty());
    EXPECT_FALSE(info.m_signerCertificate.empty());

    // The serial number, least significant byte first.
    FILE* f = std::fopen((dir / "cert.pem").c_str(), "r");
    ASSERT_NE(f, nullptr);
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(cert, nullptr);
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    std::vector<BYTE> expected(serial->data, serial->data + serial->length);
    X509_free(cert);
    EXPECT_EQ(info.m_serialNumber, std::vector<BYTE>(expected.rbegin(), expected.rend()));

    info.Clear();
    EXPECT_TRUE(info.m_strSubjectName.empty());
    EXPECT_TRUE(info.m_serialNumber.empty());

    EXPECT_FALSE(info.Load(Path("plain.exe")));
    EXPECT_TRUE(info.m_strSubjectName.empty());
    EXPECT_FALSE(info.Load(Path("missing.exe")));
}

TEST_F(SignedFileTest, AcceptsOnlyTheIntactFileOfThePinnedSigner)
{
    EXPECT_TRUE(CheckSignerCertificate(Path("signed.exe"), pin256));
    EXPECT_TRUE(CheckSignerCertificate(Path("signed.exe"), pinMd5));

    // Unsigned, no pin, a wrong pin, a missing file.
    EXPECT_FALSE(CheckSignerCertificate(Path("plain.exe"), pin256));
    EXPECT_FALSE(CheckSignerCertificate(Path("signed.exe")));
    std::vector<BYTE> wrong = pin256;
    wrong[5] ^= 1;
    EXPECT_FALSE(CheckSignerCertificate(Path("signed.exe"), wrong));
    EXPECT_FALSE(CheckSignerCertificate(Path("signed.exe"), std::span(pin256).first(20)));
    EXPECT_FALSE(CheckSignerCertificate(Path("missing.exe"), pin256));

    // Another key with the same subject name: the names match, the signer does not.
    CCertificateInfo other;
    ASSERT_TRUE(other.Load(Path("other.exe")));
    EXPECT_EQ(other.m_strSubjectName, "Vantyra Test Publisher");
    EXPECT_FALSE(CheckSignerCertificate(Path("other.exe"), pin256));
}

// SHA-1 and MD5 file digests can be forged by collision: a file signed with
// them is refused even though its signer is the pinned one and intact.
TEST_F(SignedFileTest, RefusesFilesSignedWithAWeakDigest)
{
    std::vector<std::string> names = {"sha1.exe"};
    if (md5Signed)
        names.push_back("md5.exe");
    else
        std::printf("note: the signing tool refused MD5; only SHA-1 is checked\n");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The signature itself is sound: a verifier that trusts the certificate accepts it.
        ASSERT_TRUE(Succeeds("osslsigncode verify -CAfile cert.pem -in " + name));
        CCertificateInfo info;
        ASSERT_TRUE(info.Load(Path(name.c_str())));
        EXPECT_EQ(info.m_strSubjectName, "Vantyra Test Publisher");
        EXPECT_FALSE(CheckSignerCertificate(Path(name.c_str()), pin256));
        EXPECT_FALSE(CheckSignerCertificate(Path(name.c_str()), pinMd5));
    }
}

TEST_F(SignedFileTest, RefusesAnyChangeToTheSignedFile)
{
    const std::vector<BYTE> signedFile = ReadFile(dir / "signed.exe");
    const size_t table = MinimalPe().size();  // the certificate table follows the program
    ASSERT_GT(signedFile.size(), table + 0x400);
    // The signature's DER ends with the signer's signature value (no timestamp
    // follows it): a change there is caught only by verifying the signature.
    ASSERT_EQ(signedFile[table + 8], 0x30);
    ASSERT_EQ(signedFile[table + 9], 0x82);
    const size_t derEnd = table + 8 + 4 + (signedFile[table + 10] << 8 | signedFile[table + 11]);
    ASSERT_LE(derEnd, signedFile.size());
    struct Case {
        const char* what;
        size_t offset;
        bool stillValid;
    };
    const Case cases[] = {
        {"code", kCodeOffset, false},
        {"section header", kOptionalHeader + 0xF0 + 1, false},
        {"image base", kOptionalHeader + 24, false},
        {"padding behind the code", kCodeOffset + 0x100, false},
        {"signature data", table + 8 + 0x300, false},
        {"signature entry header", table + 4, false},
        {"signature value", derEnd - 1, false},
        // The checksum is outside the signed digest: changing it is harmless.
        {"checksum", kOptionalHeader + 64, true},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> changed = signedFile;
        changed[c.offset] ^= 0x01;
        WriteFile(dir / "changed.exe", changed);
        EXPECT_EQ(CheckSignerCertificate(Path("changed.exe"), pin256), c.stillValid ? TRUE : FALSE) << c.what;
    }

    // Bytes appended behind the signature are not covered by it.
    std::vector<BYTE> appended = signedFile;
    appended.insert(appended.end(), {0x4D, 0x5A, 0, 0, 0, 0, 0, 0});
    WriteFile(dir / "changed.exe", appended);
    EXPECT_FALSE(CheckSignerCertificate(Path("changed.exe"), pin256));

    // A security directory pointing outside the file, and a truncated file.
    std::vector<BYTE> broken = signedFile;
    testsupport::PutLE32(broken, kOptionalHeader + 144 + 4, 0x7FFFFFF0);
    WriteFile(dir / "changed.exe", broken);
    EXPECT_FALSE(CheckSignerCertificate(Path("changed.exe"), pin256));
    EXPECT_FALSE(CCertificateInfo().Load(Path("changed.exe")));
    for (size_t n : {size_t{0}, size_t{0x40}, size_t{0x100}, signedFile.size() - 1}) {
        WriteFile(dir / "changed.exe", std::vector<BYTE>(signedFile.begin(), signedFile.begin() + n));
        EXPECT_FALSE(CheckSignerCertificate(Path("changed.exe"), pin256)) << n;
    }
}

TEST(TransferErrorText, GivesTheTransferLibrarysTexts)
{
    EXPECT_EQ(GetTransferErrorText(0), "No error");
    EXPECT_EQ(GetTransferErrorText(6), "Couldn't resolve host name");
    EXPECT_FALSE(GetTransferErrorText(100000).empty());
}

}  // namespace
