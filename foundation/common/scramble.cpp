/*
 * Scrambles texts with an RC4-style keystream over UTF-16 units: the key schedule and generator
 * live in ScrambleUnits, and the wrappers convert wxString to units and back, substituting the
 * built-in key when the caller's key is empty.
 */
#include "foundation/common/scramble.h"

#include <array>
#include <string>
#include <utility>

#include "platform/core/text.h"

const wxString& GetDefaultScrambleKey()
{
    static const wxString key = wxS("6E1C3A57-92D4-4B0F-A8E6-35D07C19B2F4");
    return key;
}

void ScrambleUnits(std::span<char16_t> units, std::span<const char16_t> key)
{
    if (units.empty() || key.empty())
        return;

    std::array<BYTE, 256> s;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<BYTE>(i);

    BYTE j = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only the low byte of each key unit is mixed in, cycling through the key.
        j = static_cast<BYTE>(j + s[i] + static_cast<BYTE>(key[i % key.size()] & 0xFF));
        std::swap(s[i], s[j]);
    }

    BYTE i = 0;
    j = 0;
    for (char16_t& unit : units) {
        i = static_cast<BYTE>(i + 1);
        j = static_cast<BYTE>(j + s[i]);
        std::swap(s[i], s[j]);
        const char16_t k = s[static_cast<BYTE>(s[i] + s[j])];
        // Skipping equal units keeps a result from being 0: with k = 0x41, 'A' stays 'A' and 'B'
        // becomes 0x03.
        if (unit != k)
            unit = static_cast<char16_t>(unit ^ k);
    }
}

std::u16string ScrambleToUnits(const wxString& text, const wxString& key)
{
    std::u16string units = text::ToUtf16(text);
    ScrambleUnits(units, text::ToUtf16(key.empty() ? GetDefaultScrambleKey() : key));
    return units;
}

wxString UnscrambleUnits(std::u16string units, const wxString& key)
{
    ScrambleUnits(units, text::ToUtf16(key.empty() ? GetDefaultScrambleKey() : key));
    return text::FromUtf16(units);
}

void ScrambleText(wxString& text, const wxString& key)
{
    if (!text.empty())
        text = text::FromUtf16(ScrambleToUnits(text, key));
}
