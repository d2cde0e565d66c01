#pragma once
// CCommandLine: the tokens of a command line given as one text.
//
// Tokens are separated by runs of blanks, '=', carriage returns and line
// feeds. A token that starts with a single or double quote is a quoted text:
// when the same quote closes it before the next separator, the token is the
// text between the opening quote and the last such quote of that stretch
// (whatever follows it up to the separator is dropped); otherwise the token
// runs on, separators included exactly as written, up to the next occurrence
// of that quote, and splitting goes on after it. A quoted text that is never
// closed ends with one blank after the stretch before its first separator.
//
// After the last token the list holds the end marker "|", which the count
// does not include. A plain value; one thread at a time.

#include <vector>

#include <wx/string.h>

class CCommandLine {
public:
    static constexpr const char* kEndMarker = "|";

    explicit CCommandLine(const wxString& text);

    int GetCount() const { return m_count; }
    // The token at 0 to GetCount() (GetCount() gives the end marker); any
    // other index raises CInvalidArgException.
    wxString GetArg(int index) const;
    // Whether the index is that of the end marker (not a token typed as "|").
    bool IsEnd(int index) const { return index == m_count; }

private:
    std::vector<wxString> m_tokens;
    int m_count = 0;
};
