#pragma once
// version_info.xml, the description of the newest version on the update
// server, and the comparison with the running program's version.
// Plain functions: any thread.

#include <string>

#include <wx/string.h>

struct CVersionNumber {
    int major = 0;
    int minor = 0;
    int build = 0;
};

// "%d.%d.%d" read from the text; numbers that are missing count as 0.
CVersionNumber ParseVersionNumber(const wxString& text);
// Major first, then minor, then build.
bool IsNewerVersion(const CVersionNumber& available, const CVersionNumber& installed);

// What the description says of this product.
struct CVersionDescription {
    bool found = false;  // a Product of this name was there
    CVersionNumber version;
    wxString url;     // the 64-bit build's installer ("url_x64", else "url")
    wxString md5;     // "md5_x64" without blanks; may be empty
    wxString sha256;  // "sha256_x64", else "sha256", without blanks; may be empty
};

// Reads the description: the root "Version_info" (exactly), then the first
// "Product" (name without regard to case) whose "name" equals the product
// name without regard to case. FALSE when the text is no well-formed XML; a
// description without a matching product is read with found false.
bool ParseVersionDescription(const std::string& xml, const wxString& productName, CVersionDescription* description);
