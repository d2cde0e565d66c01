#pragma once
// The program's arguments as the one command-line text its parser reads,
// joined so that the parser sees what the user typed: each argument comes
// back as one token with the same text, except the two forms in which the
// user typed the parser's own separator '=':
//   - a switch written with its value after '=' ("-initdelay=7", "-dir=/x")
//     gives the switch and then its value as two tokens (no value token when
//     nothing follows the '=');
//   - an argument that is only "=" ("-initdelay = 6") is that separator and
//     gives no token.
// Plain functions, thread-safe.

#include <vector>

#include <wx/string.h>

// The arguments after the program's own name, decoded as all outside text
// is (text::FromUtf8: ill-formed bytes become U+FFFD).
std::vector<wxString> ArgumentsFromArgv(int argc, const char* const* argv);

// Whether the argument can be given to the parser as one token: any
// argument without a separator (blank, '=', CR, LF), and any with one that
// lacks one of the two kinds of quote. The parser has no form for an
// argument that holds a separator and both kinds of quote.
bool HasParserForm(const wxString& argument);

// One argument as the parser's quoting needs it: as it is when it holds no
// separator and starts with no quote; otherwise in the double quotes, or in
// single quotes when it holds a double quote. Only for arguments that
// HasParserForm.
wxString QuoteArgumentForParser(const wxString& argument);

// The arguments joined with one blank (see above). FALSE when an argument
// has no form the parser reads back (HasParserForm); it is then given in
// *unusable and *line is left empty.
bool JoinArgumentsForParser(const std::vector<wxString>& arguments, wxString* line, wxString* unusable = nullptr);

// The tokens the parser reads from the joined line: the arguments with the
// two '=' forms above applied.
std::vector<wxString> TokensForArguments(const std::vector<wxString>& arguments);
