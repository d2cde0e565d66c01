#pragma once
// CAppWizardSheet and CAppWizardPage: the program's wizards (the update
// check, the upload of a recording).
//
// A wizard is a sheet with a painted header band that shows the active
// page's title (and, when the wizard has header images, the page's image),
// one page at a time, and the buttons Back (12323) and Next (12324), with
// Finish (12325) standing at Next's place until a page brings it up beside
// them (ShowFinishButton). There is no Cancel and no Help: those buttons
// (2 and 9) exist hidden and disabled; the window manager's close button
// ends the wizard with IDCANCEL unless CanClose says no. Finish ends it with
// ID_WIZFINISH.
//
// UI thread only.

#include <map>

#include <wx/imaglist.h>

#include "foundation/ui/property_sheet.h"

class wxButton;

// The codes of PressButton.
constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;

// Where the header's parts go in its rectangle: the frame 10 pixels in at
// top and bottom and 2 at the right, the image 5 pixels in from the left
// and centred from top to bottom (at the top without an image), the title
// 15 pixels in from the frame's left (plus the image's width when there is
// one) and 10 from its right.
struct CWizardHeaderLayout {
    wxRect frame;
    wxRect image;
    wxRect text;
};
CWizardHeaderLayout LayoutWizardHeader(const wxRect& header, int imageWidth, int imageHeight = 0);
// The header's height: three and a half lines of text, or more when the
// header images need it to stand inside the frame with 2 pixels to spare.
int WizardHeaderHeight(int textHeight, int imageHeight);

class CAppWizardSheet : public CAppPropertySheet {
public:
    CAppWizardSheet(const wxString& caption, wxWindow* parent);

    // TRUE brings Finish up beside Back and Next (once; later calls change
    // nothing); FALSE puts the buttons back, hides and disables Finish and
    // captions Next "Next >" again.
    void ShowFinishButton(BOOL bShow);

    BOOL IsButtonEnabled(UINT id) const;
    void EnableButton(UINT id, BOOL bEnable);
    void SetButtonText(UINT id, const wxString& text);
    void GetButtonText(UINT id, wxString& text) const;
    wxString GetTitle() const override;

    // Asked before the wizard finishes (by a page) or closes (by the window
    // manager's button); TRUE by default. One rule under two names.
    virtual BOOL CanClose() { return TRUE; }
    BOOL CanFinish() { return CanClose(); }

    // The header image of a page: by default the page index.
    virtual int GetPageImage(int page) const { return page; }
    // The header images; empty means none. SetPageImages fills them from a
    // picture resource holding square images side by side.
    wxImageList& GetPageImages() { return m_pageImages; }
    BOOL SetPageImages(UINT resourceId);

    // As if the user pressed the button (PSBTN_BACK, PSBTN_NEXT, PSBTN_FINISH).
    void PressButton(int button);

    wxButton* GetButton(int id) const;
    wxWindow* GetHeader() const { return m_header; }

protected:
    // The shared part of construction.
    virtual void CommonConstruct();
    BOOL OnInitDialog() override;
    void BuildSheet() override;
    void OnActivePageChanged() override;
    // Draws the header band for the page.
    virtual void OnDrawPageHeader(wxDC& dc, int page, const wxRect& rect);

private:
    void OnButton(int id);
    void GoTo(LRESULT answer, int step);
    void PlaceButtons();

    // Made empty, so that it can be asked for its count before it is filled.
    wxImageList m_pageImages{16, 16, true, 0};
    bool m_finishShown = false;
    wxWindow* m_header = nullptr;
    int m_headerHeight = 0;
    std::map<int, wxButton*> m_buttons;
    std::map<int, wxRect> m_layoutRects;
};

class CAppWizardPage : public CAppPropertyPage {
public:
    // The page's sheet.
    CAppWizardSheet* GetSheet() const;
    // The header's title for this page; empty by default. One rule under
    // two names: override either.
    virtual wxString GetHeaderTitle() const { return wxString(); }
    virtual wxString GetPageTitle() const { return GetHeaderTitle(); }
};
