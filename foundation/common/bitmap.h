#pragma once
// Pixel buffers and the archivable picture.
//
// Common::CBitmap32 is a plain 32-bit image in memory: rows top down, each
// pixel one 32-bit value 0xAARRGGBB (bytes blue, green, red, alpha). It
// stands where the program holds a device bitmap (Rgb32: the fourth byte is
// unused) or a straight-alpha picture (Argb32). Plain value; one thread at a time.
//
// Common::CGDib owns at most one picture, always Argb32 once loaded, and
// writes it to and reads it from an archive under the class name "CGDib".

#include <cstdint>
#include <vector>

#include "platform/core/types.h"
#include "platform/object/archive.h"
#include "platform/object/object.h"

namespace Common {

class CBitmap32 {
public:
    enum class Format { Rgb32, Argb32 };

    // Largest side and largest number of pixels a bitmap may have.
    static constexpr int kMaxSide = 32767;
    static constexpr long long kMaxPixels = 64ll * 1024 * 1024;

    CBitmap32() = default;
    // An image of the size, every pixel 0; empty when the size is out of range.
    CBitmap32(int width, int height, Format format);
    // Takes width * height pixels, rows top down; empty when the size is out
    // of range or the count does not match it.
    CBitmap32(int width, int height, Format format, std::vector<std::uint32_t> pixels);

    static bool IsSizeAllowed(long long width, long long height)
    {
        return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
    }

    bool IsEmpty() const { return m_pixels.empty(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    Format GetFormat() const { return m_format; }
    void SetFormat(Format format) { m_format = format; }

    std::uint32_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    const std::uint32_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    std::uint32_t GetPixel(int x, int y) const { return Row(y)[x]; }
    void SetPixel(int x, int y, std::uint32_t argb) { Row(y)[x] = argb; }
    int GetStride() const { return m_width * 4; }
    void* GetBits() { return m_pixels.data(); }

private:
    int m_width = 0;
    int m_height = 0;
    Format m_format = Format::Rgb32;
    std::vector<std::uint32_t> m_pixels;
};

// A device bitmap handed between the screen grab and the picture class.
using HBITMAP = const CBitmap32*;

class CGDib : public CObject {
    DECLARE_SERIAL(CGDib)

public:
    CGDib() = default;

    void Clear() { m_image = CBitmap32(); }
    bool HasImage() const { return !m_image.IsEmpty(); }
    const CBitmap32& GetImage() const { return m_image; }

    // Clears, then takes the whole bitmap (alpha ignored: the copy is
    // opaque). FALSE, and no picture, for no bitmap or an empty one.
    BOOL SetFromHBITMAP(HBITMAP bitmap);
    // Takes the rectangle's part of the bitmap. FALSE, and the old picture
    // stays, for no bitmap or a rectangle that is empty or not inside it.
    BOOL SetFromHBITMAPRect(HBITMAP bitmap, const RECT& rect);
    // TRUE when the picture is (or now is) straight-alpha ARGB; FALSE when there is none.
    BOOL ConvertTo32bppARGB();
    // Pixels of exactly the colour's red, green and blue become fully
    // transparent; other fully transparent pixels become opaque.
    BOOL ApplyColorKey(COLORREF key);

    void Serialize(CArchive& ar) override;

private:
    void ReadCurrentForm(CArchive& ar);
    void ReadOldForm(CArchive& ar);

    CBitmap32 m_image;
};

// PNG bytes of a picture (empty on failure), and a picture from PNG bytes
// (empty for anything that is not a PNG of an allowed size). Colours travel
// with straight alpha, exactly, also under fully transparent pixels; any
// PNG colour type and depth is read as 8-bit ARGB. Thread-safe.
std::vector<BYTE> EncodePng(const CBitmap32& image);
CBitmap32 DecodePng(const BYTE* data, size_t size);

}  // namespace Common
