/*
 * A panel that shows workspace and configuration settings in a property grid and carries edits
 * both ways. Fill clears the list, lets each source add its top-level settings through
 * AddProperty, which holds a reference and adds rows for visible sub-items recursively, then
 * SyncAll copies the settings into the rows and applies the search filter. Grid changes reach
 * TakeEdit, which pushes a row's value into its setting; settings report back through
 * OnPropertyChanged. While m_syncing is set, grid events the list causes itself are ignored. Rows
 * are found by setting id in m_rows, and deferred work looks each one up again.
 */
#include "settings/editors/options_list.h"

#include <algorithm>
#include <functional>

#include <wx/propgrid/manager.h>
#include <wx/propgrid/propgrid.h>
#include <wx/srchctrl.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "foundation/common/path_spec.h"
#include "foundation/ui/file_dialog.h"
#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "settings/editors/option_rows.h"
#include "settings/editors/row_editor.h"
#include "settings/model/leaf_props.h"
#include "settings/model/path_props.h"
#include "settings/model/settings_messages.h"

namespace {

void PrepareGridLibrary()
{
    // The static initialiser runs once per process: it registers the extra editors and gives bool
    // rows Yes/No texts before any grid is made.
    static const bool prepared = [] {
        wxPropertyGrid::RegisterAdditionalEditors();
        wxPropertyGrid::SetBoolChoices(wxS("Yes"), wxS("No"));
        return true;
    }();
    (void)prepared;
}

// True only for rows directly under the grid's root.
bool IsTopLevelRow(const wxPGProperty* row) { return row->GetParent() && row->GetParent()->IsRoot(); }

template <class Visit>
void ForEachRow(wxPGProperty* row, const Visit& visit)
{
    // Visits a row before its children, depth first.
    visit(row);
    for (unsigned i = 0; i < row->GetChildCount(); ++i)
        ForEachRow(row->Item(i), visit);
}

}  // namespace

int COptionsList::ComputeRowHeight(int textHeight, int smallIconWidth)
{
    // The row height is the text height plus 10 or one and a half small icons, rounded up for odd
    // widths, whichever is larger: text 16 with icon 16 gives max(26, 24) = 26, and icon 32 gives
    // 48.
    return std::max(textHeight + 10, smallIconWidth * 3 / 2 + (smallIconWidth % 2));
}

