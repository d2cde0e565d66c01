/*
 * Classifies an update's installer by its address, makes a private folder and an exclusively
 * created file for it, and checks the downloaded bytes. Installer files go only into folders made
 * here with mode 0700, and are opened new with mode 0600. Verification runs the optional MD5 and
 * SHA-256 checks first. It then requires a detached signature whose signer certificate's SHA-256
 * matches a pinned value.
 */
#include "online/update/installer_check.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crypto/digest.h"
#include "platform/crypto/signed_data.h"

namespace {

// More would mean something is wrong with the folder rather than its names.
constexpr int kMaxSuffix = 1000;

// Lower-case hex, two digits per byte, high nibble first: byte 0x3A gives "3a".
wxString HexOf(const std::vector<BYTE>& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    wxString hex;
    for (BYTE b : bytes) {
        hex += kHex[b >> 4];
        hex += kHex[b & 0xF];
    }
    return hex;
}

}  // namespace

wxString GetInstallerExtension(const wxString& url)
{
    // Searches from the end, so only the text after the last dot counts; an address with no dot
    // gives an empty extension.
    const int dot = url.Find('.', true);
    if (dot == wxNOT_FOUND)
        return wxString();
    wxString extension = url.Mid(dot + 1);
    extension.Trim(true).Trim(false);
    return extension.Lower();
}

InstallerKind GetInstallerKind(const wxString& url)
{
    const wxString extension = GetInstallerExtension(url);
    if (extension == wxS("deb"))
        return InstallerKind::kPackage;
    if (extension == wxS("msi") || extension == wxS("exe"))
        return InstallerKind::kWindowsInstaller;
    return InstallerKind::kNone;
}

wxString MakePrivateDownloadFolder()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime folder is accepted; otherwise TMPDIR is tried, then /tmp.
    std::string base = runtime && runtime[0] == '/' ? runtime : "";
    if (base.empty()) {
        const char* temp = getenv("TMPDIR");
        base = temp && temp[0] == '/' ? temp : "/tmp";
    }
    std::string pattern = base + "/vantyra-update-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700, so the
    // filled-in pattern is the folder's path.
    if (!mkdtemp(pattern.data()))
        return wxString();
    return wxString::FromUTF8(pattern);
}

int CreateInstallerFile(const wxString& folder, const wxString& productName, const CVersionNumber& version,
                        const wxString& extension, wxString* path)
{
    wxString name = productName;
    name.Replace(wxS(" "), wxS("_"));
    // Suffix 0 gives no number. Product "My App", version 3.4.1 and extension deb give
    // "My_App_3.4.1_Installer.deb", then "My_App_3.4.1_Installer1.deb" if that name exists.
    for (int suffix = 0; suffix <= kMaxSuffix; ++suffix) {
        const wxString candidate =
            wxString::Format("%s/%s_%d.%d.%d_Installer%s.%s", folder, name, version.major, version.minor,
                             version.build, suffix == 0 ? wxString() : wxString::Format("%d", suffix), extension);
        // O_EXCL with O_CREAT fails on any existing name, and O_NOFOLLOW refuses a symbolic link,
        // so only a file created by this call is opened.
        const int fd = open(candidate.utf8_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        // Only a name clash moves on to the next suffix; any other error ends the search with that
        // errno.
        if (errno != EEXIST)
            return -1;
    }
    // Reached after 1001 names were all taken.
    errno = EEXIST;
    return -1;
}

bool SameHexDigest(const wxString& a, const wxString& b) { return a.CmpNoCase(b) == 0; }

bool VerifyInstaller(std::span<const BYTE> file, std::span<const BYTE> signature, const wxString& md5,
                     const wxString& sha256, const wxString& pinnedSha256)
{
    // The digests of the description are a check against a damaged
    // download only: the description itself is not signed.
    if (!md5.empty() && !SameHexDigest(HexOf(crypto::Digest(crypto::DigestAlgorithm::Md5, {file})), md5))
        return false;
    // The MD5 check above and this SHA-256 check each run only when the description supplied that
    // digest.
    if (!sha256.empty() && !SameHexDigest(HexOf(crypto::Digest(crypto::DigestAlgorithm::Sha256, {file})), sha256))
        return false;
    // The signature is the proof of origin: the pinned certificate is the
    // only trust, with no chain and no system store.
    if (pinnedSha256.empty())
        return false;
    std::vector<BYTE> signer;
    if (!crypto::VerifySignedData(signature, file, &signer))
        return false;
    // Compares the SHA-256 of the signer certificate that VerifySignedData returned with the pin,
    // ignoring case; an empty digest never matches.
    const std::vector<BYTE> signerDigest = crypto::Digest(crypto::DigestAlgorithm::Sha256, {signer});
    return !signerDigest.empty() && SameHexDigest(HexOf(signerDigest), pinnedSha256);
}
