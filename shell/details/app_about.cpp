/*
 * Builds and runs the About box. The constructor fixes the title and the text (BuildText).
 * OnInitDialog then lays every control out from dialog units converted to pixels and loads the
 * picture. OnPaint draws that picture into the rectangle OnInitDialog worked out, so nothing is
 * painted before it runs. Each of the three row buttons ends the box and posts its command to the
 * main window.
 */
#include "shell/details/app_about.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/kit_images.h"
#include "foundation/ui/ui_host.h"
#include "platform/messages/messages.h"
#include "shell/app/command_ids.h"
#include "shell/details/support_actions.h"

namespace {

// Resource id of the picture; when it fails to load, the picture rectangle is emptied.
constexpr UINT kAboutPicture = 285;

// The box in dialog units: 316 x 182, the picture on the left, the text on
// the right, the three buttons sharing one row, a line and OK.
const wxRect kPictureUnits(7, 7, 85, 112);
const wxRect kTextUnits(91, 7, 218, 112);
// The row spans 303 units from its left to its right edge, and the three buttons split it.
constexpr int kButtonRowLeft = 6, kButtonRowRight = 309, kButtonRowTop = 130, kButtonHeight = 14;
const wxRect kLineUnits(7, 154, 302, 1);
const wxRect kOkUnits(133, 161, 50, 14);
const wxSize kClientUnits(316, 182);

}  // namespace

wxString CAppAbout::BuildText(const wxString& productName, const wxString& productVersion)
{
    wxString text;
    text << productName << wxS("\n") << wxS("Version ") << productVersion << wxS("\n\n")
         << wxS("Copyright (C) Korvel. All rights reserved.\n\n")
         << productName
         << wxS(" is licensed, not sold. Its use is governed by the licence terms installed with it; "
                "\"License Terms...\" shows them.\n\n")
         << wxS("The program is provided \"as is\", without warranty of any kind, to the extent the law "
                "allows.\n\n")
         << wxS("Parts of the program are free software used under their own licences, whose notices are "
                "installed with the program.");
    return text;
}

CAppAbout::CAppAbout(wxWindow* parent, const wxString& productName, const wxString& productVersion)
    : CAppDialog(parent, wxString::Format(wxS("About %s"), productName)), m_productName(productName),
      m_text(BuildText(productName, productVersion))
{
    Bind(wxEVT_PAINT, &CAppAbout::OnPaint, this);
}

BOOL CAppAbout::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    // Position and size are converted separately, each by the dialog's font-based scale.
    const auto toPixels = [this](const wxRect& units) {
        return wxRect(ConvertDialogToPixels(units.GetPosition()), ConvertDialogToPixels(units.GetSize()));
    };
    SetClientSize(ConvertDialogToPixels(kClientUnits));

    m_pictureRect = toPixels(kPictureUnits);
    m_picture = LoadResourceBitmap(kAboutPicture);
    // An empty rectangle makes OnPaint draw nothing and GetPictureRect report no picture.
    if (!m_picture.IsOk())
        m_pictureRect = wxRect();

    const wxRect textRect = toPixels(kTextUnits);
    auto* text = new wxTextCtrl(this, IDC_ABOUT_TEXT, m_text, textRect.GetPosition(), textRect.GetSize(),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxTE_WORDWRAP);
    (void)text;

    // Three buttons of equal width share the row with equal gaps.
    const wxRect row = toPixels(wxRect(kButtonRowLeft, kButtonRowTop, kButtonRowRight - kButtonRowLeft, kButtonHeight));
    const int gap = ConvertDialogToPixels(wxSize(8, 0)).x;
    // Integer division: a 606 pixel row with 16 pixel gaps gives (606 - 32) / 3 = 191.
    const int width = (row.width - 2 * gap) / 3;
    const struct {
        int id;
        const char* label;
        UINT command;
    } buttons[] = {{IDC_ABOUT_LICENSE, "License Terms...", ID_SHOW_LICENSE},
                   {IDC_ABOUT_SYSTEM_INFO, "System Info...", ID_SYSTEM_INFO},
                   {IDC_ABOUT_TECH_SUPPORT, "Tech Support...", ID_CONTACT_US}};
    for (int i = 0; i < 3; ++i) {
        // The last button is flush with the row's right edge, so the remainder lost to the
        // division widens the second gap: with row.x 12 the formula would give left 426, but 618 -
        // 191 = 427.
        const int left = i == 2 ? row.GetRight() + 1 - width : row.x + i * (width + gap);
        auto* button = new wxButton(this, buttons[i].id, wxString::FromUTF8(buttons[i].label), wxPoint(left, row.y),
                                    wxSize(width, row.height));
        const int id = buttons[i].id;
        const UINT command = buttons[i].command;
        // id and command are copied into the lambda, as the buttons table is local to this method.
        button->Bind(wxEVT_BUTTON, [this, id, command](wxCommandEvent&) { OnCommandButton(id, command); });
    }
    if (FindSystemInfoCommand().empty())
        FindWindow(IDC_ABOUT_SYSTEM_INFO)->Disable();

    const wxRect line = toPixels(kLineUnits);
    new wxStaticLine(this, wxID_ANY, line.GetPosition(), wxSize(line.width, -1));
    const wxRect ok = toPixels(kOkUnits);
    auto* okButton = new wxButton(this, wxID_OK, wxS("OK"), ok.GetPosition(), ok.GetSize());
    okButton->SetDefault();
    okButton->SetFocus();
    // Escape ends the box with OK, as the box has no Cancel.
    SetEscapeId(wxID_OK);
    return FALSE;
}

void CAppAbout::OnCommandButton(int buttonId, UINT command)
{
    (void)buttonId;
    // The box closes even without a main window handle; the command is then dropped.
    EndModal(IDOK);
    // Posted, so it runs once the box is gone.
    if (HWND main = GetUiHost().GetMainWindowHandle())
        PostMessage(main, WM_COMMAND, command, 0);
}

void CAppAbout::OnPaint(wxPaintEvent&)
{
    // The background is the dialog's own (the scheme's face).
    wxPaintDC dc(this);
    // The paint DC is made before this return, as wx wants one for each paint event.
    if (!m_picture.IsOk() || m_pictureRect.IsEmpty())
        return;
    // The whole picture scaled into its place, smoothly.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc)
        return;
    gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    // The picture is stretched to the rectangle's width and height; its proportions are not kept.
    gc->DrawBitmap(m_picture, m_pictureRect.x, m_pictureRect.y, m_pictureRect.width, m_pictureRect.height);
}
