#pragma once
// CAppCaptionBtn: one button of a window's own caption (the record widget
// draws its caption itself): its command id, its place, its tooltip text and
// three words of state for the window that owns it. A plain value; the owner
// lays the buttons out and draws them.

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "platform/core/types.h"

struct CAppCaptionBtn {
    CAppCaptionBtn(UINT hit, const wxString& tip) : id(hit), tooltip(tip) {}

    UINT id;
    wxString tooltip;
    wxRect rect;
    DWORD state1 = 0;
    DWORD state2 = 1;
    DWORD state3 = 0;
};
