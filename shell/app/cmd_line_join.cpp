#include "shell/app/cmd_line_join.h"

#include <cstring>

#include <wx/strconv.h>

std::vector<wxString> ArgumentsFromArgv(int argc, const char* const* argv)
{
    std::vector<wxString> arguments;
    for (int i = 1; i < argc; ++i) {
        wxString argument = wxString::FromUTF8(argv[i]);
        if (argument.empty() && argv[i][0] != '\0')
            argument = wxString(argv[i], *wxConvFileName);
        arguments.push_back(argument);
    }
    return arguments;
}

wxString QuoteArgumentForParser(const wxString& argument)
{
    if (argument.empty())
        return "\"\"";
    const bool hasSeparator = argument.find_first_of(" =\r\n") != wxString::npos;
    const bool startsWithQuote = argument[0] == '"' || argument[0] == '\'';
    if (!hasSeparator && !startsWithQuote)
        return argument;
    // Without a separator the token ends at the last quote, so any inner
    // quote is kept; with one, the text must not hold the quote that closes it.
    const wxUniChar quote = hasSeparator && argument.Find('"') != wxNOT_FOUND && argument.Find('\'') == wxNOT_FOUND
                                ? '\''
                                : '"';
    return wxString(quote) + argument + wxString(quote);
}

wxString JoinArgumentsForParser(const std::vector<wxString>& arguments)
{
    wxString line;
    for (const wxString& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += QuoteArgumentForParser(argument);
    }
    return line;
}
