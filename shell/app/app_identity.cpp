/*
 * Derives the program's display name, desktop id and help file path from its version block and the
 * build's bitness. LoadAppIdentity reads the version block and fills a CAppIdentity, building the
 * two bitness-dependent names through the formatting functions.
 */
#include "shell/app/app_identity.h"

#include "foundation/common/version_info.h"

wxString FormatApplicationName(const wxString& productName, BuildBitness bitness)
{
    return wxString::Format(bitness == BuildBitness::k64Bit ? "%s (64-bit)" : "%s (32-bit)", productName);
}

wxString FormatAppUserModelId(const wxString& internalName, BuildBitness bitness)
{
    return wxString::Format("%s.%s.%s", kMakerWord, internalName, bitness == BuildBitness::k64Bit ? "x64" : "x86");
}

wxString BuildHelpFilePath(const wxString& executablePath)
{
    const size_t slash = executablePath.find_last_of('/');
    const wxString folder = slash == wxString::npos ? wxString() : executablePath.substr(0, slash + 1);
    wxString name = slash == wxString::npos ? executablePath : executablePath.substr(slash + 1);
    // Every "32" and "64" in the file name is removed: "/opt/app/tool64.bin" gives "tool.bin",
    // then "/opt/app/tool.html".
    name.Replace("32", "");
    name.Replace("64", "");
    const size_t dot = name.find_last_of('.');
    // dot > 0 keeps a name that starts with its only dot, such as ".tool", whole.
    if (dot != wxString::npos && dot > 0)
        name.Truncate(dot);
    return folder + name + ".html";
}

bool LoadAppIdentity(CAppIdentity* identity, BuildBitness bitness)
{
    CVersionInfo version;
    // Without a version block nothing in *identity is written.
    if (!version.Load())
        return false;
    identity->internalName = version.m_strInternalName;
    identity->productName = version.m_strProductName;
    identity->productVersion = version.m_strProductVersion;
    identity->applicationName = FormatApplicationName(identity->productName, bitness);
    identity->appUserModelId = FormatAppUserModelId(identity->internalName, bitness);
    return true;
}
