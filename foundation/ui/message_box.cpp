/*
 * Builds and runs the program's message box. AppMessageBox fills AppMessageBoxParams and runs a
 * CAppMessageBox modally. The constructor derives the icon, the default index and closability from
 * the style bits. OnInitDialog creates the buttons and the check box, measures everything in the
 * box's font, passes the numbers to LayoutMessageBox, and keeps the layout and the wrapped text
 * that PlaceControls and OnPaint use. Buttons, Esc and the frame's close all end in OnButton,
 * which honours closability and writes the check-box result.
 */
#include "foundation/ui/message_box.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "foundation/desktop/clipboard.h"
#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/modal_registry.h"
#include "foundation/ui/ui_host.h"
#include "foundation/ui/visual_manager.h"

const wxString kDontShowAgainText = "Don't show this message again";

namespace {

// The toolkit takes ids below 32767 only.
constexpr int kCheckBoxId = 0x7FFE;
// The separator line of the clipboard text.
const char* const kDashes = "---------------------------";

// Dialog units of the layout.
constexpr int kMarginLeft = 15, kMarginTop = 15, kMarginRight = 15, kMarginBottom = 7;
constexpr int kIconGap = 12, kTextToButtons = 28, kButtonGap = 4, kCheckBoxHeight = 10;
constexpr int kButtonMinWidth = 52, kButtonHeight = 14;

// "&&" becomes "&", a single "&" goes.
wxString WithoutMnemonics(const wxString& text)
{
    wxString out;
    // Example: "&&Save &As" becomes "&Save As".
    for (size_t i = 0; i < text.length(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.length() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

// 0 means no icon, which OnInitDialog reads as no picture, leaving the icon size 0 x 0.
UINT IconResource(MessageBoxIcon icon)
{
    switch (icon) {
    case MessageBoxIcon::Hand: return IDI_HAND;
    case MessageBoxIcon::Question: return IDI_QUESTION;
    case MessageBoxIcon::Exclamation: return IDI_EXCLAMATION;
    case MessageBoxIcon::Asterisk: return IDI_ASTERISK;
    case MessageBoxIcon::None: break;
    }
    return 0;
}

// Example: a default field of 0x200 gives index 2, the third button.
int DefaultIndex(UINT style) { return static_cast<int>((style & MB_DEFMASK) >> 8); }

}  // namespace

std::vector<int> MessageBoxButtonIds(UINT style)
{
    std::vector<int> ids;
    // A type value not listed gives no buttons apart from Help.
    switch (style & MB_TYPEMASK) {
    case MB_OK: ids = {IDOK}; break;
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    case MB_CANCELTRYCONTINUE: ids = {IDCANCEL, IDTRYAGAIN, IDCONTINUE}; break;
    default: break;
    }
    if (style & MB_HELP)
        ids.push_back(IDHELP);
    return ids;
}

wxString MessageBoxButtonText(int id)
{
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    case IDHELP: return "&Help";
    case IDTRYAGAIN: return "&Try Again";
    case IDCONTINUE: return "&Continue";
    default: return wxString();
    }
}

MessageBoxIcon MessageBoxIconOf(UINT style)
{
    // The icon bits decide first; only when none of the four match does the box type choose.
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return MessageBoxIcon::Hand;
    case MB_ICONQUESTION: return MessageBoxIcon::Question;
    case MB_ICONEXCLAMATION: return MessageBoxIcon::Exclamation;
    case MB_ICONASTERISK: return MessageBoxIcon::Asterisk;
    default: break;
    }
    switch (style & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: return MessageBoxIcon::Exclamation;
    case MB_YESNOCANCEL:
    case MB_YESNO: return MessageBoxIcon::Question;
    default: return MessageBoxIcon::None;
    }
}

int MessageBoxDefaultId(UINT style)
{
    std::vector<int> ids = MessageBoxButtonIds(style);
    const int index = DefaultIndex(style);
    // An empty button list answers IDOK; an index past the list falls back to the first button, so
    // MB_OK with index 2 answers IDOK.
    if (ids.empty())
        return IDOK;
    return index < static_cast<int>(ids.size()) ? ids[index] : ids.front();
}

bool IsMessageBoxClosable(UINT style)
{
    std::vector<int> ids = MessageBoxButtonIds(style);
    // A lone OK is MB_OK without Help; MB_OK | MB_HELP has two buttons and no Cancel, so it cannot
    // be closed.
    const bool loneOk = (style & MB_TYPEMASK) == MB_OK && ids.size() == 1;
    return loneOk || std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end();
}

CAppMessageBox::CAppMessageBox(wxWindow* parent, const AppMessageBoxParams& params)
    : m_params(params),
      m_icon(MessageBoxIconOf(params.style)),
      m_defaultIndex(DefaultIndex(params.style)),
      m_closable(IsMessageBoxClosable(params.style))
{
    // A box that cannot be closed offers no close button on its frame.
    long style = wxCAPTION | wxSYSTEM_MENU | (m_closable ? wxCLOSE_BOX : 0);
    Create(parent, params.caption, style);
    // The dialog's own Escape handling is off; OnKey sends Esc to OnButton(IDCANCEL), which
    // ignores it on a box that cannot be closed.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_PAINT, &CAppMessageBox::OnPaint, this);
    Bind(wxEVT_CHAR_HOOK, &CAppMessageBox::OnKey, this);
    Bind(wxEVT_CLOSE_WINDOW, &CAppMessageBox::OnClose, this);
}

int CAppMessageBox::DoModal()
{
    const int result = CAppDialog::DoModal();
    const bool loneOk = (m_params.style & MB_TYPEMASK) == MB_OK && MessageBoxButtonIds(m_params.style).size() == 1;
    return loneOk && result == IDCANCEL ? IDOK : result;
}

BOOL CAppMessageBox::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    // The font is set before any conversion or measurement, since dialog units and text extents
    // depend on it.
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    if (UINT id = IconResource(m_icon))
        m_iconBitmap = PictureAtSystemDpi(LoadResourceBitmap(id, kResourceTypeIcon));

