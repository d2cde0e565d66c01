/*
 * Builds the hot-key popup and runs its life. CHotkeyEdit turns wx key events into virtual keys,
 * tracks which are down to tell repeats apart, and feeds them to a CHotKeyCapture. CHotkeyDlg lays
 * out the popup, keeps the Assign/Clear label in step with the field and, when the popup is
 * destroyed, either assigns the captured combination or registers the old key again.
 * CHotKeyRowEditor opens the popup and unregisters the setting's key while it is open.
 */
#include "settings/row_editors/hotkey_editor.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "foundation/ui/message_box_wrappers.h"
#include "platform/messages/messages.h"
#include "platform/x11/raw_input.h"
#include "settings/model/key_names.h"
#include "settings/model/props_provider.h"

namespace {

// Either key of a modifier pair is the modifier itself.
UINT FoldModifier(UINT vk)
{
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
    }
}

// The virtual key of a key event, read from the key's position as the key
// watch reads it, so that what is captured is what the watch will match.
UINT VirtualKeyOf(const wxKeyEvent& event)
{
    return FoldModifier(x11::KeyCodeToVirtualKey(event.GetRawKeyFlags()));
}

RECT ToRect(const wxRect& r) { return RECT{r.x, r.y, r.x + r.width, r.y + r.height}; }

}  // namespace

wxString FormatHotKeyConflictLine(const CHotKeyProp& prop, const CAppHotKey& key)
{
    CAppHotKey copy = key;
    wxString text;
    copy.GetDisplayText(text);
    // Example line: four spaces, the setting's name in quotes, three spaces, the combination in
    // parentheses and a newline, so several lines can be joined into one message.
    return wxString::Format(wxS("    \"%s\"   - (%s)\n"), prop.GetName(), text);
}

void ShowHotKeyConflicts(const wxString& lines)
{
    AppWarningBox(TRUE,
                  CCheckedFormat<wxString>("The keystrokes specified for the hot key(s):\n\n%s\nhave already been "
                                           "registered by another application.\nPlease choose another one.\n"),
                  lines);
}

// --- CHotkeyEdit ------------------------------------------------------------

CHotkeyEdit::CHotkeyEdit(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY | wxWANTS_CHARS)
{
    // Presses come through the key hook, before the field or the dialog
    // sees them; releases come to the field itself.
    Bind(wxEVT_CHAR_HOOK, &CHotkeyEdit::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CHotkeyEdit::OnKeyUp, this);
    Bind(wxEVT_LEFT_DOWN, &CHotkeyEdit::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CHotkeyEdit::OnMouseDown, this);
    Bind(wxEVT_MIDDLE_DOWN, &CHotkeyEdit::OnMouseDown, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        m_capture.SetArmed(true);
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        m_capture.SetArmed(false);
        std::fill(std::begin(m_down), std::end(m_down), false);
        event.Skip();
    });
}

void CHotkeyEdit::ResetCapture()
{
    m_capture.Clear();
    ShowText();
}

void CHotkeyEdit::ShowText()
{
    ChangeValue(m_capture.GetText());
    SetInsertionPointEnd();
    if (m_changed)
        m_changed(m_capture.GetText());
}

bool CHotkeyEdit::Feed(const wxKeyEvent& event, bool pressed)
{
    const UINT vk = VirtualKeyOf(event);
    // A key with no virtual key is left to the control and the dialog.
    if (vk == 0)
        return false;
    bool repeat = false;
    if (vk < 256) {
        // A press of a key already down is an auto-repeat; m_down is cleared when the field loses
        // the focus, so keys released elsewhere are not taken for repeats.
        repeat = pressed && m_down[vk];
        m_down[vk] = pressed;
    }
    const wxString before = m_capture.GetText();
    if (m_capture.OnKey(vk, pressed, repeat) == CHotKeyCapture::Result::Default)
        return false;
    // The field is rewritten only when the text changed or the control shows something else, which
    // keeps the change callback from running on keys that change nothing.
    if (m_capture.GetText() != before || GetValue() != m_capture.GetText())
        ShowText();
    return true;
}

void CHotkeyEdit::OnKeyDown(wxKeyEvent& event)
{
    if (Feed(event, true))
        return;
    // Enter presses the popup's default button.
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        // Outside a CPopupDlg, Enter is passed on like any other key left to the dialog.
        if (auto* popup = dynamic_cast<CPopupDlg*>(wxGetTopLevelParent(this))) {
            popup->OnOK();
            return;
        }
    }
    event.Skip();
}

void CHotkeyEdit::OnKeyUp(wxKeyEvent& event)
{
    if (!Feed(event, false))
        event.Skip();
}

void CHotkeyEdit::OnMouseDown(wxMouseEvent&)
{
    // A click arms the capture even when the field already has the focus, so the next key is
    // recorded.
    m_capture.SetArmed(true);
    SetFocus();
}

