/*
 * Collects pages before the sheet is built, then makes their windows inside a book during
 * OnInitDialog and selects the starting page. It keeps m_active in step with the book. Each change
 * of page, by a tab or by SetActivePage, lets the current page refuse through OnKillActive. It
 * then calls OnActivePageChanged and the new page's OnSetActive, in that order.
 */
#include "foundation/ui/property_sheet.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "foundation/ui/dialog_ids.h"

CAppPropertyPage::~CAppPropertyPage()
{
    // RemovePage takes the page out without deleting it, so the book never keeps a page that is
    // being destroyed.
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(GetParent())) {
        const int index = book->FindPage(this);
        if (index != wxNOT_FOUND)
            book->RemovePage(static_cast<size_t>(index));
    }
}

bool CAppPropertyPage::CreatePage(wxWindow* book)
{
    if (!Create(book, wxID_ANY))
        return false;
    OnInitDialog();
    return true;
}

CAppPropertySheet::CAppPropertySheet(const wxString& caption, wxWindow* parent, int selectPage)
    : CAppDialog(parent, caption), m_initialPage(selectPage)
{
}

void CAppPropertySheet::AddPage(CAppPropertyPage* page, const wxString& tabText) { m_pages.emplace_back(page, tabText); }

CAppPropertyPage* CAppPropertySheet::GetPage(int index) const
{
    // -1, the active index before the sheet is built, gives null.
    return index >= 0 && index < GetPageCount() ? m_pages[index].first : nullptr;
}

int CAppPropertySheet::GetPageIndexById(int windowId) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[i].first->GetId() == windowId)
            return i;
    return -1;
}

void CAppPropertySheet::CreatePages(wxBookCtrlBase* book)
{
    m_book = book;
    for (auto& [page, text] : m_pages) {
        // A page whose window already exists is not made again.
        if (!page->GetHandle())
            page->CreatePage(book);
        book->AddPage(page, text);
        AddDragSurface(page);
    }
}

BOOL CAppPropertySheet::OnInitDialog()
{
    CAppDialog::OnInitDialog();
    BuildSheet();
    if (GetPageCount() > 0) {
        // A start index out of range falls back to the first page: selectPage 5 with three pages
        // opens page 0. ChangeSelection sends no page events, so the hooks are called here.
        const int first = m_initialPage >= 0 && m_initialPage < GetPageCount() ? m_initialPage : 0;
        m_active = first;
        m_book->ChangeSelection(first);
        OnActivePageChanged();
        GetPage(first)->OnSetActive();
    }
    return TRUE;
}

void CAppPropertySheet::BuildSheet()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* notebook = new wxNotebook(this, wxID_ANY);
    CreatePages(notebook);
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
        CAppPropertyPage* page = GetActivePage();
        if (page && !page->OnKillActive())
            event.Veto();
    });
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        m_active = event.GetSelection();
        OnActivePageChanged();
        if (CAppPropertyPage* page = GetActivePage())
            page->OnSetActive();
    });
    sizer->Add(notebook, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
}

BOOL CAppPropertySheet::SetActivePage(int index)
{
    // Asking for the page already active, or for any page before the book exists, changes nothing.
    if (!m_book || index < 0 || index >= GetPageCount() || index == m_active)
        return FALSE;
    if (CAppPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return FALSE;
    m_active = index;
    m_book->ChangeSelection(index);
    OnActivePageChanged();
    GetPage(index)->OnSetActive();
    return TRUE;
}
