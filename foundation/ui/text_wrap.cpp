#include "foundation/ui/text_wrap.h"

#include <wx/tokenzr.h>

namespace {

wxString ExpandTabs(const wxString& line)
{
    wxString out;
    for (wxUniChar c : line) {
        if (c == '\t') {
            do
                out += ' ';
            while (out.length() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// A word wider than the line, in pieces that each fit (at least one
// character each).
std::vector<wxString> SplitOverlongWord(const wxDC& dc, const wxString& word, int width)
{
    if (dc.GetTextExtent(word).x <= width)
        return {word};
    std::vector<wxString> pieces;
    wxString piece;
    for (wxUniChar c : word) {
        wxString longer = piece + c;
        if (!piece.empty() && dc.GetTextExtent(longer).x > width) {
            pieces.push_back(piece);
            piece = wxString(c);
        } else {
            piece = longer;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

}  // namespace

CWrappedText WrapText(const wxDC& dc, const wxString& text, int width)
{
    CWrappedText result;
    result.lineHeight = dc.GetCharHeight();
    wxString normalised = text;
    normalised.Replace("\r\n", "\n");
    normalised.Replace("\r", "\n");
    wxStringTokenizer paragraphs(normalised, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (paragraphs.HasMoreTokens()) {
        wxString line;
        bool lineHasWord = false;
        auto addWord = [&](const wxString& word) {
            const wxString candidate = lineHasWord ? line + " " + word : word;
            if (!lineHasWord || dc.GetTextExtent(candidate).x <= width) {
                line = candidate;
                lineHasWord = true;
            } else {
                result.lines.push_back(line);
                line = word;
            }
        };
        wxStringTokenizer words(ExpandTabs(paragraphs.GetNextToken()), " ", wxTOKEN_STRTOK);
        while (words.HasMoreTokens())
            for (const wxString& piece : SplitOverlongWord(dc, words.GetNextToken(), width))
                addWord(piece);
        result.lines.push_back(line);
    }
    if (result.lines.empty())
        result.lines.emplace_back();
    for (const wxString& line : result.lines)
        result.extent.x = std::max(result.extent.x, line.empty() ? 0 : dc.GetTextExtent(line).x);
    result.extent.y = static_cast<int>(result.lines.size()) * result.lineHeight;
    return result;
}

void DrawWrappedText(wxDC& dc, const CWrappedText& text, const wxRect& box, TextAlign align)
{
    int y = box.y;
    for (const wxString& line : text.lines) {
        int x = box.x;
        if (align == TextAlign::Right)
            x = box.GetRight() + 1 - dc.GetTextExtent(line).x;
        dc.DrawText(line, x, y);
        y += text.lineHeight;
    }
}
