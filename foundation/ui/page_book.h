#pragma once
// CPageBook: a book of pages without tabs (the Options window's pages, a
// wizard's steps) whose page is laid out the moment it is shown. The desktop
// toolkit can leave a page shown in a quick run of switches out of its
// layout for good: the page then stays 1x1, is never drawn and takes no
// clicks, although it counts as shown. A page laid out as it is shown does
// not depend on that layout.

#include <wx/simplebook.h>

class CPageBook : public wxSimplebook {
public:
    CPageBook(wxWindow* parent, wxWindowID id, long style = 0);

protected:
    void DoShowPage(wxWindow* page, bool show) override;
};
