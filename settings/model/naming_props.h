#pragma once
// The Output page's naming settings: automatic naming or asking for a name
// (CRecFileNamingProp) and the file-name template with its history
// (CRecFileNameProp), expanded into a name when a recording starts.
// Threads: UI thread only.

#include <ctime>

#include "settings/model/app_prop.h"

// A text setting whose drop-down offers a history of texts, kept in the
// "history" attribute joined by the separator; a stored empty history keeps
// the initial entries.
class CHistoryTextProp : public CAppProp {
public:
    CHistoryTextProp(CPropsProvider* provider, const wxString& name, SettingId id, const wxString& value,
                     const wxString& description, wxUniChar separator);
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;

private:
    wxUniChar m_separator;
};

class CRecFileNamingProp : public CAppProp {
public:
    CRecFileNamingProp(CPropsProvider* provider, const wxString& name, const wxString& description);
};

class CRecFileNameProp : public CHistoryTextProp {
public:
    CRecFileNameProp(CPropsProvider* provider, const wxString& name, const wxString& description);

    // The file name (no folder, no extension) for a recording starting now.
    wxString ExpandTemplate() const;
    // The same for a recording starting at the given local time.
    wxString ExpandTemplateAt(const std::tm& localTime) const;

    // An empty text keeps the template (FALSE); a new text joins the history.
    BOOL OnUpdateValue(const wxString& text) override;
};

// Splits a history text at `separator`, skipping empty pieces and repeats;
// empty when the text is.
std::vector<wxString> SplitHistory(const wxString& text, wxUniChar separator);
wxString JoinHistory(const std::vector<wxString>& items, wxUniChar separator);
