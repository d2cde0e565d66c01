#include "platform/core/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace text {

std::u16string ToUtf16(const wxString& s)
{
    std::u16string out;
    out.reserve(s.length());
    for (wxUniChar ch : s) {
        auto c = static_cast<char32_t>(ch.GetValue());
        if (c >= 0x10000 && c <= 0x10FFFF) {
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
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.append(wxUniChar(static_cast<wxUint32>(c)));
    }
    return out;
}

size_t Utf16Length(const wxString& s)
{
    size_t n = 0;
    for (wxUniChar ch : s)
        n += ch.GetValue() >= 0x10000 ? 2 : 1;
    return n;
}

std::string ToUtf8(const wxString& s)
{
    wxScopedCharBuffer buf = s.utf8_str();
    return std::string(buf.data(), buf.length());
}

wxString FromUtf8(std::string_view bytes)
{
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

wxString FromLatin1(std::string_view bytes)
{
    wxString out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        out.append(wxUniChar(static_cast<wxUint32>(c)));
    return out;
}

wxString FormatNumber(double value, int decimals)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return wxString();
    return wxString::FromAscii(buf, res.ptr - buf);
}

namespace {

// Locale-free parse of the whole (trimmed) text, one optional sign allowed.
template <class T>
BOOL ParseWhole(const wxString& s, T* value)
{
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
    return ParseWhole(s, value);
}

}  // namespace text