COptionsList::COptionsList(wxWindow* parent, const COptionsListSources& sources, SettingId groupId, BOOL withWorkspace)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_sources(sources), m_groupId(groupId), m_withWorkspace(withWorkspace)
{
    PrepareGridLibrary();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The search box exists only when the workspace asks for it; without it m_search stays null
    // and the filter is empty.
    if (m_sources.workspace && m_sources.workspace->GetBool(SettingId::kOptionsShowSearch, FALSE)) {
        m_search = new wxSearchCtrl(this, wxID_ANY);
        m_search->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ApplyFilter(); });
        sizer->Add(m_search, 0, wxEXPAND | wxBOTTOM, 2);
    }
    // The description area is on whatever the Workspace says: the pages need it.
    // It is added once the manager has laid itself out: made with it, the
    // manager places the description box before it knows its own width and
    // gives the box a negative one.
    const long style = wxPG_BOLD_MODIFIED | wxPG_SPLITTER_AUTO_CENTER | wxTAB_TRAVERSAL | wxCLIP_CHILDREN;
    m_manager = new wxPropertyGridManager(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    m_manager->SetWindowStyleFlag(style | wxPG_DESCRIPTION);
    m_manager->AddPage();
    sizer->Add(m_manager, 1, wxEXPAND);
    SetSizer(sizer);

    wxPropertyGrid* grid = GetGrid();
    const int textHeight = grid->GetTextExtent(wxS("jG")).y;
    // With text 16 and a wanted height of 26, the spacing is (26 - 16) / 2 = 5, which gives rows
    // of 16 + 10 + 1 = 27.
    const int wanted = ComputeRowHeight(textHeight, GetSystemMetrics(SM_CXSMICON));
    // The grid's rows are the text height plus twice the spacing plus one.
    grid->SetVerticalSpacing(std::max(0, (wanted - textHeight)) / 2);
    m_descriptionHeight = ComputeDescriptionHeight(textHeight);
    // Set without a refresh; PlaceDescriptionArea sets it again once the manager has room.
    m_manager->SetDescBoxHeight(m_descriptionHeight, false);
    CModernVisualManager::Get().ApplyTo(m_manager);

    // The manager is the grid's event object: its events reach it.
    m_manager->Bind(wxEVT_PG_CHANGED, &COptionsList::OnGridChanged, this);
    m_manager->Bind(wxEVT_PG_ITEM_EXPANDED, &COptionsList::OnGridExpanded, this);
    m_manager->Bind(wxEVT_PG_ITEM_COLLAPSED, &COptionsList::OnGridCollapsed, this);
    m_manager->Bind(wxEVT_PG_DOUBLE_CLICK, &COptionsList::OnGridDoubleClick, this);
    // Left clicks on the grid are watched so that a hit on a button row's value button starts its
    // editor.
    grid->Bind(wxEVT_LEFT_DOWN, &COptionsList::OnGridLeftDown, this);
    // No context menu on the rows.
    m_manager->Bind(wxEVT_PG_RIGHT_CLICK, [](wxPropertyGridEvent&) {});
    grid->Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    // Space and Enter are caught before the grid sees them, to toggle check rows and open row
    // editors.
    Bind(wxEVT_CHAR_HOOK, &COptionsList::OnCharHook, this);
    // The description is wrapped to the area's width: wrap it again when that changes.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Deferred so that the new size is laid out before the area is placed and the description
        // is wrapped again.
        CallAfter([this] {
            PlaceDescriptionArea();
            ShowSelectedDescription();
        });
    });

    Fill();
}

// Clearing here detaches the settings from this view and drops the references the list holds.
COptionsList::~COptionsList() { Clear(); }

void COptionsList::PlaceDescriptionArea()
{
    // The manager takes the area's height at its first layout, which may come
    // while the list is still small (at large fonts the rows alone fill it):
    // the area is given its height once the list has room for it, and is
    // left to the user's splitter from then on.
    if (m_descriptionPlaced)
        return;
    // In a 400-pixel manager wanting 120, room is 200: the area gets 120 and placing stops. At 160
    // pixels it gets 80, and the next resize tries again.
    const int room = m_manager->GetClientSize().y / 2;
    const int wanted = std::min(m_descriptionHeight, room);
    // A height within 2 pixels of the wanted one is left as it is.
    if (m_manager->GetDescBoxHeight() < wanted - 2)
        m_manager->SetDescBoxHeight(wanted, true);
    m_descriptionPlaced = room >= m_descriptionHeight;
}

wxPropertyGrid* COptionsList::GetGrid() const { return m_manager->GetGrid(); }

void COptionsList::Clear()
{
    // The grid is emptied first, so no row is left pointing at a setting after its reference is
    // dropped.
    if (m_manager)
        GetGrid()->Clear();
    m_rows.clear();
    std::vector<CAppProp*> held;
    held.swap(m_held);
    // Each held setting and its sub-items are detached only where this list is their view; then
    // the reference taken in AddProperty is released.
    for (CAppProp* prop : held) {
        std::function<void(CAppProp*)> detach = [&](CAppProp* p) {
            if (p->GetView() == this)
                p->AttachView(nullptr);
            for (int i = 0; i < p->GetSubItemsCount(); ++i)
                detach(p->GetSubItem(i));
        };
        detach(prop);
        prop->Release();
    }
}

void COptionsList::Fill()
{
    Clear();
    // Workspace settings come first, then the configuration's settings for this group.
    if (m_withWorkspace && m_sources.workspace)
        m_sources.workspace->FillList(this, FALSE, FALSE, SettingId::kNone);
    if (m_sources.config)
        m_sources.config->FillList(this, TRUE, TRUE, m_groupId);
    // Values are synced once all rows exist, and then the first visible row is selected.
    SyncAll();
    SelectFirstShown();
}

