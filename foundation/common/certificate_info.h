#pragma once
// The Authenticode signer of a signed program file (a PE file with a PKCS #7
// signature in its certificate table), and the check that a downloaded
// installer really comes from the expected publisher. Plain values and
// functions without shared state: any thread.

#include <span>
#include <vector>

#include <wx/string.h>

#include "platform/core/types.h"

// What the signature says about its signer. Filled by Load; the fields are
// read directly.
class CCertificateInfo {
public:
    CCertificateInfo() = default;
    virtual ~CCertificateInfo() = default;

    // Empties every field.
    virtual void Clear();

    // Reads the signer of the file's embedded signature. TRUE when the file
    // carries one whose signer information could be read. This only reads:
    // it proves nothing about the file (see CheckSignerCertificate).
    BOOL Load(const wxString& path);

    // From the signer's publisher-information attribute (empty when absent).
    wxString m_strProgramName;
    wxString m_strPublisherLink;
    wxString m_strMoreInfoLink;
    // The signer certificate's serial number, least significant byte first.
    std::vector<BYTE> m_serialNumber;
    // Simple display names: the common name, else the organisational unit,
    // the organisation or the e-mail address.
    wxString m_strIssuerName;
    wxString m_strSubjectName;
    // The signer certificate as encoded (DER), the value a pin is taken of.
    std::vector<BYTE> m_signerCertificate;
};

// The pinned publisher certificate: the SHA-256 (32 bytes) or MD5 (16 bytes)
// digest of its DER encoding. The update settings hold the value; this default
// is empty while the project has no publisher certificate, so every file is
// refused until one is configured.
std::span<const BYTE> GetDefaultSignerCertificateDigest();

// TRUE only when all of this holds: the file is a PE file whose certificate
// table is its last part and holds one PKCS #7 signature; the signature over
// the signed content verifies with the signer certificate it carries; the
// file's Authenticode digest (SHA-256 or stronger), recomputed over the file,
// equals the signed one; and the signer certificate's digest equals `pin`.
// No system trust store is consulted: the pin is the trust.
BOOL CheckSignerCertificate(const wxString& path,
                            std::span<const BYTE> pin = GetDefaultSignerCertificateDigest());
