#pragma once
// Texts of desktop entries (.desktop files): values of the "string" type and
// the arguments of an Exec line, written so that a launcher reads back
// exactly the text given. Plain functions, thread-safe.

#include <string>
#include <vector>

// A value of the "string" and "localestring" types: backslash, line ends
// and tabs escaped, and leading blanks kept (a reader trims them otherwise).
std::string EscapeDesktopString(const std::string& value);

// One Exec argument in double quotes: '"', '`', '$' and '\' escaped with a
// backslash, '%' doubled (it starts field codes). The Exec value built from
// such arguments still goes through EscapeDesktopString.
std::string QuoteExecArgument(const std::string& argument);

// A "string" value as a launcher reads it: the escapes of blank, line end,
// tab, carriage return and backslash resolved.
std::string UnescapeDesktopString(const std::string& value);

// The arguments of an Exec value (read with UnescapeDesktopString): split
// at blanks, double-quoted arguments taken whole with their escaped quote,
// backtick, dollar and backslash resolved, "%%" read as '%'. FALSE when the
// value holds a field code (%f, %U, ...) or an unclosed quote: it names no
// fixed arguments then.
bool SplitExecValue(const std::string& exec, std::vector<std::string>* arguments);
