/*
 * Supplies Windows-style names for integer types, result codes, word and colour packing, and
 * points, sizes and rectangles. All of them are constexpr or inline code over fixed-width types.
 * Rectangles are half-open: the right and bottom edges lie outside.
 */
#pragma once
// The basic value types the program's code is written in: the Windows names
// (BOOL, DWORD, RECT, HRESULT ...) mapped onto fixed-width standard types.

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using ATOM = WORD;
using COLORREF = DWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr DWORD INFINITE = 0xFFFFFFFFu;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

// Any non-negative HRESULT counts as success, so S_FALSE does too.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT HRESULT_FROM_WIN32(DWORD code)
{
    // Puts the low 16 bits of the code under the 0x8007 prefix. Code 5 gives 0x80070005, which is
    // negative and so FAILED; code 0 stays S_OK.
    return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

constexpr WORD LOWORD(UINT_PTR v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(UINT_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
// Puts high in bits 16 to 31, the inverse of LOWORD and HIWORD.
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
// Red goes in the low byte: RGB(1, 2, 3) is 0x030201, and GetRValue, GetGValue and GetBValue read
// those bytes back.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct POINT {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(const POINT&, const POINT&) = default;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
    friend bool operator==(const SIZE&, const SIZE&) = default;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    // A zero or negative width or height makes the rectangle empty.
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // A point on the right or bottom edge is outside.
    bool Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Swaps reversed edges so that left <= right and top <= bottom.
    void Normalize()
    {
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }
    friend bool operator==(const RECT&, const RECT&) = default;
};

// Intersection of two rectangles; FALSE (and an empty result) when they do not overlap.
inline BOOL IntersectRect(RECT* out, const RECT& a, const RECT& b)
{
    // Takes the larger left and top and the smaller right and bottom: {0,0,10,10} and {5,5,20,20}
    // give {5,5,10,10}. Rectangles that only touch, such as a right edge of 5 against a left edge
    // of 5, get zero width and count as not overlapping.
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.IsEmpty()) { *out = RECT{}; return FALSE; }
    *out = r;
    return TRUE;
}

// Opaque window handle. Values come from a counter and are never reused, so a
// stale handle never reaches a newer window.
struct HWND__;
using HWND = HWND__*;