    CMessageBoxMetrics m;
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxSize(x, y)); };
    m.marginLeft = du(kMarginLeft, 0).x;
    m.marginRight = du(kMarginRight, 0).x;
    m.marginTop = du(0, kMarginTop).y;
    m.marginBottom = du(0, kMarginBottom).y;
    m.iconGap = du(kIconGap, 0).x;
    m.textToButtons = du(0, kTextToButtons).y;
    m.buttonGap = du(kButtonGap, 0).x;
    m.checkBoxHeight = du(0, kCheckBoxHeight).y;
    m.buttonMinWidth = du(kButtonMinWidth, 0).x;
    m.buttonHeight = du(0, kButtonHeight).y;
    if (m_iconBitmap.IsOk())
        m.iconSize = m_iconBitmap.GetSize();

    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const std::vector<int> ids = MessageBoxButtonIds(m_params.style);
    for (int id : ids) {
        // Buttons are created in style order, so m_buttons[i] matches m_layout.buttons[i] and the
        // default index.
        auto* button = new wxButton(this, id, MessageBoxButtonText(id));
        button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { OnButton(id); });
        m_buttons.push_back(button);
        // Measured without the mnemonic markers, which are not drawn.
        m.buttonTextWidths.push_back(button->GetTextExtent(WithoutMnemonics(MessageBoxButtonText(id))).x);
    }
    m.captionWidth = dc.GetTextExtent(m_params.caption).x;
    // GetFromWindow gives -1 for a window on no display; the clamp then takes the first display.
    wxRect work = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(this)))).GetClientArea();
    m.workAreaWidth = work.width;
    m.checkBox = m_params.showCheckBox;
    if (m.checkBox) {
        m_checkBox = new wxCheckBox(this, kCheckBoxId, m_params.checkBoxText);
        m.checkBoxTextWidth = dc.GetTextExtent(m_params.checkBoxText).x;
        // The row is at least as tall as the check box's own best height.
        m.checkBoxHeight = std::max(m.checkBoxHeight, m_checkBox->GetBestSize().y);
    }
    m.rightAligned = (m_params.style & MB_RIGHT) != 0;
    m.minTextWidth = WidestUnbreakablePiece(dc, m_params.text);
    // Captures the local dc by reference, so it is only callable during LayoutMessageBox below.
    m.measureText = [&](int width) { return WrapText(dc, m_params.text, width).extent; };
    m_layout = LayoutMessageBox(m);
    // Wrapped once more at the chosen width and kept for painting.
    m_wrapped = WrapText(dc, m_params.text, m_layout.textWrapWidth);

    SetClientSize(m_layout.client);
    PlaceControls();

    if (m_icon != MessageBoxIcon::None)
        wxBell();
    // With a default button in range, focus goes to it and FALSE is returned; an index past the
    // buttons leaves no default.
    if (m_defaultIndex < static_cast<int>(m_buttons.size())) {
        m_buttons[m_defaultIndex]->SetDefault();
        m_buttons[m_defaultIndex]->SetFocus();
        return FALSE;
    }
    return TRUE;
}