// --- CHotkeyDlg -------------------------------------------------------------

CHotkeyDlg::CHotkeyDlg(CHotKeyProp* prop, wxWindow* list) : m_prop(prop), m_list(list)
{
    // The reference keeps the setting alive until the destructor, after OnDestroyPopup has used
    // it.
    m_prop->AddRef();
}

CHotkeyDlg::~CHotkeyDlg() { m_prop->Release(); }

BOOL CHotkeyDlg::OnInitDialog()
{
    CPopupDlg::OnInitDialog();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, wxS("Press New Shortcut Key:")), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    m_edit = new CHotkeyEdit(this, kEditId);
    sizer->Add(m_edit, 0, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The button starts as "Clear" because the field starts empty; as default button it is what
    // Enter presses.
    m_assign = new wxButton(this, wxID_OK, wxS("Clear"));
    m_assign->SetDefault();
    auto* cancel = new wxButton(this, wxID_CANCEL, wxS("Cancel"));
    buttons->Add(m_assign, 1, wxRIGHT, 6);
    buttons->Add(cancel, 1);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->SetMinSize(ConvertDialogToPixels(wxSize(122, 63)));
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    m_edit->SetTextChanged([this](const wxString& text) {
        m_assign->SetLabel(text.empty() ? wxS("Clear") : wxS("Assign"));
    });
    // This runs ShowText, which calls the callback just set, so field and label start in step.
    m_edit->ResetCapture();
    m_edit->SetFocus();
    // FALSE because the focus has already been put on the field.
    return FALSE;
}

bool CHotkeyDlg::IsUsedByAnotherSetting(const CAppHotKey& key) const
{
    CPropsProvider* provider = m_prop->GetProvider();
    // An empty key never conflicts, so clearing a setting is never refused.
    if (!provider || key.IsEmpty())
        return false;
    for (SettingId id : kHotKeySettings) {
        if (id == m_prop->GetID())
            continue;
        // The reference holds the other setting while its key is compared.
        CPropRef other(provider->FindProp(id));
        const auto* hotKey = dynamic_cast<const CHotKeyProp*>(other.get());
        if (hotKey && hotKey->GetHotKey() == key)
            return true;
    }
    return false;
}

void CHotkeyDlg::OnDestroyPopup()
{
    // A popup whose OnInitDialog never ran has no field and nothing to apply.
    if (!m_edit)
        return;  // never opened
    const CHotKeyCapture& capture = m_edit->GetCapture();
    const CAppHotKey captured = capture.GetKey();
    const bool ok = GetResult() == IDOK;
    // Modifiers still held without a key can never be pressed as a hot key:
    // the setting keeps its key.
    const bool usable = captured.IsEmpty() || capture.IsComplete();
    bool assigned = false;
    wxString conflict;
    // Example: Cancel leaves the result other than IDOK, so nothing is assigned and the old key is
    // registered again below; OK with the setting's own key does the same.
    if (ok && usable && !(captured == m_prop->GetHotKey())) {
        if (IsUsedByAnotherSetting(captured)) {
            conflict = FormatHotKeyConflictLine(*m_prop, captured);
        } else {
            m_prop->AssignFromEditor(captured);
            assigned = true;
        }
    }
    // Every path that does not assign, a refused conflict included, registers the old key again
    // for the window that had it, if that window still exists.
    if (!assigned && m_editorWindow && IsWindow(m_editorWindow))
        m_prop->Register(m_editorWindow);
    if (IPropertyView* view = m_prop->GetView())
        view->RedrawProperty(m_prop);
    if (m_list)
        m_list->SetFocus();
    // The box waits until the popup is gone.
    if (!conflict.empty() && wxTheApp)
        wxTheApp->CallAfter([conflict] { ShowHotKeyConflicts(conflict); });
}

// --- CHotKeyRowEditor -------------------------------------------------------

BOOL CHotKeyRowEditor::Edit(wxWindow* list, const wxRect& valueRect, CAppProp& prop)
{
    auto* hotKey = dynamic_cast<CHotKeyProp*>(&prop);
    if (!hotKey)
        return FALSE;
    // One editor at a time: an open one ends (and restores its key) first.
    ClosePopupChain();
    auto* popup = new CHotkeyDlg(hotKey, list);
    // On failure the popup is deleted here; on success it deletes itself when it closes.
    if (!popup->Create(list, ToRect(valueRect))) {
        delete popup;
        return FALSE;
    }
    // The window is read while the setting is still registered, before Unregister below.
    popup->SetEditorWindow(hotKey->GetRegisteredWindow());
    hotKey->Unregister();
    // FALSE in every case: the result arrives later, when the popup closes.
    return FALSE;
}
