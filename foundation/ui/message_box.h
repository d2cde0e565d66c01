#pragma once
// The program's message box: AppMessageBox and CAppMessageBox.
//
// A box shows an icon, a word-wrapped text and a row of buttons chosen by
// the message-box style (dialog_ids.h), optionally a "Don't show this
// message again" check box, lays itself out to a readable shape, and copies
// itself to the clipboard on Ctrl+C (or Ctrl+Insert). It runs modally with
// the program's bookkeeping (app_dialog.h).
//
// In quiet mode (g_bQuietMode) AppMessageBox shows nothing and returns the
// style's default button. The formatted wrappers with the do-not-show lists
// are in message_box_wrappers.h.
//
// UI thread only.

#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

#include "foundation/ui/app_dialog.h"
#include "foundation/ui/message_box_layout.h"
#include "foundation/ui/text_wrap.h"

class wxButton;
class wxCheckBox;

// "Don't show this message again"
extern const wxString kDontShowAgainText;

struct AppMessageBoxParams {
    wxWindow* owner = nullptr;
    wxString text;
    wxString caption;
    UINT style = 0;
    bool showCheckBox = false;
    wxString checkBoxText;
    // Receives the pressed button's id when the check box was ticked, else 0.
    int* checkBoxResult = nullptr;
};

enum class MessageBoxIcon { None, Hand, Question, Exclamation, Asterisk };

// The buttons of a style, left to right (with Help last when MB_HELP is set).
std::vector<int> MessageBoxButtonIds(UINT style);
// The button's English label ("OK", "&Yes", ...).
wxString MessageBoxButtonText(int id);
// The icon of a style: its icon bits, else exclamation for OK and OK/Cancel
// boxes, question for Yes/No(/Cancel) boxes, none for the others.
MessageBoxIcon MessageBoxIconOf(UINT style);
// The id the box answers when its default button is taken unseen: the button
// at the style's default index, the first button when there is none there.
int MessageBoxDefaultId(UINT style);
// A box can be closed (Esc, the window manager's close) when it has a Cancel
// button or is a lone OK.
bool IsMessageBoxClosable(UINT style);

class CAppMessageBox : public CAppDialog {
public:
    CAppMessageBox(wxWindow* parent, const AppMessageBoxParams& params);

    // A lone OK answers IDOK however it ends, also when the program's end
    // ends its run.
    int DoModal() override;

    // The text Ctrl+C puts on the clipboard: the caption, the text, the check
    // box and the buttons between dashed lines, lines ending in "\n".
    wxString GetClipboardText() const;

    const std::vector<wxButton*>& GetButtons() const { return m_buttons; }
    wxCheckBox* GetCheckBox() const { return m_checkBox; }
    MessageBoxIcon GetIconKind() const { return m_icon; }
    int GetDefaultIndex() const { return m_defaultIndex; }
    bool IsClosable() const { return m_closable; }
    const CMessageBoxLayout& GetLayout() const { return m_layout; }
    const wxBitmap& GetIconBitmap() const { return m_iconBitmap; }
    const CWrappedText& GetWrappedText() const { return m_wrapped; }

    // The box places its controls itself: the toolkit's default layout of a
    // top-level window stretches a lone child (the OK button) over the whole
    // client area, hiding the icon and the text.
    bool Layout() override;

protected:
    BOOL OnInitDialog() override;
    // Draws the message text into its rectangle in the message font and the
    // scheme's text colour.
    virtual void DrawMessageText(wxDC& dc);

private:
    void OnPaint(wxPaintEvent& event);
    void OnButton(int id);
    void OnKey(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void SendHelpToOwner();
    void PlaceControls();

    AppMessageBoxParams m_params;
    MessageBoxIcon m_icon;
    wxBitmap m_iconBitmap;
    int m_defaultIndex;
    bool m_closable;
    std::vector<wxButton*> m_buttons;
    wxCheckBox* m_checkBox = nullptr;
    CWrappedText m_wrapped;
    CMessageBoxLayout m_layout;
};

// Shows the program's message box and returns the pressed button's id.
// pDontShow non-null adds the "Don't show this message again" check box and
// receives the pressed id when it was ticked, 0 otherwise. The caption is
// the application's name; the owner is the parent, else the newest open
// modal window, else the main window. The text is shown as it stands.
int AppMessageBox(UINT style, int* pDontShow, const wxString& text, wxWindow* parent = nullptr);