void COptionsList::AddProperty(CAppProp* prop)
{
    if (!prop)
        return;
    // The reference the fill hands over: kept until the next fill or the end.
    prop->AddRef();
    m_held.push_back(prop);
    AddRow(prop, nullptr);
}

void COptionsList::AddRow(CAppProp* prop, wxPGProperty* parent)
{
    // A hidden setting gets no row, and neither do its sub-items, though AddProperty still holds
    // its reference.
    if (!prop->IsVisible())
        return;
    wxPGProperty* row = MakeOptionRow(prop, ChooseRowKind(*prop, m_sources.registry));
    wxPropertyGrid* grid = GetGrid();
    if (parent)
        grid->AppendIn(parent, row);
    else
        grid->Append(row);
    // The map keeps the latest row for each id; a second setting with the same id replaces the
    // earlier entry.
    m_rows[prop->GetID()] = row;
    // Each setting given a row gets this list as its view, which Clear undoes.
    prop->AttachView(this);
    for (int i = 0; i < prop->GetSubItemsCount(); ++i)
        AddRow(prop->GetSubItem(i), row);
}

wxPGProperty* COptionsList::FindRow(SettingId id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second;
}

CAppProp* COptionsList::GetSelectedSetting() const { return RowSetting(GetGrid()->GetSelection()); }

void COptionsList::SyncSubtree(wxPGProperty* row)
{
    wxPropertyGrid* grid = GetGrid();
    SyncRowFromSetting(grid, row);
    // Expansion follows the setting's flag only for rows that have children.
    if (CAppProp* prop = RowSetting(row); prop && row->GetChildCount() > 0) {
        if (prop->IsExpanded())
            grid->Expand(row);
        else
            grid->Collapse(row);
    }
    for (unsigned i = 0; i < row->GetChildCount(); ++i)
        SyncSubtree(row->Item(i));
}

void COptionsList::SyncAll()
{
    // Set so that the grid events raised while rows are updated, expanded and hidden are ignored.
    m_syncing = true;
    wxPGProperty* root = GetGrid()->GetRoot();
    for (unsigned i = 0; i < root->GetChildCount(); ++i)
        SyncSubtree(root->Item(i));
    ApplyFilter();
    m_syncing = false;
    GetGrid()->Refresh();
}

void COptionsList::ApplyFilter()
{
    wxString filter = m_search ? m_search->GetValue() : wxString();
    filter = filter.Trim(true).Trim(false).Lower();
    wxPropertyGrid* grid = GetGrid();
    // A row stays when it or one of its rows matches; the settings' own
    // shown flags win over the filter.
    std::function<bool(wxPGProperty*)> apply = [&](wxPGProperty* row) {
        bool anyChild = false;
        // All children are filtered first, so anyChild is true when any child stays shown; a child
        // its setting hides does not keep its parent.
        for (unsigned i = 0; i < row->GetChildCount(); ++i)
            anyChild = apply(row->Item(i)) || anyChild;
        const CAppProp* prop = RowSetting(row);
        // Labels match case-insensitively as substrings: the filter "rate" keeps "Frame rate" and
        // each row above it.
        const bool matches = filter.empty() || row->GetLabel().Lower().Contains(filter) || anyChild;
        const bool shown = (!prop || prop->IsShown()) && matches;
        // wxPG_DONT_RECURSE hides or shows only this row, since each child was already decided.
        grid->HideProperty(row, !shown, wxPG_DONT_RECURSE);
        return shown;
    };
    wxPGProperty* root = grid->GetRoot();
    for (unsigned i = 0; i < root->GetChildCount(); ++i)
        apply(root->Item(i));
}

