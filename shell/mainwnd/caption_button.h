#pragma once
// CAppCaptionBtn: one button on the caption that the desktop bar draws
// itself: its hit code (the button's id), its tooltip text, the picture it
// shows and where it lies. The bar keeps the list, tracks the hot and the
// pressed button and draws them (app_bar_wnd.h).
//
// The UI kit's own caption button is still being built; this small
// value type stands in for it here until the kit offers one.
//
// A plain value; UI thread.

#include <wx/string.h>

#include "platform/core/types.h"

// The pictures a caption button can show.
enum class CaptionGlyph {
    Close,
    Minimize,
    Maximize,
    PinIn,   // a pin stuck in: the bar stays (auto-hide is off)
    PinOut,  // a pin lying down: the bar slides away (auto-hide is on)
    Info,
};

struct CAppCaptionBtn {
    CAppCaptionBtn(UINT hitCode, const wxString& toolTip, CaptionGlyph picture)
        : hit(hitCode), tip(toolTip), glyph(picture)
    {
    }

    UINT hit;
    wxString tip;
    CaptionGlyph glyph;
    RECT rect;  // window coordinates; set by the bar's caption layout
};
