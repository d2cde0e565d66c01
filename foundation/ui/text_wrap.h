#pragma once
// Word-wrapped text as the kit measures and draws it (message box, list
// box, notification, tooltip): lines break at line ends, at blanks and, in a
// word that does not fit, after a path separator, so a path wraps between
// the names of its folders and never inside a name; only a single name
// wider than the whole width is broken between characters (a width below
// one character still holds one). Tabs stand for blanks up to the next
// multiple of eight characters; '&' is an ordinary character. Measure and
// draw with the same DC font. UI thread.

#include <functional>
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

// The width of a text on one line.
using TextMeasure = std::function<int(const wxString&)>;

CWrappedText WrapText(const wxDC& dc, const wxString& text, int width);
CWrappedText WrapText(const TextMeasure& measure, int lineHeight, const wxString& text, int width);

// The widest piece of the text that wrapping keeps whole (a word, or one
// name of a path with its separator): the width at which nothing has to be
// broken inside a name.
int WidestUnbreakablePiece(const TextMeasure& measure, const wxString& text);
int WidestUnbreakablePiece(const wxDC& dc, const wxString& text);

enum class TextAlign { Left, Right };

// Draws the lines from the box's top, each aligned in the box's width.
void DrawWrappedText(wxDC& dc, const CWrappedText& text, const wxRect& box, TextAlign align = TextAlign::Left);
