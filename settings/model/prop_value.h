#pragma once
// CPropValue: the typed value of one setting, with the value kinds the
// settings files know (16- and 32-bit integers, reals, text, booleans and
// unsigned numbers). A value keeps its kind: setters that bring another kind
// are ignored by the property. Plain value object; any thread may copy one.
//
// The text forms are locale-free: the program runs under the user's locale
// (GTK sets it), and a real must read back the same on every desktop.

#include <wx/string.h>

#include "platform/core/types.h"

enum VARTYPE : unsigned short {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
};

class CPropValue {
public:
    CPropValue() = default;

    static CPropValue Bool(bool value) { return Integer(VT_BOOL, value ? 1 : 0); }
    static CPropValue Short(short value) { return Integer(VT_I2, value); }
    static CPropValue Long(LONG value) { return Integer(VT_I4, value); }
    static CPropValue Int(int value) { return Integer(VT_INT, value); }
    static CPropValue Real4(float value) { return Real(VT_R4, value); }
    static CPropValue Real8(double value) { return Real(VT_R8, value); }
    static CPropValue Text(const wxString& value);
    static CPropValue Byte(BYTE value) { return Integer(VT_UI1, value); }
    static CPropValue UShort(WORD value) { return Integer(VT_UI2, value); }
    static CPropValue ULong(DWORD value) { return Integer(VT_UI4, value); }
    static CPropValue UInt(UINT value) { return Integer(VT_UINT, value); }

    VARTYPE Type() const { return m_type; }
    bool IsEmpty() const { return m_type == VT_EMPTY; }

    // The number for the integer kinds and booleans (1 or 0), sign-extended or
    // unsigned as the kind says; reals truncated toward zero; 0 otherwise.
    long long AsInteger() const;
    double AsReal() const;
    bool AsBool() const { return m_type == VT_BOOL && m_integer != 0; }
    const wxString& AsText() const { return m_text; }

    // The value's text: "%d" / "%u" for integers, six decimals for reals,
    // "Yes"/"No", one character for a byte (empty for 0), "*** error ***" for
    // a value without a kind.
    wxString Format() const;
    // Reads the text into a value of the same kind (the kind never changes):
    // integers as atol does (saturating at 32 bits, then cut to the kind's
    // width), reals by their leading number, booleans true only for "Yes".
    // FALSE, value unchanged, for a value without a kind.
    BOOL Parse(const wxString& text);

    friend bool operator==(const CPropValue& a, const CPropValue& b);

private:
    static CPropValue Integer(VARTYPE type, long long value);
    static CPropValue Real(VARTYPE type, double value);
    void StoreInteger(long long value);

    VARTYPE m_type = VT_EMPTY;
    long long m_integer = 0;
    double m_real = 0;
    wxString m_text;
};

// The leading decimal integer as C's atol reads it (blanks, one sign, digits
// up to the first other character; none gives 0), saturated to 32 bits.
LONG ParseLeadingLong(const wxString& text);
// The leading real as scanf's "%f" reads it after trimming blanks; 0 when none.
double ParseLeadingReal(const wxString& text);
// A boolean text of the settings files: true when the first character is
// 1, t, T, y or Y.
bool ReadsAsTrue(const wxString& text);
