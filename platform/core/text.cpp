/*
 * Converts wxString text to and from UTF-16, UTF-8 and Latin-1, and formats and parses numbers
 * without the process locale. Every conversion maps anything that is no Unicode scalar value to
 * U+FFFD instead of failing, so the output is always well-formed. FromUtf8 and IsWellFormedUtf8
 * both step through the bytes with DecodeOne, so a byte string is well-formed exactly when
 * FromUtf8 needs no replacement for an ill-formed stretch. ParseNumber and ParseInteger share one
 * template, ParseWhole.
 */
#include "platform/core/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace text {

std::u16string ToUtf16(const wxString& s)
{
    std::u16string out;
    // Reserves one unit per character; characters above U+FFFF take two units and grow the string
    // past this.
    out.reserve(s.length());
    for (wxUniChar ch : s) {
        auto c = static_cast<char32_t>(ch.GetValue());
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;  // no scalar value: it has no UTF-16 form
        // Above U+FFFF the value minus 0x10000 is split into a high and a low surrogate: U+1F600
        // leaves 0xF600, so the units are 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

wxString FromUtf16(std::u16string_view units)
{
    wxString out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // A high surrogate joins only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600, and the second unit is skipped.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else {
                // A high surrogate at the end, or before anything but a low one, becomes U+FFFD by
                // itself; the following unit is still read in the next pass.
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low surrogate that does not follow a high one.
            c = 0xFFFD;
        }
        out.append(wxUniChar(static_cast<wxUint32>(c)));
    }
    return out;
}

// Counts what ToUtf16 would emit without building it: 2 for U+10000..U+10FFFF and 1 otherwise.
// Values that ToUtf16 turns into the single unit U+FFFD also count as 1.
size_t Utf16Length(const wxString& s)
{
    size_t n = 0;
    for (wxUniChar ch : s)
        n += ch.GetValue() >= 0x10000 && ch.GetValue() <= 0x10FFFF ? 2 : 1;
    return n;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

// The well-formed sequence at the start of `bytes`: its length and
// character; 0 with the length of the maximal ill-formed subpart otherwise.
size_t DecodeOne(std::string_view bytes, char32_t* character, size_t* illFormed)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        *character = lead;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // C0 and C1 could only start overlong two-byte forms, and F5 to FF only values above U+10FFFF.
    // Like stray continuation bytes 80 to BF, they fall to the last branch as a one-byte
    // ill-formed subpart.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second-byte range shuts out overlong three-byte forms after E0 and encoded
        // surrogates after ED. After F0 and F4 it shuts out overlong four-byte forms and values
        // above U+10FFFF.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        *illFormed = 1;
        return 0;
    }
    // Keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    char32_t value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        // A sequence cut off by the end of the input is ill-formed too. On failure, i bytes make
        // up the maximal subpart: E2 82 41 stops at i = 2, so E2 82 becomes one U+FFFD and 41 is
        // decoded next. ED A0 80 stops at i = 1 and gives three replacements.
        const bool inRange = i < bytes.size() && (i == 1 ? byte(i) >= low && byte(i) <= high
                                                          : byte(i) >= 0x80 && byte(i) <= 0xBF);
        if (!inRange) {
            *illFormed = i;
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    *character = value;
    return length;
}

}  // namespace

std::string ToUtf8(const wxString& s)
{
    std::string out;
    // Reserves one byte per character; anything above U+007F grows the string past this.
    out.reserve(s.length());
    for (wxUniChar ch : s) {
        char32_t c = static_cast<char32_t>(ch.GetValue());
        if (!IsScalarValue(c))
            c = kReplacement;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two-byte form; for example U+00E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

wxString FromUtf8(std::string_view bytes)
{
    wxString out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        size_t illFormed = 0;
        size_t used = DecodeOne(bytes, &c, &illFormed);
        // The replacement consumes the whole maximal subpart, which is at least one byte, so the
        // loop always moves on.
        if (used == 0) {
            c = kReplacement;
            used = illFormed;
        }
        out.append(wxUniChar(static_cast<wxUint32>(c)));
        bytes.remove_prefix(used);
    }
    return out;
}

bool IsWellFormedUtf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        char32_t c = 0;
        size_t illFormed = 0;
        const size_t used = DecodeOne(bytes, &c, &illFormed);
        // Stops at the first ill-formed sequence.
        if (used == 0)
            return false;
        bytes.remove_prefix(used);
    }
    return true;
}

wxString ToValidText(const wxString& s)
{
    // The first pass only looks. Text with no bad character is returned as it is; the first bad
    // one starts a full rebuild from the beginning.
    for (wxUniChar ch : s) {
        if (IsScalarValue(static_cast<char32_t>(ch.GetValue())))
            continue;
        wxString out;
        out.reserve(s.length());
        for (wxUniChar c : s)
            out.append(IsScalarValue(static_cast<char32_t>(c.GetValue())) ? c : wxUniChar(kReplacement));
        return out;
    }
    return s;
}

wxString FromLatin1(std::string_view bytes)
{
    wxString out;
    out.reserve(bytes.size());
    // Each byte's value is its code point, so 0xE9 becomes U+00E9.
    for (unsigned char c : bytes)
        out.append(wxUniChar(static_cast<wxUint32>(c)));
    return out;
}

wxString FormatNumber(double value, int decimals)
{
    // Room for the largest double's 309 digits, its sign, point and decimals.
    std::string buf(320 + static_cast<size_t>(std::max(decimals, 0)), '\0');
    // Fixed notation with `decimals` digits after the point; for example 1234.5678 with 2 gives
    // "1234.57". A failure yields an empty text.
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return wxString();
    // to_chars writes only ASCII, so FromAscii takes the bytes as they are.
    return wxString::FromAscii(buf.data(), res.ptr - buf.data());
}

namespace {

// Locale-free parse of the whole (trimmed) text, one optional sign allowed.
template <class T>
BOOL ParseWhole(const wxString& s, T* value)
{
    // The trimmed text goes through UTF-8 so that from_chars sees bytes. A non-ASCII character is
    // left unconsumed and fails the whole-text check below.
    std::string t = ToUtf8(s.Strip(wxString::both));
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // from_chars takes a '-' but no '+'; skipping a '+' must not let "+-5" through.
    if (begin != end && *begin == '+' && !(end - begin > 1 && begin[1] == '-'))
        ++begin;
    if (begin == end)
        return FALSE;
    T v{};
    auto res = std::from_chars(begin, end, v);
    // Trailing characters or an out-of-range value fail the parse: "12abc" leaves ptr short of the
    // end, and a value beyond long long reports an error.
    if (res.ec != std::errc() || res.ptr != end)
        return FALSE;
    // from_chars also reads "nan" and "inf", which are no decimal numbers.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v))
            return FALSE;
    }
    *value = v;
    return TRUE;
}

}  // namespace

BOOL ParseNumber(const wxString& s, double* value)
{
    return ParseWhole(s, value);
}

BOOL ParseInteger(const wxString& s, long long* value)
{
    // The integer parse stops at a point, so "1.5" fails the end check.
    return ParseWhole(s, value);
}

}  // namespace text
