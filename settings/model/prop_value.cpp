/*
 * Implements the typed setting value and the text readers it parses with. Each factory fixes a
 * kind once. Parse and StoreInteger write only the field that kind uses, cutting integers to the
 * kind's width, and Format, AsInteger and equality read back by the same kind. The readers use
 * hand-written digit loops and std::from_chars, neither of which consults the process locale.
 */
#include "settings/model/prop_value.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "platform/core/text.h"

namespace {

bool IsBlank(wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

namespace {

// The leading integer, saturated to the given bounds.
long long ParseLeading(const wxString& text, long long lowest, long long highest)
{
    // Example: "  -42kg" skips the two blanks, takes the sign, reads 42 and stops at 'k', giving
    // -42. Text without digits gives 0, clamped into the bounds.
    size_t i = 0;
    const size_t n = text.length();
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        // Digits stop accumulating once the value passes 2^32. The value then never overflows long
        // long but still lies beyond every bound, so the final clamp saturates it: "99999999999"
        // with INT_MAX as highest gives 2147483647.
        if (value <= static_cast<long long>(UINT_MAX) + 1)
            value = value * 10 + (static_cast<int>(text[i].GetValue()) - '0');
        ++i;
    }
    if (negative)
        value = -value;
    return value > highest ? highest : (value < lowest ? lowest : value);
}

}  // namespace

LONG ParseLeadingLong(const wxString& text) { return static_cast<LONG>(ParseLeading(text, INT_MIN, INT_MAX)); }

double ParseLeadingReal(const wxString& text)
{
    // The sign is taken by hand because from_chars accepts no leading '+'. Example: " -2.5e1x "
    // trims to "-2.5e1x", from_chars stops at 'x', and the result is -25.
    std::string bytes = text::ToUtf8(wxString(text).Trim(true).Trim(false));
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // A second sign right after the first, as in "+-3", is refused, because from_chars would
    // otherwise read the '-' itself.
    if (begin == end || *begin == '+' || *begin == '-')
        return 0;
    double value = 0;
    auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // An out-of-range number (error code set) reads as 0, and so do "inf" and "nan", which
    // from_chars accepts but which are not finite.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

bool ReadsAsTrue(const wxString& text)
{
    if (text.empty())
        return false;
    // Only the first character counts: "yes", "True" and "10" are true, while "on" is false.
    const wxUniChar c = text[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

CPropValue CPropValue::Integer(VARTYPE type, long long value)
{
    CPropValue v;
    v.m_type = type;
    v.m_integer = value;
    return v;
}

CPropValue CPropValue::Real(VARTYPE type, double value)
{
    CPropValue v;
    v.m_type = type;
    v.m_real = value;
    return v;
}

CPropValue CPropValue::Text(const wxString& value)
{
    CPropValue v;
    v.m_type = VT_BSTR;
    v.m_text = value;
    return v;
}

long long CPropValue::AsInteger() const
{
    // Integers are stored already cut to their kind's width and come back as kept. Reals truncate
    // toward zero, so -2.7 gives -2. Text and a value without a kind give 0.
    switch (m_type) {
    case VT_I2: case VT_I4: case VT_INT: case VT_BOOL:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT:
        return m_integer;
    case VT_R4: case VT_R8:
        return static_cast<long long>(std::trunc(m_real));
    default:
        return 0;
    }
}

double CPropValue::AsReal() const
{
    if (m_type == VT_R4 || m_type == VT_R8)
        return m_real;
    return static_cast<double>(AsInteger());
}

void CPropValue::StoreInteger(long long value)
{
    // The casts wrap the number to the kind's width, so parsing "70000" into a UI2 value stores
    // 4464. Booleans, reals and text are left unchanged.
    switch (m_type) {
    case VT_I2: m_integer = static_cast<short>(value); break;
    case VT_I4: case VT_INT: m_integer = static_cast<LONG>(value); break;
    case VT_UI2: m_integer = static_cast<WORD>(value); break;
    case VT_UI4: case VT_UINT: m_integer = static_cast<DWORD>(value); break;
    case VT_UI1: m_integer = static_cast<BYTE>(value); break;
    default: break;
    }
}

wxString CPropValue::Format() const
{
    switch (m_type) {
    case VT_I2: case VT_I4: case VT_INT:
    case VT_UI2: case VT_UI4: case VT_UINT:
        return wxString::Format(wxS("%lld"), m_integer);
    case VT_R4: case VT_R8:
        return text::FormatNumber(m_real, 6);
    case VT_BSTR:
        return m_text;
    case VT_BOOL:
        return m_integer ? wxS("Yes") : wxS("No");
    case VT_UI1:
        // A byte shows as the single character with that code, and 0 gives an empty text, which
        // Parse reads back as 0.
        return m_integer == 0 ? wxString() : wxString(wxUniChar(static_cast<wxUint32>(m_integer)));
    default:
        return wxS("*** error ***");
    }
}

BOOL CPropValue::Parse(const wxString& text)
{
    switch (m_type) {
    case VT_I2: case VT_I4: case VT_INT: case VT_UI2:
        // 16-bit kinds read through the 32-bit saturating reader, and StoreInteger then cuts the
        // result to the kind.
        StoreInteger(ParseLeadingLong(text));
        return TRUE;
    case VT_UI4: case VT_UINT:
        // Unsigned 32-bit values keep their whole range.
        StoreInteger(ParseLeading(text, INT_MIN, UINT_MAX));
        return TRUE;
    case VT_R4: {
        // A number beyond a float's range reads as 0, as "inf" does: kept as
        // infinity it would be written as a text that reads back as 0.
        const float real = static_cast<float>(ParseLeadingReal(text));
        m_real = std::isfinite(real) ? real : 0.0f;
        return TRUE;
    }
    case VT_R8:
        m_real = ParseLeadingReal(text);
        return TRUE;
    case VT_BSTR:
        m_text = text;
        return TRUE;
    case VT_BOOL:
        // Only trailing blanks are trimmed and the match is exact: "Yes  " is true, but " Yes" and
        // "yes" are false.
        m_integer = wxString(text).Trim(true) == wxS("Yes") ? 1 : 0;
        return TRUE;
    case VT_UI1:
        // Keeps the low 8 bits of the first character's code and ignores the rest of the text.
        m_integer = text.empty() ? 0 : static_cast<BYTE>(text[0].GetValue() & 0xFF);
        return TRUE;
    default:
        return FALSE;
    }
}

bool operator==(const CPropValue& a, const CPropValue& b)
{
    // Values of different kinds never compare equal, not even Long(1) and Int(1). Integers and
    // booleans compare by their stored number.
    if (a.m_type != b.m_type)
        return false;
    switch (a.m_type) {
    case VT_EMPTY: return true;
    case VT_R4: case VT_R8: return a.m_real == b.m_real;
    case VT_BSTR: return a.m_text == b.m_text;
    default: return a.m_integer == b.m_integer;
    }
}