void COptionsList::SelectFirstShown()
{
    wxPropertyGrid* grid = GetGrid();
    // Visible iteration starts at the first row the filter left shown; when there is none, nothing
    // is selected.
    wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_VISIBLE);
    if (!it.AtEnd()) {
        grid->SelectProperty(*it, false);
        // A selection made here sends no event: the description follows by hand.
        ShowSelectedDescription();
    }
    grid->Refresh();
}

void COptionsList::ShowSelectedDescription()
{
    if (wxPGProperty* row = GetGrid()->GetSelection())
        m_manager->SetDescription(row->GetLabel(), row->GetHelpString());
}

void COptionsList::RecalcLayout()
{
    // Ignored during a sync, so a setting's layout request made inside SyncAll does not start it
    // again.
    if (m_syncing)
        return;
    SyncAll();
}

void COptionsList::RedrawNow()
{
    GetGrid()->Refresh();
    GetGrid()->Update();
}

void COptionsList::RedrawProperty(CAppProp* prop)
{
    wxPGProperty* row = prop ? FindRow(prop->GetID()) : nullptr;
    if (!row)
        return;
    // The flag is restored, not cleared, so a call made during SyncAll leaves that sync marked as
    // running.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    SyncRowFromSetting(GetGrid(), row);
    m_syncing = wasSyncing;
    GetGrid()->RefreshProperty(row);
}

void COptionsList::Announce(CAppProp* prop)
{
    // The message carries the setting's number as WPARAM and the setting pointer as LPARAM.
    SendToMainWindow(BCGM_PROPERTYCHANGED, static_cast<WPARAM>(SettingNumber(prop->GetID())), reinterpret_cast<LPARAM>(prop));
}

void COptionsList::OnPropertyChanged(CAppProp* prop)
{
    if (!prop)
        return;
    RedrawProperty(prop);
    Announce(prop);
}

BOOL COptionsList::ToggleCheck(CAppProp* prop)
{
    auto* check = dynamic_cast<CBoolProp*>(prop);
    // A disabled setting or one that is not a bool is left as it is and gives FALSE.
    if (!check || !prop->IsEnabled())
        return FALSE;
    check->Toggle();
    return TRUE;
}

void COptionsList::TakeEdit(wxPGProperty* row)
{
    CAppProp* prop = RowSetting(row);
    if (!prop)
        return;
    switch (RowKind(row)) {
    case OptionRowKind::Check:
    case OptionRowKind::CheckGroup:
        // The setting is toggled only when the row's box differs from it, so the same value is
        // never toggled twice.
        if (row->GetValue().GetBool() != (prop->GetBool() != FALSE))
            ToggleCheck(prop);
        break;
    case OptionRowKind::Choice: {
        const long index = row->GetValue().GetLong();
        // An index out of range, or one equal to the current option, is ignored; otherwise the
        // option's value string goes to the setting.
        if (index >= 0 && index < prop->GetOptionCount() && prop->GetOption(static_cast<int>(index)) != prop->FormatValue())
            prop->OnUpdateValue(prop->GetOption(static_cast<int>(index)));
        break;
    }
    case OptionRowKind::Spin: {
        // The spin value goes back as decimal text, so 30 becomes "30", and it is compared with
        // the setting's formatted value.
        const wxString text = wxString::Format(wxS("%ld"), row->GetValue().GetLong());
        if (text != prop->FormatValue())
            prop->OnUpdateValue(text);
        break;
    }
    case OptionRowKind::EditableChoice:
    case OptionRowKind::Text: {
        const wxString text = row->GetValueAsString();
        if (text != prop->FormatValue())
            prop->OnUpdateValue(text);
        break;
    }
    case OptionRowKind::Button:
    case OptionRowKind::Caption:
        break;
    }
    // The row is synced from the setting afterwards, so a value the setting refused or adjusted
    // shows as the setting holds it.
    RedrawProperty(prop);
}

