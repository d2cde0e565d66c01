#include "foundation/ui/page_book.h"

#include "platform/gtk/window_bridge.h"

CPageBook::CPageBook(wxWindow* parent, wxWindowID id, long style)
    : wxSimplebook(parent, id, wxDefaultPosition, wxDefaultSize, style)
{
}

void CPageBook::DoShowPage(wxWindow* page, bool show)
{
    wxSimplebook::DoShowPage(page, show);
    // The book has given the page its place before showing it.
    if (show)
        gtkwin::LayOutAsPlaced(page);
}
