#pragma once
// Word-wrapped text as the kit measures and draws it (message box, list
// box): lines break at blanks and at line ends; a word wider than the width
// is broken between characters, so no line is wider than the width (a width
// below one character still holds one); tabs stand for blanks up to the
// next multiple of eight characters; '&' is an ordinary character. Measure
// and draw with the same DC font. UI thread.

#include <vector>

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

struct CWrappedText {
    std::vector<wxString> lines;
    int lineHeight = 0;
    // The widest line and the height of all lines.
    wxSize extent;
};

CWrappedText WrapText(const wxDC& dc, const wxString& text, int width);

enum class TextAlign { Left, Right };

// Draws the lines from the box's top, each aligned in the box's width.
void DrawWrappedText(wxDC& dc, const CWrappedText& text, const wxRect& box, TextAlign align = TextAlign::Left);
