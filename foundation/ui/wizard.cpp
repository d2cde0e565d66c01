/*
 * Builds a wizard on the property sheet. BuildSheet measures a header band, makes the pages in a
 * page book, colours them, sizes the sheet to the largest page and lays out the button row. Button
 * presses go to the active page's wizard handlers, whose answers GoTo turns into a page move,
 * while OnActivePageChanged sets Back and Next by position and repaints the header. Finish starts
 * hidden on Next's spot; ShowFinishButton shifts the row to reveal it, and hiding it again
 * restores the stored layout.
 */
#include "foundation/ui/wizard.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/statline.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/image_list.h"
#include "foundation/ui/page_book.h"
#include "foundation/ui/painted_window.h"
#include "foundation/ui/visual_manager.h"

namespace {

// Spacing in pixels: the margin around pages and buttons, the gap between Next, Cancel and Help,
// and the shift and spacing used when Finish appears.
constexpr int kMargin = 8;
constexpr int kButtonGap = 6;
constexpr int kFinishShift = 40;
constexpr int kFinishSpacing = 10;
const wxSize kMinPageSize(420, 260);

}  // namespace

// The frame leaves 10 pixels above and below. For example, a header (0, 0, 500, 80) with a 48 by
// 48 image gives frame (0, 10, 498, 60) and image top (80 - 48) / 2 = 16. The text then starts at
// x 15 + 48 = 63 with width 473 - 48 = 425.
CWizardHeaderLayout LayoutWizardHeader(const wxRect& header, int imageWidth, int imageHeight)
{
    CWizardHeaderLayout layout;
    layout.frame = wxRect(header.x, header.y + 10, header.width - 2, header.height - 20);
    // A picture stands in the band's middle, so that it stays inside the
    // frame whenever the band is high enough for it.
    const int imageTop = imageHeight > 0 ? header.y + (header.height - imageHeight) / 2 : header.y;
    layout.image = wxRect(header.x + 5, imageTop, header.width - 5, header.height - (imageTop - header.y));
    layout.text = wxRect(layout.frame.x + 5 + 10, layout.frame.y, layout.frame.width - 5 - 20, layout.frame.height);
    if (imageWidth > 0) {
        layout.text.x += imageWidth;
        layout.text.width -= imageWidth;
    }
    return layout;
}

int WizardHeaderHeight(int textHeight, int imageHeight)
{
    // Three and a half text lines, or the image plus 12 pixels above and below, whichever is
    // larger: text height 16 with a 48-pixel image gives max(56, 72) = 72.
    return std::max(textHeight * 7 / 2, imageHeight > 0 ? imageHeight + 2 * (10 + 2) : 0);
}

CAppWizardSheet::CAppWizardSheet(const wxString& caption, wxWindow* parent) : CAppPropertySheet(caption, parent, 0)
{
    CommonConstruct();
}

void CAppWizardSheet::CommonConstruct()
{
    m_finishShown = false;
    // With no escape id, the Escape key does not close the wizard; the close box goes through
    // CanClose and ends with IDCANCEL.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (event.CanVeto() && !CanClose()) {
            event.Veto();
            return;
        }
        EndModal(IDCANCEL);
    });
}

BOOL CAppWizardSheet::SetPageImages(UINT resourceId)
{
    // Only the image list is kept; the size reported here is discarded, and drawing reads image
    // 0's size instead.
    SIZE size{};
    return AddBitmapToImageList(resourceId, m_pageImages, &size);
}

BOOL CAppWizardSheet::OnInitDialog()
{
    CAppPropertySheet::OnInitDialog();
    // Buttons are looked up by id, so any that BuildSheet has not made yet are skipped.
    for (int id : {IDHELP, IDCANCEL}) {
        if (wxButton* button = GetButton(id)) {
            button->Hide();
            button->Disable();
        }
    }
    return TRUE;
}

