#pragma once
// The program's arguments as the one command-line text its parser reads,
// quoted so that the parser gets each argument back as one token with the
// same text. Plain functions, thread-safe.

#include <vector>

#include <wx/string.h>

// The arguments after the program's own name, decoded as UTF-8 (file-name
// conversion for bytes that are not UTF-8).
std::vector<wxString> ArgumentsFromArgv(int argc, const char* const* argv);

// One argument as the parser's quoting needs it: as it is when it holds no
// separator (blank, '=', CR, LF) and starts with no quote; otherwise in the
// double quotes, or in single quotes when it holds a double quote. An
// argument that holds separators and both kinds of quote has no exact form;
// it is given in double quotes, and the parser then splits it after its
// first double quote.
wxString QuoteArgumentForParser(const wxString& argument);

// The arguments quoted and joined with one blank.
wxString JoinArgumentsForParser(const std::vector<wxString>& arguments);
