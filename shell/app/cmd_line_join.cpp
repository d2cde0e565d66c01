/*
 * Turns argv into one command-line text that CCommandLine splits back into the same arguments, and
 * predicts the tokens it will give. Each argument is checked with HasParserForm and quoted with
 * QuoteArgumentForParser; "-switch=value" is split at its '=' into the switch and its quoted
 * value, and a bare "=" passes through as typed. TokensForArguments applies the same '=' splitting
 * without quoting.
 */
#include "shell/app/cmd_line_join.h"

#include "platform/core/text.h"

namespace {

bool HasSeparator(const wxString& text) { return text.find_first_of(" =\r\n") != wxString::npos; }

// The '=' of a switch written with its value ("-dir=/x"): after at least one
// character of the switch's word, which holds no other separator.
size_t SwitchValueSeparator(const wxString& argument)
{
    // equals < 2 needs a word before the '=', so "-=x" is not a switch with a value; the separator
    // check rejects "-a b=c", whose word holds a blank.
    if (argument.length() < 2 || argument[0] != '-')
        return wxString::npos;
    const size_t equals = argument.find('=');
    if (equals == wxString::npos || equals < 2 || HasSeparator(argument.substr(0, equals)))
        return wxString::npos;
    return equals;
}

}  // namespace

std::vector<wxString> ArgumentsFromArgv(int argc, const char* const* argv)
{
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(text::FromUtf8(argv[i]));
    return arguments;
}

bool HasParserForm(const wxString& argument)
{
    // An argument holding a separator has to be wrapped in a kind of quote that does not occur
    // inside it.
    return !HasSeparator(argument) || argument.Find('"') == wxNOT_FOUND || argument.Find('\'') == wxNOT_FOUND;
}

wxString QuoteArgumentForParser(const wxString& argument)
{
    if (argument.empty())
        return "\"\"";
    const bool hasSeparator = HasSeparator(argument);
    const bool startsWithQuote = argument[0] == '"' || argument[0] == '\'';
    if (!hasSeparator && !startsWithQuote)
        return argument;
    // Without a separator the token ends at the last quote, so any inner
    // quote is kept; with one, the text must not hold the quote that closes it.
    const wxUniChar quote = hasSeparator && argument.Find('"') != wxNOT_FOUND ? '\'' : '"';
    return wxString(quote) + argument + wxString(quote);
}

std::vector<wxString> TokensForArguments(const std::vector<wxString>& arguments)
{
    std::vector<wxString> tokens;
    for (const wxString& argument : arguments) {
        // A bare "=" is a separator to the parser and yields no token.
        if (argument == "=")
            continue;
        const size_t equals = SwitchValueSeparator(argument);
        if (equals == wxString::npos) {
            tokens.push_back(argument);
            continue;
        }
        tokens.push_back(argument.substr(0, equals));
        // "-dir=" gives only "-dir".
        if (equals + 1 < argument.length())
            tokens.push_back(argument.substr(equals + 1));
    }
    return tokens;
}

bool JoinArgumentsForParser(const std::vector<wxString>& arguments, wxString* line, wxString* unusable)
{
    line->clear();
    wxString joined;
    for (const wxString& argument : arguments) {
        const size_t equals = SwitchValueSeparator(argument);
        wxString form;
        if (argument == "=") {
            // The parser skips this separator, so "-initdelay = 6" reads as "-initdelay" and "6".
            form = argument;  // the separator, as typed
        } else if (equals != wxString::npos) {
            const wxString value = argument.substr(equals + 1);
            if (!HasParserForm(value)) {
                if (unusable)
                    *unusable = argument;
                return false;
            }
            form = argument.substr(0, equals);
            if (!value.empty())
                form += ' ' + QuoteArgumentForParser(value);
        } else {
            if (!HasParserForm(argument)) {
                if (unusable)
                    *unusable = argument;
                return false;
            }
            form = QuoteArgumentForParser(argument);
        }
        if (!joined.empty())
            joined += ' ';
        joined += form;
    }
    *line = joined;
    return true;
}