void COptionsList::OnGridChanged(wxPropertyGridEvent& event)
{
    if (m_syncing)
        return;
    // The grid reports a changed sub-row through its parent: look at the
    // whole family of the reported row.
    wxPGProperty* row = event.GetProperty();
    if (!row)
        return;
    wxPGProperty* top = row;
    // Climbs to the top-level row: a check reported inside a group resolves to the group, and each
    // row in that group is taken.
    while (top->GetParent() && !top->GetParent()->IsRoot())
        top = top->GetParent();
    std::vector<SettingId> ids;
    ForEachRow(top, [&ids](wxPGProperty* r) {
        if (CAppProp* prop = RowSetting(r))
            ids.push_back(prop->GetID());
    });
    // An edit may refill or relayout the rows: find each again by its id.
    for (SettingId id : ids)
        if (wxPGProperty* r = FindRow(id))
            TakeEdit(r);
}

void COptionsList::OnGridExpanded(wxPropertyGridEvent& event)
{
    wxPGProperty* row = event.GetProperty();
    CAppProp* prop = RowSetting(row);
    if (!row || !prop)
        return;
    // The setting's expanded flag follows the grid even during a sync.
    prop->Expand(TRUE);
    if (m_syncing || !IsTopLevelRow(row))
        return;
    // Single expansion is on unless the workspace turns it off; with no workspace it stays on.
    if (m_sources.workspace && !m_sources.workspace->GetBool(SettingId::kOptionsSingleGroupExpansion, TRUE))
        return;
    // One top-level row open at a time.
    m_syncing = true;
    wxPGProperty* root = GetGrid()->GetRoot();
    for (unsigned i = 0; i < root->GetChildCount(); ++i) {
        wxPGProperty* other = root->Item(i);
        if (other == row || other->GetChildCount() == 0)
            continue;
        GetGrid()->Collapse(other);
        if (CAppProp* otherProp = RowSetting(other))
            otherProp->Expand(FALSE);
    }
    m_syncing = false;
}

void COptionsList::OnGridCollapsed(wxPropertyGridEvent& event)
{
    if (CAppProp* prop = RowSetting(event.GetProperty()))
        prop->Expand(FALSE);
}

void COptionsList::OnGridDoubleClick(wxPropertyGridEvent& event)
{
    wxPGProperty* row = event.GetProperty();
    CAppProp* prop = RowSetting(row);
    if (!prop)
        return;
    const wxPoint mouse = GetGrid()->ScreenToClient(wxGetMousePosition());
    // Only a double click left of the splitter toggles a check row.
    const bool onName = mouse.x < GetGrid()->GetSplitterPosition();
    switch (RowKind(row)) {
    case OptionRowKind::Button:
        // The editor opens after the event has finished; the row is looked up again by id in case
        // the list was refilled in the meantime.
        CallAfter([this, id = prop->GetID()] {
            if (wxPGProperty* r = FindRow(id))
                RunRowEditor(RowSetting(r));
        });
        break;
    case OptionRowKind::Check:
        if (onName)
            ToggleCheck(prop);
        break;
    case OptionRowKind::CheckGroup: {
        // A group whose rows are all hidden toggles like its check box.
        bool allHidden = true;
        for (int i = 0; i < prop->GetSubItemsCount(); ++i)
            allHidden = allHidden && !prop->GetSubItem(i)->IsShown();
        if (onName && allHidden)
            ToggleCheck(prop);
        break;
    }
    default:
        break;
    }
}

wxRect COptionsList::GetValueRect(CAppProp* prop) const
{
    wxPGProperty* row = prop ? FindRow(prop->GetID()) : nullptr;
    if (!row)
        return wxRect();
    wxPropertyGrid* grid = GetGrid();
    const int splitter = grid->GetSplitterPosition();
    // The value cell in screen coordinates: from the splitter to the client's right edge, one row
    // high, at the row's scrolled position.
    const wxPoint top = grid->CalcScrolledPosition(wxPoint(0, row->GetY()));
    const wxRect client(splitter, top.y, grid->GetClientSize().x - splitter, grid->GetRowHeight());
    return wxRect(grid->ClientToScreen(client.GetPosition()), client.GetSize());
}

