#pragma once
// COptionsView: the content of the Options window. At the top the current
// profile ("Current &Profile:" and the profile button with its menu), a
// line, and below the sheet of the seven settings pages with the page list
// on its left: Preferences (with the Workspace tree), Hot-Keys, Source,
// Video, Sound, Output and After recording.
//
// Alt+P, and Tab from the page list, focus the profile button. A page
// change switches at once: the toolkit redraws the embedded property grid
// and its controls in several passes, so a sliding page would flicker.
//
// Ownership: a child window of the Options frame, destroyed with it; it
// owns its pages and controls. The providers and the registry belong to the
// program and outlive the frame. UI thread only.

#include <vector>

#include <wx/panel.h>

#include "settings/editors/options_page.h"
#include "shell/details/options_content.h"

class CPageBook;
class wxStaticText;
class wxStaticLine;
class CProfileButton;
class CSettingsProps;
class COptionsPageList;

struct COptionsViewSources {
    CSettingsProps* config = nullptr;
    CPropsProvider* workspace = nullptr;
    const CRowEditorRegistry* registry = nullptr;
};

// The pages in the order they are listed.
struct OptionsPageInfo {
    const wchar_t* caption;
    SettingId groupId;
    BOOL withWorkspace;
};
extern const OptionsPageInfo kOptionsPages[7];

class COptionsView : public wxPanel, public IOptionsContent {
public:
    COptionsView(wxWindow* frame, const COptionsViewSources& sources);

    // IOptionsContent
    wxWindow* GetWindow() override { return this; }
    void SetProfileButtonText(const wxString& text) override;
    void ReloadPages() override;
    void ShowProfiles() override;
    wxSize GetIdealSize() override;

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CBaseOptionsPP* GetPage(int index) const { return m_pages[static_cast<size_t>(index)]; }
    wxString GetPageCaption(int index) const;
    int GetActivePage() const;
    void SelectPage(int index);
    CProfileButton* GetProfileButton() const { return m_profileButton; }
    COptionsPageList* GetPageList() const { return m_pageList; }
    // The view's size as laid out (496 x 305 dialog units).
    wxSize GetTemplateSize() const;

private:
    void ArrangeControls();
    void OnCharHook(wxKeyEvent& event);

    COptionsViewSources m_sources;
    wxStaticText* m_label = nullptr;
    CProfileButton* m_profileButton = nullptr;
    wxStaticLine* m_line = nullptr;
    wxPanel* m_sheet = nullptr;
    COptionsPageList* m_pageList = nullptr;
    CPageBook* m_book = nullptr;
    std::vector<CBaseOptionsPP*> m_pages;
    int m_pageListWidth = 0;
};

// What the Options frame's factory calls: the view inside the frame.
IOptionsContent* CreateOptionsView(wxWindow* frame, const COptionsViewSources& sources);
