#pragma once
// Reversible scrambling of a text with a text key (RC4 over UTF-16 code
// units), for setting values that must not be stored readable. It hides a
// value from a casual reader; it is no protection for secrets. Any thread.

#include <cstddef>
#include <span>
#include <string>

#include <wx/string.h>

#include "platform/core/types.h"

// The key used when the caller passes an empty one. The settings hold a key of
// their own whose default is this value; texts scrambled with one key come
// back only with the same key.
const wxString& GetDefaultScrambleKey();

// Scrambles or unscrambles `text` in place (the operation is its own inverse
// for texts without a code unit 0). An empty key means the default key.
void ScrambleText(wxString& text, const wxString& key);

// The same as code units: the text's units scrambled, and the text whose
// scrambled units these are. A scrambled text may hold units that no file
// format takes as characters (control characters); its units can be kept
// as numbers instead.
std::u16string ScrambleToUnits(const wxString& text, const wxString& key);
wxString UnscrambleUnits(std::u16string units, const wxString& key);

// The RC4 keystream XOR over 16-bit units: only the low 8 bits of each key
// unit take part, and a unit equal to its keystream byte is left as it is so
// that no unit ever becomes 0.
void ScrambleUnits(std::span<char16_t> units, std::span<const char16_t> key);