void CAppMessageBox::PlaceControls()
{
    // Bounded by both lists in case their sizes differ.
    for (size_t i = 0; i < m_buttons.size() && i < m_layout.buttons.size(); ++i)
        m_buttons[i]->SetSize(m_layout.buttons[i]);
    if (m_checkBox)
        m_checkBox->SetSize(m_layout.checkBox);
}

bool CAppMessageBox::Layout()
{
    PlaceControls();
    return true;
}

void CAppMessageBox::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_iconBitmap.IsOk())
        dc.DrawBitmap(m_iconBitmap, m_layout.icon.GetPosition(), true);
    DrawMessageText(dc);
}

void CAppMessageBox::DrawMessageText(wxDC& dc)
{
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(CModernVisualManager::Get().GetColour(ColorRole::Text));
    DrawWrappedText(dc, m_wrapped, m_layout.text,
                    (m_params.style & MB_RIGHT) ? TextAlign::Right : TextAlign::Left);
}

void CAppMessageBox::OnButton(int id)
{
    // Help never closes the box.
    if (id == IDHELP) {
        SendHelpToOwner();
        return;
    }
    // Cancel does nothing on a box that cannot be closed; Esc and the frame's close arrive here
    // too.
    if (id == IDCANCEL && !m_closable)
        return;
    // Written for every closing button: the pressed id when ticked, else 0.
    if (m_params.checkBoxResult)
        *m_params.checkBoxResult = m_checkBox && m_checkBox->IsChecked() ? id : 0;
    // Esc or the frame's close on a lone OK arrive as IDCANCEL and end as IDOK.
    const bool loneOk = (m_params.style & MB_TYPEMASK) == MB_OK && m_buttons.size() == 1;
    EndModal(loneOk ? IDOK : id);
}

void CAppMessageBox::SendHelpToOwner()
{
    wxWindow* owner = GetParent();
    if (!owner)
        return;
    // The help event is addressed to the owner, at the pointer's position, marked as coming from
    // the keyboard.
    wxHelpEvent help(wxEVT_HELP, owner->GetId(), wxGetMousePosition(), wxHelpEvent::Origin_Keyboard);
    help.SetEventObject(owner);
    owner->GetEventHandler()->ProcessEvent(help);
}

void CAppMessageBox::OnKey(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Copying falls through to Skip, so the key still reaches the focused control.
    if (event.GetModifiers() == wxMOD_CONTROL && (key == 'C' || key == WXK_INSERT)) {
        CopyTextToClipboard(GetClipboardText());
    } else if (key == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        OnButton(IDCANCEL);
        return;
    } else if (key == WXK_F1 && event.GetModifiers() == wxMOD_NONE) {
        SendHelpToOwner();
        return;
    }
    event.Skip();
}

void CAppMessageBox::OnClose(wxCloseEvent& event)
{
    // A close that cannot be vetoed still goes to OnButton, where a box without Cancel ignores it.
    if (!m_closable && event.CanVeto()) {
        event.Veto();
        return;
    }
    OnButton(IDCANCEL);
}

wxString CAppMessageBox::GetClipboardText() const
{
    const wxString dashes = wxString(kDashes) + "\n";
    // Example: dashes, caption, dashes, text, dashes, each ending in "\n".
    wxString out = dashes + m_params.caption + "\n" + dashes + m_params.text + "\n" + dashes;
    if (m_params.showCheckBox) {
        const bool ticked = m_checkBox && m_checkBox->IsChecked();
        out += (ticked ? "[X] " : "[ ] ") + WithoutMnemonics(m_params.checkBoxText) + "\n" + dashes;
    }
    for (wxButton* button : m_buttons)
        out += "[ " + WithoutMnemonics(MessageBoxButtonText(button->GetId())) + " ] ";
    out += "\n" + dashes;
    return out;
}

int AppMessageBox(UINT style, int* pDontShow, const wxString& text, wxWindow* parent)
{
    // Quiet mode shows nothing, clears the check-box result and answers the default button.
    if (g_bQuietMode) {
        if (pDontShow)
            *pDontShow = 0;
        return MessageBoxDefaultId(style);
    }
    AppMessageBoxParams params;
    params.text = text;
    params.caption = GetUiHost().GetApplicationName();
    params.style = style;
    if (pDontShow) {
        params.showCheckBox = true;
        params.checkBoxText = kDontShowAgainText;
        params.checkBoxResult = pDontShow;
    }
    // The owner is the parent, else the newest open modal window, else the main window.
    wxWindow* owner = parent ? parent : g_OpenModalWindows.GetNewest();
    if (!owner)
        owner = GetAppMainWindow();
    params.owner = owner;
    CAppMessageBox box(owner, params);
    return box.DoModal();
}