void COptionsList::OnGridLeftDown(wxMouseEvent& event)
{
    event.Skip();
    wxPropertyGrid* grid = GetGrid();
    const wxPropertyGridHitTestResult hit = grid->HitTest(event.GetPosition());
    wxPGProperty* row = hit.GetProperty();
    CAppProp* prop = RowSetting(row);
    if (!prop || RowKind(row) != OptionRowKind::Button)
        return;
    wxRect cell = GetValueRect(prop);
    // Converted back to grid coordinates so the click can be tested against the button square.
    cell.SetPosition(grid->ScreenToClient(cell.GetPosition()));
    if (!ValueButtonRect(cell).Contains(event.GetPosition()))
        return;
    // After the grid has selected the row.
    CallAfter([this, id = prop->GetID()] {
        if (wxPGProperty* r = FindRow(id))
            RunRowEditor(RowSetting(r));
    });
}

BOOL COptionsList::RunRowEditor(CAppProp* prop)
{
    wxPGProperty* row = prop ? FindRow(prop->GetID()) : nullptr;
    // Only enabled Button rows open an editor.
    if (!row || RowKind(row) != OptionRowKind::Button || !prop->IsEnabled())
        return FALSE;
    // The list may go while a dialog runs; the setting stays until the end.
    prop->AddRef();
    CPropRef hold(prop);
    wxWeakRef<wxWindow> alive(this);
    const wxRect valueRect = GetValueRect(prop);
    BOOL changed = FALSE;
    // The registry's editor comes first; otherwise file and folder settings get the browse
    // dialogs, and any other setting does nothing and gives FALSE.
    if (IRowEditor* editor = m_sources.registry ? m_sources.registry->Find(*prop) : nullptr) {
        changed = editor->Edit(this, valueRect, *prop);
    } else if (auto* file = dynamic_cast<CAppFileProp*>(prop)) {
        CPathSpec path(file->FormatValue());
        const BOOL chosen = BrowseForFile(path, TRUE, wxString(), wxString(), wxGetTopLevelParent(this));
        // A cancelled dialog still reports to the setting, with an empty path.
        file->OnBrowseResult(chosen ? path.GetFullPath() : wxString());
        changed = chosen;
    } else if (auto* folder = dynamic_cast<CAppFolderProp*>(prop)) {
        CDirSpec directory(folder->FormatValue());
        const BOOL chosen = PickFolder(directory, this);
        folder->OnBrowseResult(chosen ? directory.GetPath() : wxString());
        changed = chosen;
    }
    // If the list was destroyed while the dialog ran, only the result is returned and the list is
    // not touched.
    if (!alive)
        return changed;
    RedrawProperty(prop);
    GetGrid()->SetFocus();
    return changed;
}

void COptionsList::OnCharHook(wxKeyEvent& event)
{
    wxPropertyGrid* grid = GetGrid();
    wxWindow* focus = wxWindow::FindFocus();
    wxPGProperty* row = grid->GetSelection();
    CAppProp* prop = RowSetting(row);
    const int key = event.GetKeyCode();
    // Only Space, Enter and keypad Enter without modifiers are handled; every other key goes on
    // unchanged.
    const bool activate = key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if (!prop || !activate || event.HasAnyModifiers()) {
        event.Skip();
        return;
    }
    const OptionRowKind kind = RowKind(row);
    // Keys typed into an in-place editor stay there; the grid's own check
    // box control counts as the grid.
    const bool onGrid = focus == grid || (focus && focus->GetParent() == grid && kind != OptionRowKind::Text &&
                                          kind != OptionRowKind::EditableChoice && kind != OptionRowKind::Spin);
    if (!onGrid) {
        event.Skip();
        return;
    }
    // Enter acts as Space: it toggles a check box and opens a row's editor.
    if (kind == OptionRowKind::Check || kind == OptionRowKind::CheckGroup) {
        // Handled keys are not skipped, so the grid does not act on them as well.
        ToggleCheck(prop);
        return;
    }
    if (kind == OptionRowKind::Button) {
        RunRowEditor(prop);
        return;
    }
    event.Skip();
}
