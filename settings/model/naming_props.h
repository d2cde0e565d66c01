#pragma once
// The Output page's naming settings: automatic naming or asking for a name
// (CRecFileNamingProp, 3011) and the file-name template with its history
// (CRecFileNameProp, 3014), expanded into a name when a recording starts.
// Threads: UI thread only.

#include <ctime>

#include "settings/model/app_prop.h"

class CRecFileNamingProp : public CAppProp {
public:
    CRecFileNamingProp(CPropsProvider* provider, const wxString& name, const wxString& description);
};

class CRecFileNameProp : public CAppProp {
public:
    CRecFileNameProp(CPropsProvider* provider, const wxString& name, const wxString& description);

    // The file name (no folder, no extension) for a recording starting now.
    wxString ExpandTemplate() const;
    // The same for a recording starting at the given local time.
    wxString ExpandTemplateAt(const std::tm& localTime) const;

    // An empty text keeps the template (FALSE); a new text joins the history.
    BOOL OnUpdateValue(const wxString& text) override;
    void WriteValueAttrs(pugi::xml_node element) override;
    BOOL ReadValueAttrs(pugi::xml_node element) override;
};

// Splits a history text at `separator`, skipping empty pieces and repeats;
// empty when the text is.
std::vector<wxString> SplitHistory(const wxString& text, wxUniChar separator);
wxString JoinHistory(const std::vector<wxString>& items, wxUniChar separator);
