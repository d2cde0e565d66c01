#pragma once
// The installer that an update downloads: what kind it is, the private file
// it is written to, and the checks it must pass before it is handed to the
// desktop's package installer. On Linux the installer is the program's own
// Debian package, signed by the publisher with a detached PKCS #7 signature
// (the package's address followed by ".p7s").
//
// Plain functions: any thread.

#include <span>
#include <string>
#include <vector>

#include <wx/string.h>

#include "online/update/version_description.h"
#include "platform/core/types.h"

enum class InstallerKind {
    kPackage,           // ".deb": installable here
    kWindowsInstaller,  // ".msi" or ".exe": refused with a message
    kNone,              // no extension, or another one
};

// The extension after the URL's last '.', blanks trimmed, in lower case.
InstallerKind GetInstallerKind(const wxString& url);
wxString GetInstallerExtension(const wxString& url);

// A new folder only the user can enter (0700), under $XDG_RUNTIME_DIR or
// else the temporary folder; empty when none could be made.
wxString MakePrivateDownloadFolder();

// Creates "<Product_Name>_<a>.<b>.<c>_Installer<suffix>.<ext>" in the folder
// (blanks of the name as '_'), new (never an existing file or link), 0600,
// for writing: the suffix is empty, then 1, 2 and so on while the name
// exists. Returns the open descriptor and the path, or -1 with errno set.
int CreateInstallerFile(const wxString& folder, const wxString& productName, const CVersionNumber& version,
                        const wxString& extension, wxString* path);

// Whether two hexadecimal digests are the same, without regard to case.
bool SameHexDigest(const wxString& a, const wxString& b);

// TRUE only when the file's MD5 and SHA-256 equal those the description
// gave (each only when given), and the detached signature over the file
// verifies with the one signer certificate it carries, whose SHA-256 (hex,
// of its DER encoding) is the pinned one. An empty pin refuses every file.
bool VerifyInstaller(std::span<const BYTE> file, std::span<const BYTE> signature, const wxString& md5,
                     const wxString& sha256, const wxString& pinnedSha256);
