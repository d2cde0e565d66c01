/*
 * Splits one command-line text into tokens by the separator and quote rules and appends the end
 * marker after the last token. GetArg then reads tokens by index, and the count is the marker's
 * index.
 */
#include "shell/app/cmd_line.h"

#include "platform/core/exceptions.h"

namespace {

bool IsSeparator(wxUniChar c) { return c == ' ' || c == '=' || c == '\r' || c == '\n'; }

bool IsQuote(wxUniChar c) { return c == '"' || c == '\''; }

}  // namespace

CCommandLine::CCommandLine(const wxString& text)
{
    const size_t length = text.length();
    size_t pos = 0;
    for (;;) {
        while (pos < length && IsSeparator(text[pos]))
            ++pos;
        if (pos >= length)
            break;
        size_t end = pos;
        while (end < length && !IsSeparator(text[end]))
            ++end;
        wxString token = text.substr(pos, end - pos);
        size_t next = end < length ? end + 1 : end;  // past the separator that ended the token

        // The token is never empty, since pos stopped on a non-separator.
        const wxUniChar quote = token[0];
        if (IsQuote(quote)) {
            const size_t last = token.find_last_of(quote);
            // The quote closes inside this stretch: for the stretch "'ab'x" last is 3 and the
            // token is "ab".
            if (last != 0) {
                token = token.substr(1, last - 1);
            } else {
                // The quoted text goes on past the separator, which is kept
                // as it was, up to the closing quote.
                token = token.substr(1);
                const size_t close = text.find(quote, next);
                if (close != wxString::npos) {
                    // text[end] is the separator that ended the stretch: "'a b'" gives "a", then
                    // that blank, then "b", so the token is "a b".
                    token += text[end];
                    token += text.substr(next, close - next);
                    next = close + 1;
                } else {
                    // An unclosed quote such as "'ab" gives "ab ".
                    token += ' ';
                }
            }
        }
        m_tokens.push_back(token);
        ++m_count;
        pos = next;
    }
    m_tokens.push_back(kEndMarker);
}

wxString CCommandLine::GetArg(int index) const
{
    // index == m_count is allowed and returns the end marker.
    if (index < 0 || index > m_count)
        throw CInvalidArgException();
    return m_tokens[static_cast<size_t>(index)];
}
