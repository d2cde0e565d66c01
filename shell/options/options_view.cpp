/*
 * Builds the Options window's content and keeps it laid out. The constructor creates the profile
 * row, the line and the sheet, then fills the page book and the page list from kOptionsPages in
 * one loop, so list row i always shows book page i. The list's selection event and SelectPage both
 * rely on that match. ArrangeControls places everything at dialog-unit positions taken from a 496
 * x 305 template and runs again on each size event. The IOptionsContent calls (profile text,
 * reload, profile menu, ideal size) act on those same controls.
 */
#include "shell/options/options_view.h"

#include <algorithm>

#include <wx/statline.h>
#include <wx/stattext.h>

#include "foundation/ui/page_book.h"
#include "foundation/ui/visual_manager.h"
#include "platform/metrics/system_metrics.h"
#include "settings/model/settings_props.h"
#include "shell/mainwnd/profile_button.h"
#include "shell/options/page_list.h"

// Row i here becomes both book page i and list row i, and the list's picture strip is read in this
// same order. Only Preferences is built with the Workspace provider.
const OptionsPageInfo kOptionsPages[7] = {
    {L"Preferences", SettingId::kPreferencesGroup, TRUE},
    {L"Hot-Keys", SettingId::kHotKeysGroup, FALSE},
    {L"Source", SettingId::kSourceGroup, FALSE},
    {L"Video", SettingId::kVideoGroup, FALSE},
    {L"Sound", SettingId::kSoundGroup, FALSE},
    {L"Output", SettingId::kOutputGroup, FALSE},
    {L"After recording", SettingId::kAfterRecordingGroup, FALSE},
};

namespace {

constexpr int kLabelId = 1332;
constexpr int kProfileButtonId = 1333;
constexpr int kLineId = 1334;

// Doubles each ampersand so a profile name shows as typed: "A&B" becomes "A&&B", which the button
// draws as "A&B" and not as "AB" with B underlined.
wxString EscapeMnemonics(const wxString& text)
{
    wxString escaped = text;
    escaped.Replace(wxS("&"), wxS("&&"));
    return escaped;
}

}  // namespace

IOptionsContent* CreateOptionsView(wxWindow* frame, const COptionsViewSources& sources)
{
    // Without a Config provider the view is not built, and the caller gets null.
    if (!frame || !sources.config)
        return nullptr;
    return new COptionsView(frame, sources);
}

COptionsView::COptionsView(wxWindow* frame, const COptionsViewSources& sources)
    : wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxBORDER_NONE),
      m_sources(sources)
{
    m_label = new wxStaticText(this, kLabelId, wxS("Current &Profile:"), wxDefaultPosition, wxDefaultSize,
                               wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    m_profileButton = new CProfileButton;
    m_profileButton->Create(this, kProfileButtonId,
                            EscapeMnemonics(sources.config ? sources.config->GetCurrentProfile() : wxString()),
                            sources.config);
    m_line = new wxStaticLine(this, kLineId, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);

    // The sheet: the page list on the left, the pages beside it.
    m_sheet = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN);
    const PageStripChoice strip = ChoosePageStrip(GetSystemMetrics(SM_CXSMICON));
    m_pageList = new COptionsPageList(m_sheet, strip);
    m_book = new CPageBook(m_sheet, wxID_ANY, wxCLIP_CHILDREN);

    const COptionsListSources listSources{sources.config, sources.workspace, sources.registry};
    for (const OptionsPageInfo& info : kOptionsPages) {
        auto* page = new CBaseOptionsPP(listSources, info.groupId, info.withWorkspace);
        page->CreatePage(m_book);
        m_book->AddPage(page, wxString(info.caption));
        m_pages.push_back(page);
        m_pageList->AddPage(wxString(info.caption));
    }
    m_pageList->SetSelection(0);
    m_book->ChangeSelection(0);
    // The book follows the list's selection; a selection below zero is ignored.
    m_pageList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
        if (event.GetSelection() >= 0)
            m_book->ChangeSelection(static_cast<size_t>(event.GetSelection()));
    });

    // The page list is as wide as the space left of the profile button.
    const wxPoint buttonLeft = ConvertDialogToPixels(wxPoint(126, 7));
    // The list fills the space left of the profile button, less 9 pixels: if 126 dialog units are
    // 189 pixels, the list is 180 wide. When that is not positive, the strip's own list width is
    // used.
    m_pageListWidth = buttonLeft.x - 9 > 0 ? buttonLeft.x - 9 : strip.listWidth;

    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        ArrangeControls();
        event.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, &COptionsView::OnCharHook, this);
    CModernVisualManager::Get().ApplyTo(this);
    // ArrangeControls runs here as well, because setting a size the panel already has raises no
    // size event.
    SetSize(GetTemplateSize());
    ArrangeControls();
}

wxSize COptionsView::GetTemplateSize() const { return ConvertDialogToPixels(wxSize(496, 305)); }

