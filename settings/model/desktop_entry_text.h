#pragma once
// Texts of desktop entries (.desktop files): values of the "string" type and
// the arguments of an Exec line, written so that a launcher reads back
// exactly the text given. Plain functions, thread-safe.

#include <string>

// A value of the "string" and "localestring" types: backslash, line ends
// and tabs escaped, and leading blanks kept (a reader trims them otherwise).
std::string EscapeDesktopString(const std::string& value);

// One Exec argument in double quotes: '"', '`', '$' and '\' escaped with a
// backslash, '%' doubled (it starts field codes). The Exec value built from
// such arguments still goes through EscapeDesktopString.
std::string QuoteExecArgument(const std::string& argument);
