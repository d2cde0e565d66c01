#pragma once
// Text helpers around wxString, the program's string type. Wherever stored
// bytes, digests or limits are defined over UTF-16 code units, these
// conversions give exactly those units.

#include <string>
#include <string_view>

#include <wx/string.h>

#include "platform/core/types.h"

namespace text {

// The text as UTF-16 code units (surrogate pairs for characters above U+FFFF).
std::u16string ToUtf16(const wxString& s);
// Builds a text from UTF-16 code units; unpaired surrogates become U+FFFD.
wxString FromUtf16(std::u16string_view units);
// Number of UTF-16 code units the text occupies.
size_t Utf16Length(const wxString& s);

// Outside text (files, the command line, what another process sends) is
// decoded with one rule: every ill-formed stretch of bytes (a stray
// continuation byte, a sequence cut short, an overlong form, an encoded
// surrogate, a value above U+10FFFF) becomes one U+FFFD for each maximal
// subpart, as Unicode recommends, and everything else its character. The
// toolkit's own decoder lets values above U+10FFFF through, and encoding
// such a text again stops in a toolkit assertion, so outside bytes never go
// through it.
wxString FromUtf8(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 throughout.
bool IsWellFormedUtf8(std::string_view bytes);
// UTF-8 of the text; a character that is no Unicode scalar value (a lone
// surrogate, a value above U+10FFFF) is written as U+FFFD, never refused.
std::string ToUtf8(const wxString& s);
// The text with every character that is no Unicode scalar value replaced by U+FFFD.
wxString ToValidText(const wxString& s);
// 8-bit text in the fallback code page (Latin-1: every byte maps to one character).
wxString FromLatin1(std::string_view bytes);

// printf-style formatting that never depends on the process locale ("%f" with a point).
wxString FormatNumber(double value, int decimals);
// Locale-free parse of a decimal real; FALSE when the text is not a number.
BOOL ParseNumber(const wxString& s, double* value);
BOOL ParseInteger(const wxString& s, long long* value);

}  // namespace text
