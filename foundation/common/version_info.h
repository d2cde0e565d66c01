#pragma once
// The program's own version information: the fixed part, the first
// translation and the standard texts of that translation's string table, read
// once from the version block in the program's resource table. A plain value
// filled by Load on the thread that owns it (the application object, UI
// thread); the owner reads the fields directly.

#include <span>

#include <wx/string.h>

#include "platform/core/types.h"
#include "platform/resources/version_block.h"

class CVersionInfo {
public:
    CVersionInfo() { Reset(); }
    virtual ~CVersionInfo() = default;

    void Reset();
    // Reads the program's own version block. FALSE (and everything reset) when
    // the program has none.
    BOOL Load();
    // Reads a version block given as bytes: the work of Load. FALSE when the
    // block's root cannot be read.
    BOOL LoadFromBlock(std::span<const BYTE> block);

    VS_FIXEDFILEINFO m_fixedInfo;
    DWORD m_dwTranslation;  // language id << 16 | code page; 0 when none listed
    wxString m_strLanguageName;
    wxString m_strComments;
    wxString m_strCompanyName;
    wxString m_strFileDescription;
    wxString m_strFileVersion;
    wxString m_strInternalName;
    wxString m_strLegalCopyright;
    wxString m_strLegalTrademarks;
    wxString m_strOriginalFilename;
    wxString m_strPrivateBuild;
    wxString m_strProductName;
    wxString m_strProductVersion;
    wxString m_strSpecialBuild;
    BOOL m_bLoaded;
};

// The English name of a Windows language id ("English (United States)" for
// 0x0409); empty for ids the program does not know.
wxString GetLanguageName(WORD languageId);