void CAppWizardSheet::BuildSheet()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int imageWidth = 0, imageHeight = 0;
    if (m_pageImages.GetImageCount() > 0)
        m_pageImages.GetSize(0, imageWidth, imageHeight);
    // The header height depends on the first image, so SetPageImages must run before BuildSheet
    // for the images to fit.
    m_headerHeight = WizardHeaderHeight(dc.GetCharHeight(), imageHeight);
    // The header band, painted by the sheet.
    m_header = new CPaintedWindow<wxWindow>(
        [this](wxDC& hdc, const wxRect& rect) { OnDrawPageHeader(hdc, GetActiveIndex(), rect); }, this, wxID_ANY);
    AddDragSurface(m_header);

    auto* book = new CPageBook(this, wxID_ANY);
    CreatePages(book);
    // The pages, made after the sheet took the scheme's colours, stand on
    // its face without tabs around them: they and their controls take the
    // colours now (a link button paints its parent's background).
    for (int i = 0; i < GetPageCount(); ++i)
        CModernVisualManager::Get().ApplyTo(GetPage(i));
    // The page area is the largest best size of any page, but at least 420 by 260.
    wxSize pageSize = kMinPageSize;
    for (int i = 0; i < GetPageCount(); ++i)
        pageSize.IncTo(GetPage(i)->GetBestSize());

    const struct {
        int id;
        const char* label;
    } buttons[] = {{ID_WIZBACK, "< Back"}, {ID_WIZNEXT, "Next >"}, {ID_WIZFINISH, "Finish"},
                   {IDCANCEL, "Cancel"},   {IDHELP, "Help"}};
    // All five buttons share one size: at least 85 wide, grown to the widest and tallest best size
    // among the labels.
    wxSize buttonSize(85, 0);
    for (const auto& b : buttons) {
        auto* button = new wxButton(this, b.id, b.label);
        const int id = b.id;
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnButton(id); });
        m_buttons[id] = button;
        buttonSize.IncTo(button->GetBestSize());
    }

    // The library's wizard row: Back and Next touching, Finish at Next's
    // place, then Cancel and Help at the right edge.
    const int width = pageSize.x + 2 * kMargin;
    m_header->SetSize(0, 0, width, m_headerHeight);
    book->SetSize(kMargin, m_headerHeight + kMargin, pageSize.x, pageSize.y);
    const int lineY = m_headerHeight + kMargin + pageSize.y + kMargin;
    new wxStaticLine(this, wxID_ANY, wxPoint(kMargin, lineY), wxSize(width - 2 * kMargin, 2));
    const int y = lineY + kMargin;
    // Positions run right to left. With pages 420 wide the sheet is 436 wide, and 85-wide buttons
    // land at Help 343, Cancel 252, Next 161 and Back 76, with Back touching Next.
    const int help = width - kMargin - buttonSize.x;
    const int cancel = help - kButtonGap - buttonSize.x;
    const int next = cancel - kButtonGap - buttonSize.x;
    const int back = next - buttonSize.x;
    m_layoutRects[ID_WIZBACK] = wxRect(back, y, buttonSize.x, buttonSize.y);
    m_layoutRects[ID_WIZNEXT] = wxRect(next, y, buttonSize.x, buttonSize.y);
    // Finish shares Next's rectangle and starts hidden, so PlaceButtons can restore both to the
    // same spot.
    m_layoutRects[ID_WIZFINISH] = wxRect(next, y, buttonSize.x, buttonSize.y);
    m_layoutRects[IDCANCEL] = wxRect(cancel, y, buttonSize.x, buttonSize.y);
    m_layoutRects[IDHELP] = wxRect(help, y, buttonSize.x, buttonSize.y);
    PlaceButtons();
    GetButton(ID_WIZFINISH)->Hide();
    GetButton(ID_WIZFINISH)->Disable();
    SetClientSize(width, y + buttonSize.y + kMargin);
}

void CAppWizardSheet::PlaceButtons()
{
    for (const auto& [id, rect] : m_layoutRects)
        GetButton(id)->SetSize(rect);
}

