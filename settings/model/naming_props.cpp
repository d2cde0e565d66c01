/*
 * Implements the history-backed text setting and the two recording-naming settings. SplitHistory
 * and JoinHistory convert the option list to and from a single attribute. CHistoryTextProp writes
 * that attribute after the base attributes, and on read it replaces the options only when the
 * attribute yields entries. The template setting turns its text into a file name by expanding
 * environment variables and then date macros for a given local time, falling back to its first
 * option or to the default prefix.
 */
#include "settings/model/naming_props.h"

#include <algorithm>

#include "foundation/common/text_routines.h"

std::vector<wxString> SplitHistory(const wxString& text, wxUniChar separator)
{
    std::vector<wxString> items;
    wxString piece;
    // Empty pieces and repeats are dropped, so "a||b|a" with '|' gives {"a", "b"}. The final call
    // collects the last piece, which has no trailing separator.
    auto finish = [&] {
        if (!piece.empty() && std::find(items.begin(), items.end(), piece) == items.end())
            items.push_back(piece);
        piece.clear();
    };
    for (wxUniChar c : text) {
        if (c == separator)
            finish();
        else
            piece += c;
    }
    finish();
    return items;
}

wxString JoinHistory(const std::vector<wxString>& items, wxUniChar separator)
{
    wxString joined;
    // Separators go only between items: {"a","b"} gives "a|b", and an empty list gives an empty
    // string.
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            joined += separator;
        joined += items[i];
    }
    return joined;
}

CHistoryTextProp::CHistoryTextProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& value,
                                   const wxString& description, wxUniChar separator)
    : CAppProp(provider, name, id, CPropValue::Text(value), description), m_separator(separator)
{
}

void CHistoryTextProp::WriteValueAttrs(pugi::xml_node element)
{
    CAppProp::WriteValueAttrs(element);
    SetAttrText(element, "history", JoinHistory(GetOptions(), m_separator));
}

BOOL CHistoryTextProp::ReadValueAttrs(pugi::xml_node element)
{
    // A failed base read returns at once, before the options are touched.
    if (!CAppProp::ReadValueAttrs(element))
        return FALSE;
    const std::vector<wxString> history = SplitHistory(AttrText(element, "history", wxString()), m_separator);
    if (!history.empty()) {
        // The existing options are cleared only when the stored history gave entries, so an empty
        // attribute keeps the constructor's list.
        RemoveAllOptions();
        for (const wxString& item : history)
            AddOption(item);
    }
    return TRUE;
}

CRecFileNamingProp::CRecFileNamingProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CAppProp(provider, name, SettingId::kFileNaming, CPropValue::Text(wxS("Automatic naming")), description)
{
    // The default text is the same as the first option.
    AddOption(wxS("Automatic naming"));
    AddOption(wxS("Ask for the file name"));
    AllowEdit(FALSE);
}

CRecFileNameProp::CRecFileNameProp(CPropsProvider* provider, const wxString& name, const wxString& description)
    : CHistoryTextProp(provider, name, SettingId::kFileNameTemplate, GetDefaultFileNamePrefix() + wxS(" %m-%d-%y at %I.%M %p"), description,
                       '|')
{
    const wxString prefix = GetDefaultFileNamePrefix();
    // The initial value is the first option, so the history starts out holding the current
    // template.
    AddOption(prefix + wxS(" %m-%d-%y at %I.%M %p"));
    AddOption(prefix + wxS(" %user %c"));
    AddOption(prefix + wxS(" %m-%d-%y"));
    AddOption(prefix);
}

wxString CRecFileNameProp::ExpandTemplate() const
{
    // localtime_r fills a local struct instead of the C library's shared static one.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return ExpandTemplateAt(local);
}

wxString CRecFileNameProp::ExpandTemplateAt(const std::tm& localTime) const
{
    wxString pattern = FormatValue();
    // The fallback order is the current text, then the first option, then the default prefix. The
    // result is empty only when all three are empty.
    if (pattern.empty() && GetOptionCount() > 0)
        pattern = GetOption(0);
    if (pattern.empty())
        pattern = GetDefaultFileNamePrefix();
    if (pattern.empty())
        return wxString();
    wxString expanded;
    // Environment variables are expanded first, then the date and other macros are applied to that
    // result for localTime.
    ExpandEnvironmentString(pattern, expanded);
    ExpandFileNameMacros(expanded, localTime);
    return expanded;
}

BOOL CRecFileNameProp::OnUpdateValue(const wxString& text)
{
    if (text.empty())
        return FALSE;  // the editor shows the current template again
    const BOOL ok = CAppProp::OnUpdateValue(text);
    // Only a successful update joins the history, and a text that is already listed is not added a
    // second time.
    if (ok && FindOption(text) < 0)
        AddOption(text);
    return ok;
}