void COptionsView::ArrangeControls()
{
    const wxSize client = GetClientSize();
    const wxSize base = GetTemplateSize();
    // Right and bottom margins as the template has them.
    const int rightMargin = ConvertDialogToPixels(wxSize(7, 0)).x;
    // The bottom margin is the template height less the sheet's bottom (32 + 266 = 298 units),
    // about 7 units once converted.
    const int bottomMargin = base.y - ConvertDialogToPixels(wxPoint(0, 32 + 266)).y;
    const wxPoint labelPos = ConvertDialogToPixels(wxPoint(25, 9));
    const wxSize labelSize = ConvertDialogToPixels(wxSize(92, 8));
    m_label->SetSize(wxRect(labelPos, labelSize));
    const wxPoint buttonPos = ConvertDialogToPixels(wxPoint(126, 7));
    const int buttonHeight = std::max(ConvertDialogToPixels(wxSize(0, 14)).y, m_profileButton->GetBestSize().y);
    m_profileButton->SetSize(buttonPos.x, buttonPos.y, std::max(10, client.x - rightMargin - buttonPos.x), buttonHeight);
    const wxPoint linePos = ConvertDialogToPixels(wxPoint(7, 26));
    // A profile button taller than its template height pushes the line down, and the sheet with
    // it. The line is drawn 2 pixels below lineTop, and the sheet starts at least 6 below.
    const int lineTop = std::max(linePos.y, buttonPos.y + buttonHeight + 2);
    m_line->SetSize(linePos.x, lineTop + 2, std::max(10, client.x - rightMargin - linePos.x), 2);
    const wxPoint sheetPos = ConvertDialogToPixels(wxPoint(7, 32));
    const int sheetTop = std::max(sheetPos.y, lineTop + 6);
    // Every width and height here is kept at 10 pixels or more, so a very small window still gets
    // positive sizes.
    const wxSize sheetSize(std::max(10, client.x - rightMargin - sheetPos.x),
                           std::max(10, client.y - bottomMargin - sheetTop));
    m_sheet->SetSize(sheetPos.x, sheetTop, sheetSize.x, sheetSize.y);
    // The list takes at most half the sheet, and the book starts 4 pixels to its right.
    const int listWidth = std::min(m_pageListWidth, sheetSize.x / 2);
    m_pageList->SetSize(0, 0, listWidth, sheetSize.y);
    m_book->SetSize(listWidth + 4, 0, std::max(10, sheetSize.x - listWidth - 4), sheetSize.y);
}

wxString COptionsView::GetPageCaption(int index) const { return m_pageList->GetCaption(static_cast<size_t>(index)); }

int COptionsView::GetActivePage() const { return m_book->GetSelection(); }

void COptionsView::SelectPage(int index)
{
    // An out-of-range index leaves the selection unchanged.
    if (index < 0 || index >= GetPageCount())
        return;
    m_pageList->SetSelection(index);
    m_book->ChangeSelection(static_cast<size_t>(index));
}

void COptionsView::SetProfileButtonText(const wxString& text) { m_profileButton->SetLabel(EscapeMnemonics(text)); }

void COptionsView::ReloadPages()
{
    // A page whose window has not been created yet is skipped.
    for (CBaseOptionsPP* page : m_pages)
        if (page->GetHandle())
            page->Refill();
}

void COptionsView::ShowProfiles()
{
    if (!m_profileButton->IsShown())
        return;
    m_profileButton->SetFocus();
    m_profileButton->ShowMenu();
}

wxSize COptionsView::GetIdealSize()
{
    // The frame sizes its only child to its client area, so the view's
    // current size says nothing about what it needs: the frame wants room
    // for the view at its template size, plus its own decorations.
    const wxSize border = GetSize() - GetClientSize();
    wxWindow* frame = GetParent();
    const wxSize decorations = frame ? frame->GetSize() - frame->GetClientSize() : wxSize();
    wxSize ideal = GetTemplateSize() + border + decorations;
    // Extra height of one scroll-bar height per 8 pixels of small-icon width, by integer division:
    // 16-pixel icons add 2 heights, and 20- or 24-pixel icons add 2 or 3.
    ideal.y += GetSystemMetrics(SM_CYHSCROLL) * (GetSystemMetrics(SM_CXSMICON) / 8);
    return ideal;
}

void COptionsView::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Only Alt alone counts, so Ctrl+Alt+P passes on. The key is taken even when the button is
    // hidden.
    if ((key == 'P' || key == 'p') && event.GetModifiers() == wxMOD_ALT) {
        if (m_profileButton->IsShown())
            m_profileButton->SetFocus();
        return;
    }
    // Tab with any modifier, Shift+Tab included, goes from the page list to the profile button.
    // Every other key is handled as usual.
    if (key == WXK_TAB && wxWindow::FindFocus() == m_pageList && m_profileButton->IsShown()) {
        m_profileButton->SetFocus();
        return;
    }
    event.Skip();
}
