/*
 * Breaks text into lines that fit a pixel width, using a width function supplied by the caller so
 * that it works with a DC or any other measure. WrapText normalises line ends and splits each
 * paragraph into pieces, each a run of blanks plus a word or a path name ending in '/'. It then
 * appends pieces greedily to the current line and starts a new line when a piece does not fit. A
 * piece wider than the whole width is first cut between characters. WidestUnbreakablePiece reuses
 * the same splitting, and DrawWrappedText draws the resulting lines one line height apart.
 */
#include "foundation/ui/text_wrap.h"

#include <algorithm>

#include <wx/tokenzr.h>


namespace {

wxString ExpandTabs(const wxString& line)
{
    wxString out;
    for (wxUniChar c : line) {
        if (c == '\t') {
            // Pads to the next column that is a multiple of eight, counted from the start of the
            // expanded line: at column 3 a tab adds five blanks, and at column 8 it adds eight.
            do
                out += ' ';
            while (out.length() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

bool IsPathSeparator(wxUniChar c) { return c == '/'; }

// One piece a line may end after: a blank-separated word, or, inside a
// word, a name up to and including its path separator. The blanks before
// it stay in the line unless the line breaks there.
struct Piece {
    wxString blanks;
    wxString text;
};

std::vector<Piece> SplitIntoPieces(const wxString& paragraph)
{
    std::vector<Piece> pieces;
    Piece piece;
    const auto close = [&] {
        // Pieces with no text are dropped, so blanks at the end of a paragraph produce nothing.
        if (!piece.text.empty())
            pieces.push_back(piece);
        piece = Piece();
    };
    for (wxUniChar c : ExpandTabs(paragraph)) {
        if (c == ' ') {
            // A blank after text ends the current piece; blanks that come before text collect as
            // the next piece's blanks.
            if (!piece.text.empty())
                close();
            piece.blanks += c;
            continue;
        }
        piece.text += c;
        // The separator stays at the end of its piece: "usr/lib/x" gives the pieces "usr/", "lib/"
        // and "x", with no blanks between them.
        if (IsPathSeparator(c))
            close();
    }
    close();
    return pieces;
}

// A piece wider than the line, in parts that each fit (at least one
// character each): the last resort for a single name wider than the width.
std::vector<wxString> SplitBetweenCharacters(const TextMeasure& measure, const wxString& piece, int width)
{
    std::vector<wxString> parts;
    wxString part;
    for (wxUniChar c : piece) {
        const wxString longer = part + c;
        // The first character of a part is always kept, even when it alone is wider than the
        // width. Every part therefore holds at least one character, and the loop always advances.
        if (!part.empty() && measure(longer) > width) {
            parts.push_back(part);
            part = wxString(c);
        } else {
            part = longer;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

TextMeasure MeasureWith(const wxDC& dc)
{
    return [&dc](const wxString& text) { return dc.GetTextExtent(text).x; };
}

}  // namespace

CWrappedText WrapText(const TextMeasure& measure, int lineHeight, const wxString& text, int width)
{
    CWrappedText result;
    result.lineHeight = lineHeight;
    wxString normalised = text;
    normalised.Replace("\r\n", "\n");
    normalised.Replace("\r", "\n");
    // Empty tokens are kept, so a blank line in the text yields an empty line in the result.
    wxStringTokenizer paragraphs(normalised, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (paragraphs.HasMoreTokens()) {
        wxString line;
        // A paragraph's leading blanks indent its first line.
        bool paragraphStart = true;
        const auto add = [&](const wxString& piece, const wxString& blanks) {
            // A continuation line starts with the piece alone and drops the blanks before it. The
            // paragraph's first piece keeps its leading blanks, which indent the line.
            const wxString candidate = line.empty() && !paragraphStart ? piece : line + blanks + piece;
            const bool fits = measure(candidate) <= width;
            paragraphStart = false;
            // An empty line takes the piece even when it does not fit, so no line is ever pushed
            // empty because of a wide piece.
            if (line.empty() || fits) {
                line = candidate;
            } else {
                // Example at width 50 with 10-pixel characters: after "ab", the piece "cd" with
                // one blank makes "ab cd", 50 wide, which fits. The next piece "ef" would make "ab
                // cd ef", 80 wide, so "ab cd" is stored and "ef" starts the next line.
                result.lines.push_back(line);
                line = piece;
            }
        };
        for (const Piece& piece : SplitIntoPieces(paragraphs.GetNextToken())) {
            if (measure(piece.text) <= width) {
                add(piece.text, piece.blanks);
                continue;
            }
            bool first = true;
            for (const wxString& part : SplitBetweenCharacters(measure, piece.text, width)) {
                // Only the first part carries the piece's leading blanks; later parts join with
                // none, so they rejoin seamlessly wherever they share a line.
                add(part, first ? piece.blanks : wxString());
                first = false;
            }
        }
        // The last line of each paragraph is stored even when it is empty.
        result.lines.push_back(line);
    }
    // Guarantees at least one line, so the height in the extent is never zero.
    if (result.lines.empty())
        result.lines.emplace_back();
    for (const wxString& line : result.lines)
        result.extent.x = std::max(result.extent.x, line.empty() ? 0 : measure(line));
    result.extent.y = static_cast<int>(result.lines.size()) * result.lineHeight;
    return result;
}

CWrappedText WrapText(const wxDC& dc, const wxString& text, int width)
{
    return WrapText(MeasureWith(dc), dc.GetCharHeight(), text, width);
}

int WidestUnbreakablePiece(const TextMeasure& measure, const wxString& text)
{
    int widest = 0;
    wxString normalised = text;
    normalised.Replace("\r", "\n");
    wxStringTokenizer paragraphs(normalised, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (paragraphs.HasMoreTokens())
        for (const Piece& piece : SplitIntoPieces(paragraphs.GetNextToken()))
            widest = std::max(widest, measure(piece.text));
    return widest;
}

int WidestUnbreakablePiece(const wxDC& dc, const wxString& text) { return WidestUnbreakablePiece(MeasureWith(dc), text); }

void DrawWrappedText(wxDC& dc, const CWrappedText& text, const wxRect& box, TextAlign align)
{
    int y = box.y;
    for (const wxString& line : text.lines) {
        int x = box.x;
        // GetRight is the box's last pixel column, inclusive, hence the +1, so a right-aligned
        // line ends exactly at the box's edge.
        if (align == TextAlign::Right)
            x = box.GetRight() + 1 - dc.GetTextExtent(line).x;
        dc.DrawText(line, x, y);
        y += text.lineHeight;
    }
}
