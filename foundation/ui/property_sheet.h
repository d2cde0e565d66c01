#pragma once
// CAppPropertySheet and CAppPropertyPage: a dialog of pages (the base of the
// wizard sheet) with the program's modal bookkeeping (app_dialog.h).
//
// Pages are made by the caller (as members of a sheet subclass, or with new)
// and added before the sheet runs; their windows are made when the sheet
// builds itself, inside its book, and then belong to the sheet: a page made
// with new is deleted with the sheet. The plain sheet shows the pages as
// tabs with OK and Cancel. The pages' backgrounds drag the sheet as its own
// does. UI thread only.

#include <utility>
#include <vector>

#include <wx/panel.h>

#include "foundation/ui/app_dialog.h"

class wxBookCtrlBase;
class wxSizer;

class CAppPropertyPage : public wxPanel {
public:
    CAppPropertyPage() = default;
    // A page that goes before its sheet (a member of the sheet's subclass)
    // leaves its book first.
    ~CAppPropertyPage() override;

    // Makes the page's window in the book and builds it (OnInitDialog).
    bool CreatePage(wxWindow* book);

    // Builds the page's controls, once.
    virtual BOOL OnInitDialog() { return TRUE; }
    // The page became the active one / is about to stop being it (FALSE
    // keeps it active).
    virtual BOOL OnSetActive() { return TRUE; }
    virtual BOOL OnKillActive() { return TRUE; }
    // The wizard's buttons: 0 goes to the neighbouring page, -1 stays, any
    // other value is the window id of the page to go to.
    virtual LRESULT OnWizardBack() { return 0; }
    virtual LRESULT OnWizardNext() { return 0; }
    // TRUE lets the wizard finish.
    virtual BOOL OnWizardFinish() { return TRUE; }
};

class CAppPropertySheet : public CAppDialog {
public:
    CAppPropertySheet(const wxString& caption, wxWindow* parent, int selectPage = 0);

    void AddPage(CAppPropertyPage* page, const wxString& tabText = wxString());
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CAppPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    CAppPropertyPage* GetActivePage() const { return GetPage(m_active); }
    // Makes the page active (its predecessor may refuse); FALSE when it did
    // not change.
    BOOL SetActivePage(int index);
    int GetPageIndexById(int windowId) const;

protected:
    BOOL OnInitDialog() override;
    // Makes the book and the pages' windows; the plain sheet adds tabs, OK
    // and Cancel.
    virtual void BuildSheet();
    // Called when the active page changed, before the page's OnSetActive, so
    // that what the page sets up (its buttons) has the last word.
    virtual void OnActivePageChanged() {}
    // The pages' windows in the book (each page once).
    void CreatePages(wxBookCtrlBase* book);

    wxBookCtrlBase* m_book = nullptr;

private:
    std::vector<std::pair<CAppPropertyPage*, wxString>> m_pages;
    int m_initialPage;
    int m_active = -1;
};
