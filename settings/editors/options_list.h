#pragma once
// COptionsList: the list of one Options page. It shows the settings of one
// group of the Config tree (and, on the Preferences page, the Workspace
// tree) in a property grid with its description area below, optionally a
// search box above (Workspace setting "ShowSearch"), and edits them in
// place: check boxes (Space, Enter, a click or a double click toggle them),
// option lists, editable lists with their history, spin fields with their
// units and free text; settings whose value is edited outside the row get a
// "..." button that runs the row editor registered for them (or, for plain
// file and folder settings, the desktop's chooser). Values that differ from
// their defaults are bold. Every edit is announced to the main window.
//
// At most one top-level row is expanded at a time while the Workspace
// setting "SingleGroupExpansion" is on. The list has no context menu.
//
// Ownership: the list holds one reference on each top-level setting it
// shows (the one FillList hands it) and releases them when it is refilled
// or destroyed; it is the settings' view while it shows them. The providers
// and the registry belong to the caller and must outlive the list.
//
// UI thread only.

#include <unordered_map>
#include <vector>

#include <wx/panel.h>

#include "platform/core/types.h"
#include "settings/model/props_provider.h"

class wxPropertyGridManager;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxPGProperty;
class wxSearchCtrl;
class CRowEditorRegistry;

struct COptionsListSources {
    CPropsProvider* config = nullptr;
    CPropsProvider* workspace = nullptr;
    const CRowEditorRegistry* registry = nullptr;
};

class COptionsList : public wxPanel, public IPropertyList, public IPropertyView {
public:
    // `groupId` is the Config group shown; `withWorkspace` adds the
    // Workspace tree's shown groups first.
    COptionsList(wxWindow* parent, const COptionsListSources& sources, SettingId groupId, BOOL withWorkspace);
    ~COptionsList() override;

    // Drops every row and shows the settings again (the Config provider
    // announces the fill to the main window); selects the first shown row.
    void Fill();

    wxPropertyGridManager* GetManager() const { return m_manager; }
    wxPropertyGrid* GetGrid() const;
    wxSearchCtrl* GetSearchBox() const { return m_search; }
    SettingId GetGroupId() const { return m_groupId; }
    // The row of the setting with that id; null when it is not listed.
    wxPGProperty* FindRow(SettingId id) const;
    // The selected row's setting; null when none is selected.
    CAppProp* GetSelectedSetting() const;
    // The value cell of the setting's row in screen coordinates.
    wxRect GetValueRect(CAppProp* prop) const;
    // Runs the editor of a row whose value is edited outside the row and
    // redraws the row; FALSE when the row has no such editor or it changed nothing.
    BOOL RunRowEditor(CAppProp* prop);
    // Toggles a check-box row (and shows or hides a group's rows).
    BOOL ToggleCheck(CAppProp* prop);
    // The rows' height: the text height plus 10 pixels, but at least one and
    // a half small-icon widths.
    static int ComputeRowHeight(int textHeight, int smallIconWidth);
    // The description area's smallest height: five text lines plus 20 pixels.
    static int ComputeDescriptionHeight(int textHeight) { return textHeight * 5 + 20; }

    // IPropertyList
    void AddProperty(CAppProp* prop) override;
    void RecalcLayout() override;
    BOOL HasWindow() const override { return TRUE; }
    void RedrawNow() override;
    // IPropertyView
    void OnPropertyChanged(CAppProp* prop) override;
    void RedrawProperty(CAppProp* prop) override;

private:
    void Clear();
    void AddRow(CAppProp* prop, wxPGProperty* parent);
    void SyncAll();
    void SyncSubtree(wxPGProperty* row);
    void ApplyFilter();
    void SelectFirstShown();
    void ShowSelectedDescription();
    // Gives the description area its height once the list has room for it.
    void PlaceDescriptionArea();
    void Announce(CAppProp* prop);
    // A grid value the user changed, carried into its setting.
    void TakeEdit(wxPGProperty* row);

    void OnGridChanged(wxPropertyGridEvent& event);
    void OnGridExpanded(wxPropertyGridEvent& event);
    void OnGridCollapsed(wxPropertyGridEvent& event);
    void OnGridDoubleClick(wxPropertyGridEvent& event);
    void OnGridLeftDown(wxMouseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    COptionsListSources m_sources;
    SettingId m_groupId;
    BOOL m_withWorkspace;
    wxPropertyGridManager* m_manager = nullptr;
    wxSearchCtrl* m_search = nullptr;
    std::vector<CAppProp*> m_held;
    std::unordered_map<SettingId, wxPGProperty*> m_rows;
    bool m_syncing = false;
    int m_descriptionHeight = 0;
    bool m_descriptionPlaced = false;
};