wxButton* CAppWizardSheet::GetButton(int id) const
{
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CAppWizardSheet::OnActivePageChanged()
{
    const int index = GetActiveIndex();
    if (wxButton* back = GetButton(ID_WIZBACK))
        back->Enable(index > 0);
    if (wxButton* next = GetButton(ID_WIZNEXT))
        next->Enable(index + 1 < GetPageCount());
    if (m_header)
        m_header->Refresh();
}

void CAppWizardSheet::ShowFinishButton(BOOL bShow)
{
    wxButton* back = GetButton(ID_WIZBACK);
    wxButton* next = GetButton(ID_WIZNEXT);
    wxButton* finish = GetButton(ID_WIZFINISH);
    if (!back || !next || !finish)
        return;
    if (!bShow) {
        // Hiding or showing twice does nothing, so the shifts are never applied on top of each
        // other.
        if (!m_finishShown)
            return;
        PlaceButtons();
        finish->Hide();
        finish->Disable();
        next->SetLabel("Next >");
        m_finishShown = false;
        return;
    }
    if (m_finishShown)
        return;
    // Shifted 40 to the right, each moves to 2 * left - right + 110 of its
    // shifted rectangle: 150 right of its old left edge, less its width.
    auto moved = [](wxRect r) {
        r.Offset(kFinishShift, 0);
        return 2 * r.x - (r.x + r.width) + 110;
    };
    const wxRect nextRect = next->GetRect();
    // With the layout above, Back moves from 76 to 141, Next from 161 to 226, and Finish from 161
    // to 226 + 85 + 10 = 321.
    back->Move(moved(back->GetRect()), back->GetRect().y);
    next->Move(moved(nextRect), nextRect.y);
    finish->Move(moved(finish->GetRect()) + nextRect.width + kFinishSpacing, finish->GetRect().y);
    next->Show();
    finish->Enable();
    finish->Show();
    m_finishShown = true;
}

BOOL CAppWizardSheet::IsButtonEnabled(UINT id) const
{
    wxButton* button = GetButton(static_cast<int>(id));
    return button && button->IsEnabled() ? TRUE : FALSE;
}

void CAppWizardSheet::EnableButton(UINT id, BOOL bEnable)
{
    if (wxButton* button = GetButton(static_cast<int>(id)))
        button->Enable(bEnable != FALSE);
}

void CAppWizardSheet::SetButtonText(UINT id, const wxString& text)
{
    if (wxButton* button = GetButton(static_cast<int>(id)))
        button->SetLabel(text);
}

void CAppWizardSheet::GetButtonText(UINT id, wxString& text) const
{
    wxButton* button = GetButton(static_cast<int>(id));
    text = button ? button->GetLabel() : wxString();
}

wxString CAppWizardSheet::GetTitle() const { return wxDialog::GetTitle(); }

void CAppWizardSheet::PressButton(int button)
{
    switch (button) {
    case PSBTN_BACK: OnButton(ID_WIZBACK); break;
    case PSBTN_NEXT: OnButton(ID_WIZNEXT); break;
    case PSBTN_FINISH: OnButton(ID_WIZFINISH); break;
    case PSBTN_CANCEL: OnButton(IDCANCEL); break;
    case PSBTN_HELP: OnButton(IDHELP); break;
    default: break;
    }
}

void CAppWizardSheet::OnButton(int id)
{
    CAppPropertyPage* page = GetActivePage();
    switch (id) {
    case ID_WIZBACK:
        if (page)
            GoTo(page->OnWizardBack(), -1);
        break;
    case ID_WIZNEXT:
        if (page)
            GoTo(page->OnWizardNext(), +1);
        break;
    case ID_WIZFINISH:
        // Without an active page Finish ends at once; otherwise the page can refuse by returning
        // false.
        if (!page || page->OnWizardFinish())
            EndModal(ID_WIZFINISH);
        break;
    case IDCANCEL:
        if (CanClose())
            EndModal(IDCANCEL);
        break;
    default: break;
    }
}

void CAppWizardSheet::GoTo(LRESULT answer, int step)
{
    // The page answers -1 to stay, 0 to move one step in the pressed direction, or a page id to
    // jump there; for example, answer 0 on page 2 with Next activates page 3.
    if (answer == -1)
        return;
    const int target = answer == 0 ? GetActiveIndex() + step : GetPageIndexById(static_cast<int>(answer));
    SetActivePage(target);
}

void CAppWizardSheet::OnDrawPageHeader(wxDC& dc, int page, const wxRect& rect)
{
    const CModernVisualManager& look = CModernVisualManager::Get();
    dc.SetBackground(wxBrush(look.GetColour(ColorRole::Face)));
    dc.Clear();
    const bool hasImages = m_pageImages.GetImageCount() > 0;
    int imageWidth = 0, imageHeight = 0;
    if (hasImages)
        m_pageImages.GetSize(0, imageWidth, imageHeight);
    const CWizardHeaderLayout layout = LayoutWizardHeader(rect, imageWidth, imageHeight);

    // Full colour draws a light fill inset by 2 inside a rounded border; otherwise a flat face
    // rectangle outlined in the desktop's shadow colour.
    if (look.IsFullColour()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(look.GetColour(ColorRole::Light)));
        dc.DrawRectangle(wxRect(layout.frame).Deflate(2));
        dc.SetPen(wxPen(look.GetColour(ColorRole::Border)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRoundedRectangle(layout.frame, 2.5);
    } else {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.SetBrush(wxBrush(look.GetColour(ColorRole::Face)));
        dc.DrawRectangle(layout.frame);
    }
    const int imageIndex = GetPageImage(page);
    // The image is drawn only when the page's index falls inside the list.
    if (hasImages && imageIndex >= 0 && imageIndex < m_pageImages.GetImageCount())
        m_pageImages.Draw(imageIndex, dc, layout.image.x, layout.image.y, wxIMAGELIST_DRAW_TRANSPARENT);

    auto* wizardPage = dynamic_cast<CAppWizardPage*>(GetPage(page));
    const wxString title = wizardPage ? wizardPage->GetPageTitle() : wxString();
    wxFont font = GetFont();
    font.MakeBold();
    dc.SetFont(font);
    dc.SetTextForeground(look.GetColour(ColorRole::Text));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // The title is clipped to the text area and centred vertically in it.
    dc.SetClippingRegion(layout.text);
    const wxSize extent = dc.GetTextExtent(title);
    dc.DrawText(title, layout.text.x, layout.text.y + (layout.text.height - extent.y) / 2);
    dc.DestroyClippingRegion();
}

CAppWizardSheet* CAppWizardPage::GetSheet() const
{
    // Walks up the parents, since a page may sit inside another window such as the page book; the
    // result is null when no wizard sheet is found.
    wxWindow* window = GetParent();
    while (window && !dynamic_cast<CAppWizardSheet*>(window))
        window = window->GetParent();
    return dynamic_cast<CAppWizardSheet*>(window);
}
