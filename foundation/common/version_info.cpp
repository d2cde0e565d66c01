#include "foundation/common/version_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/text.h"
#include "platform/resources/resources.h"

namespace {

// A text value: UTF-16 little-endian units up to the first terminator.
wxString TextFromValue(std::span<const BYTE> value)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(value[i] | (value[i + 1] << 8));
        if (c == 0)
            break;
        units.push_back(c);
    }
    return text::FromUtf16(units);
}

DWORD ReadDword(std::span<const BYTE> b, size_t at)
{
    return static_cast<DWORD>(b[at]) | (static_cast<DWORD>(b[at + 1]) << 8) | (static_cast<DWORD>(b[at + 2]) << 16) |
           (static_cast<DWORD>(b[at + 3]) << 24);
}

struct LanguageName {
    WORD id;
    const char* name;
};

// The languages a version block of this program may name; others give an empty name.
constexpr LanguageName kLanguages[] = {
    {0x0000, "Language Neutral"},          {0x0407, "German (Germany)"},
    {0x0409, "English (United States)"},   {0x040A, "Spanish (Spain, Traditional Sort)"},
    {0x040C, "French (France)"},           {0x0410, "Italian (Italy)"},
    {0x0411, "Japanese (Japan)"},          {0x0412, "Korean (Korea)"},
    {0x0413, "Dutch (Netherlands)"},       {0x0415, "Polish (Poland)"},
    {0x0416, "Portuguese (Brazil)"},       {0x0419, "Russian (Russia)"},
    {0x0804, "Chinese (Simplified, PRC)"}, {0x0809, "English (United Kingdom)"},
    {0x0C0A, "Spanish (Spain, International Sort)"},
};

}  // namespace

wxString GetLanguageName(WORD languageId)
{
    for (const LanguageName& language : kLanguages) {
        if (language.id == languageId)
            return wxString::FromAscii(language.name);
    }
    return wxString();
}

void CVersionInfo::Reset()
{
    m_fixedInfo = VS_FIXEDFILEINFO{};
    m_dwTranslation = 0;
    for (wxString* s : {&m_strLanguageName, &m_strComments, &m_strCompanyName, &m_strFileDescription,
                        &m_strFileVersion, &m_strInternalName, &m_strLegalCopyright, &m_strLegalTrademarks,
                        &m_strOriginalFilename, &m_strPrivateBuild, &m_strProductName, &m_strProductVersion,
                        &m_strSpecialBuild})
        s->clear();
    m_bLoaded = FALSE;
}

BOOL CVersionInfo::Load()
{
    Reset();
    const std::span<const BYTE> block = FindResource(kVersionResourceId, kResourceTypeVersion);
    if (block.empty())
        return FALSE;
    return LoadFromBlock(block);
}

BOOL CVersionInfo::LoadFromBlock(std::span<const BYTE> block)
{
    Reset();
    std::span<const BYTE> value;
    if (!VerQueryValue(block, u"\\", &value))
        return FALSE;
    if (value.size() >= sizeof(VS_FIXEDFILEINFO)) {
        DWORD fields[13];
        for (size_t i = 0; i < 13; ++i)
            fields[i] = ReadDword(value, i * 4);
        std::memcpy(&m_fixedInfo, fields, sizeof(m_fixedInfo));
    }

    if (VerQueryValue(block, u"\\VarFileInfo\\Translation", &value) && value.size() >= 4) {
        const WORD language = static_cast<WORD>(value[0] | (value[1] << 8));
        const WORD codePage = static_cast<WORD>(value[2] | (value[3] << 8));
        m_dwTranslation = (static_cast<DWORD>(language) << 16) | codePage;
        m_strLanguageName = GetLanguageName(language);
    }

    // Without a translation list the texts are looked for under US English, code page 1252.
    char key[9];
    std::snprintf(key, sizeof(key), "%08X", static_cast<unsigned>(m_dwTranslation ? m_dwTranslation : 0x040904E4u));

    const std::pair<const char16_t*, wxString*> names[] = {
        {u"Comments", &m_strComments},
        {u"CompanyName", &m_strCompanyName},
        {u"FileDescription", &m_strFileDescription},
        {u"FileVersion", &m_strFileVersion},
        {u"InternalName", &m_strInternalName},
        {u"LegalCopyright", &m_strLegalCopyright},
        {u"LegalTrademarks", &m_strLegalTrademarks},
        {u"OriginalFilename", &m_strOriginalFilename},
        {u"PrivateBuild", &m_strPrivateBuild},
        {u"ProductName", &m_strProductName},
        {u"ProductVersion", &m_strProductVersion},
        {u"SpecialBuild", &m_strSpecialBuild},
    };
    for (const auto& [name, field] : names) {
        std::u16string path = u"\\StringFileInfo\\";
        path.append(key, key + 8);
        path += u'\\';
        path += name;
        if (VerQueryValue(block, path, &value))
            *field = TextFromValue(value);
    }
    m_bLoaded = TRUE;
    return TRUE;
}
