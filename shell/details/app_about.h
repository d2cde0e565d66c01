#pragma once
// CAppAbout: the modal About box: the product's picture, a read-only text
// with the product's name, version and legal notices, three buttons in one
// row ("License Terms...", "System Info...", "Tech Support...") and OK.
// Each of the three closes the box first and then hands its command to the
// main window (ID_SHOW_LICENSE, ID_SYSTEM_INFO, ID_CONTACT_US), which carries
// it out once the box is gone. "System Info..." is disabled when no
// system-information program is installed.
//
// Ownership: made on the caller's stack and run with DoModal. UI thread only.

#include <wx/bitmap.h>

#include "foundation/ui/app_dialog.h"

// Control ids of the box.
constexpr int IDC_ABOUT_SYSTEM_INFO = 1080;
constexpr int IDC_ABOUT_LICENSE = 1081;
constexpr int IDC_ABOUT_TECH_SUPPORT = 1082;
constexpr int IDC_ABOUT_TEXT = 1111;

class wxTextCtrl;

class CAppAbout : public CAppDialog {
public:
    CAppAbout(wxWindow* parent, const wxString& productName, const wxString& productVersion);

    BOOL OnInitDialog() override;

    const wxString& GetText() const { return m_text; }
    // Where the picture is drawn (client coordinates); empty without one.
    const wxRect& GetPictureRect() const { return m_pictureRect; }
    bool HasPicture() const { return m_picture.IsOk(); }

    // The box's text for a product.
    static wxString BuildText(const wxString& productName, const wxString& productVersion);

private:
    void OnPaint(wxPaintEvent& event);
    void OnCommandButton(int buttonId, UINT command);

    wxString m_productName;
    wxString m_text;
    wxBitmap m_picture;
    wxRect m_pictureRect;
};
