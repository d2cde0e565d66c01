/*
 * Reads the update server's version description with pugixml into a CVersionDescription and
 * compares version numbers. ParseVersionDescription finds the matching Product element, reads its
 * version through ParseVersionNumber, takes the 64-bit URL and digests with their fallbacks, and
 * strips blanks from the digests with WithoutBlanks. IsNewerVersion then decides on the three
 * numbers alone.
 */
#include "online/update/version_description.h"

#include <cstdio>

#include <pugixml.hpp>

namespace {

wxString Attribute(pugi::xml_node node, const char* name) { return wxString::FromUTF8(node.attribute(name).value()); }

wxString WithoutBlanks(wxString text)
{
    text.Replace(wxS(" "), wxString());
    text.Replace(wxS("\t"), wxString());
    return text;
}

}  // namespace

CVersionNumber ParseVersionNumber(const wxString& text)
{
    CVersionNumber number;
    // sscanf stops at the first field it cannot read and leaves the rest at their default 0, so
    // "5.2" gives 5.2.0, while "v5.2.1" gives 0.0.0 because the leading letter matches no %d.
    std::sscanf(text.utf8_string().c_str(), "%d.%d.%d", &number.major, &number.minor, &number.build);
    return number;
}

bool IsNewerVersion(const CVersionNumber& available, const CVersionNumber& installed)
{
    if (available.major != installed.major)
        return available.major > installed.major;
    if (available.minor != installed.minor)
        return available.minor > installed.minor;
    // Equal versions are not newer: 5.2.1 against 5.2.1 reaches this line and gives false.
    return available.build > installed.build;
}

bool ParseVersionDescription(const std::string& xml, const wxString& productName, CVersionDescription* description)
{
    *description = CVersionDescription();
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size()))
        return false;
    pugi::xml_node root = document.document_element();
    // A well-formed document with another root is read without error and yields found false.
    if (std::string(root.name()) != "Version_info")
        return true;
    for (pugi::xml_node product : root.children()) {
        if (wxString::FromUTF8(product.name()).CmpNoCase(wxS("Product")) != 0)
            continue;
        if (Attribute(product, "name").CmpNoCase(productName) != 0)
            continue;
        description->found = true;
        description->version = ParseVersionNumber(Attribute(product, "version"));
        description->url = Attribute(product, "url_x64");
        if (description->url.empty())
            description->url = Attribute(product, "url");
        description->md5 = WithoutBlanks(Attribute(product, "md5_x64"));
        description->sha256 = WithoutBlanks(Attribute(product, "sha256_x64"));
        if (description->sha256.empty())
            description->sha256 = WithoutBlanks(Attribute(product, "sha256"));
        // Only the first matching Product is read; later ones with the same name are ignored.
        break;
    }
    return true;
}
