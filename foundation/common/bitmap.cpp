/*
 * Converts pictures between plain 32-bit pixel buffers, PNG bytes and the CGDib archive layout.
 * Storing writes form 3, schema 1, a PNG length and the PNG bytes. Loading reads a form word and
 * ignores the "BM" form. It reads form 2 (an old device-independent block with palette,
 * transparency info and two optional masks) or the PNG form into a scratch CGDib, then moves that
 * picture in and forces Argb32. Old-form pictures pass through SetFromHBITMAP and ApplyColorKey.
 * Every length read from the stream is checked against what the stream holds before bytes are
 * allocated or skipped.
 */
#include "foundation/common/bitmap.h"

#include <climits>

#include "platform/image/png_codec.h"

namespace Common {

IMPLEMENT_SERIAL(CGDib, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr WORD kFormBitmapFile = 0x4D42;  // "BM": an old raw bitmap, never read
constexpr WORD kFormOld = 2;
constexpr WORD kFormCurrent = 3;
constexpr DWORD kSchema = 1;
// Size of the old form's info block; the two offsets below index into it.
constexpr size_t kOldInfoBlockSize = 352;
constexpr size_t kTransparentIndexAt = 296;
constexpr size_t kTransparentColorAt = 300;
// Header that precedes the palette in the old block; its height field lies at byte 8.
constexpr size_t kDibHeaderSize = 40;

std::uint32_t Alpha(std::uint32_t p) { return p >> 24; }

// p[3] is widened before the shift so a high byte above 127 never reaches the sign bit of int.
DWORD ReadLE32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// Skips bytes the stream must hold, without keeping them all in memory.
void SkipBytes(CArchive& ar, ULONGLONG count)
{
    // The whole count is checked first, so a count beyond the stream fails before any byte is
    // read.
    ar.CheckAvailable(count);
    BYTE chunk[4096];
    while (count > 0) {
        size_t n = count < sizeof chunk ? static_cast<size_t>(count) : sizeof chunk;
        ar.ReadExact(chunk, n);
        count -= n;
    }
}

std::vector<BYTE> ReadBytes(CArchive& ar, ULONGLONG count)
{
    ar.CheckAvailable(count);  // before allocating: a lying length fails here
    std::vector<BYTE> bytes(static_cast<size_t>(count));
    if (count)
        ar.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

CBitmap32::CBitmap32(int width, int height, Format format)
{
    if (!IsSizeAllowed(width, height))
        return;
    // Every pixel starts at 0: black for Rgb32, transparent black for Argb32. A size that is not
    // allowed leaves the default empty image.
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    m_width = width;
    m_height = height;
    m_format = format;
}

CBitmap32::CBitmap32(int width, int height, Format format, std::vector<std::uint32_t> pixels)
{
    if (!IsSizeAllowed(width, height) || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    m_format = format;
}

std::vector<BYTE> EncodePng(const CBitmap32& image)
{
    if (image.IsEmpty())
        return {};
    // Rgb32 counts as opaque outright; Argb32 is opaque only when every alpha is 255, and the scan
    // stops at the first pixel that is not.
    bool opaque = image.GetFormat() == CBitmap32::Format::Rgb32;
    if (!opaque) {
        opaque = true;
        for (int y = 0; y < image.GetHeight() && opaque; ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (Alpha(image.GetPixel(x, y)) != 255) {
                    opaque = false;
                    break;
                }
    }
    // Row(0) is the start of the one contiguous buffer, so the encoder sees every row.
    return image::EncodePng(image.Row(0), image.GetWidth(), image.GetHeight(), opaque);
}

CBitmap32 DecodePng(const BYTE* data, size_t size)
{
    if (!data)
        return CBitmap32();
    image::Argb32Pixels decoded =
        image::DecodePng(std::span<const BYTE>(data, size), CBitmap32::kMaxSide, CBitmap32::kMaxPixels);
    // The constructor checks size and pixel count again, so a failed decode yields an empty image
    // rather than a throw.
    return CBitmap32(decoded.width, decoded.height, CBitmap32::Format::Argb32, std::move(decoded.pixels));
}

BOOL CGDib::SetFromHBITMAP(HBITMAP bitmap)
{
    Clear();
    if (!bitmap || bitmap->IsEmpty())
        return FALSE;
    return SetFromHBITMAPRect(bitmap, RECT{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
}

BOOL CGDib::SetFromHBITMAPRect(HBITMAP bitmap, const RECT& rect)
{
    // right and bottom are exclusive: RECT{10, 20, 110, 70} on a 640 by 480 bitmap gives a 100 by
    // 50 copy.
    if (!bitmap || bitmap->IsEmpty() || rect.IsEmpty() || rect.left < 0 || rect.top < 0 ||
        rect.right > bitmap->GetWidth() || rect.bottom > bitmap->GetHeight())
        return FALSE;
    CBitmap32 copy(rect.Width(), rect.Height(), CBitmap32::Format::Argb32);
    if (copy.IsEmpty())
        return FALSE;
    // A device bitmap carries no alpha: the copy is opaque.
    for (int y = 0; y < copy.GetHeight(); ++y) {
        const std::uint32_t* src = bitmap->Row(rect.top + y) + rect.left;
        std::uint32_t* dst = copy.Row(y);
        for (int x = 0; x < copy.GetWidth(); ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    // The old picture is replaced only here, after the copy succeeded.
    m_image = std::move(copy);
    return TRUE;
}

BOOL CGDib::ConvertTo32bppARGB()
{
    if (m_image.IsEmpty())
        return FALSE;
    if (m_image.GetFormat() == CBitmap32::Format::Argb32)
        return TRUE;
    // An Rgb32 fourth byte is unused, so alpha 255 is set on every pixel; an Argb32 picture is
    // left untouched and keeps its alpha.
    for (int y = 0; y < m_image.GetHeight(); ++y) {
        std::uint32_t* row = m_image.Row(y);
        for (int x = 0; x < m_image.GetWidth(); ++x)
            row[x] |= 0xFF000000u;
    }
    m_image.SetFormat(CBitmap32::Format::Argb32);
    return TRUE;
}

BOOL CGDib::ApplyColorKey(COLORREF key)
{
    if (!ConvertTo32bppARGB())
        return FALSE;
    // Repacks the key as 0x00RRGGBB to compare with a pixel's low 24 bits: RGB(255, 0, 255)
    // becomes 0x00FF00FF.
    std::uint32_t keyRgb = (static_cast<std::uint32_t>(GetRValue(key)) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    for (int y = 0; y < m_image.GetHeight(); ++y) {
        std::uint32_t* row = m_image.Row(y);
        for (int x = 0; x < m_image.GetWidth(); ++x) {
            std::uint32_t p = row[x];
            // A match keeps its colour with alpha 0; partly transparent pixels that do not match
            // stay as they are.
            if ((p & 0x00FFFFFFu) == keyRgb)
                row[x] = p & 0x00FFFFFFu;
            else if (Alpha(p) == 0)
                row[x] = p | 0xFF000000u;
        }
    }
    return TRUE;
}

void CGDib::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        std::vector<BYTE> png;
        // An empty picture is stored as length 0 with no bytes; a picture that fails to encode
        // throws instead of writing a broken record.
        if (!m_image.IsEmpty()) {
            png = EncodePng(m_image);
            if (png.empty())
                throw CArchiveException(CArchiveException::generic, "picture could not be encoded");
        }
        ar << kFormCurrent << kSchema << static_cast<DWORD>(png.size());
        if (!png.empty())
            ar.Write(png.data(), static_cast<UINT>(png.size()));
        return;
    }

    // Clearing first means the "BM" form or a throw from the readers leaves no picture.
    Clear();
    WORD form = 0;
    ar >> form;
    if (form == kFormBitmapFile)
        return;
    // Read into a scratch object: a stream that breaks off half way leaves no picture.
    CGDib loaded;
    // Any form other than 2 is read as the PNG form.
    if (form == kFormOld)
        loaded.ReadOldForm(ar);
    else
        loaded.ReadCurrentForm(ar);
    m_image = std::move(loaded.m_image);
    // The return value is ignored: an empty result gives FALSE and the picture stays empty.
    ConvertTo32bppARGB();
}

void CGDib::ReadCurrentForm(CArchive& ar)
{
    DWORD schema = 0, length = 0;
    ar >> schema >> length;
    // Length 0 is a stored empty picture.
    if (length == 0)
        return;
    std::vector<BYTE> bytes = ReadBytes(ar, length);
    // PNG bytes that do not decode leave an empty picture without throwing.
    m_image = DecodePng(bytes.data(), bytes.size());
}

void CGDib::ReadOldForm(CArchive& ar)
{
    DWORD kind = 0, width = 0, height = 0, bits = 0;
    ar >> kind >> width >> height >> bits;
    // The depth is rounded up to 1, 4, 8 or 24: 2 becomes 4, 16 and 32 become 24, and 0 becomes 1.
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    std::vector<BYTE> info = ReadBytes(ar, kOldInfoBlockSize);
    // -1 marks a picture with no transparent colour.
    LONG transparentIndex = static_cast<LONG>(ReadLE32(&info[kTransparentIndexAt]));
    const BYTE* transparent = &info[kTransparentColorAt];  // blue, green, red, alpha

    ULONGLONG colors = bits == 24 ? 0 : (1ull << bits);
    // Rows are padded to 4 bytes: width 10 at 4 bits gives (40 + 31) / 32 * 4 = 8 bytes, and at 24
    // bits it gives 32.
    ULONGLONG stride = ((static_cast<ULONGLONG>(width) * bits + 31) / 32) * 4;
    // The palette holds 2^bits four-byte entries after the header: at 8 bits, 40 + 1024 = 1064
    // bytes.
    ULONGLONG head = kDibHeaderSize + 4 * colors;
    // A size whose byte count does not even fit 64 bits is more than any
    // stream holds; computed anyway it would wrap to a small count.
    if (height != 0 && stride > (ULLONG_MAX - head) / height)
        throw CArchiveException(CArchiveException::endOfFile, "picture size out of range");
    ULONGLONG blockSize = head + stride * height;
    bool usable = CBitmap32::IsSizeAllowed(width, height);
    if (!usable) {
        // The mask flags below are still read, so the stream stays in step.
        SkipBytes(ar, blockSize);  // keeps the stream in step; no picture
    } else {
        std::vector<BYTE> block = ReadBytes(ar, blockSize);
        const BYTE* palette = block.data() + kDibHeaderSize;
        const BYTE* rows = palette + 4 * colors;
        // A negative height in the block's header marks rows stored top down.
        bool topDown = static_cast<LONG>(ReadLE32(block.data() + 8)) < 0;
        CBitmap32 image(static_cast<int>(width), static_cast<int>(height), CBitmap32::Format::Rgb32);
        for (DWORD y = 0; y < height; ++y) {
            // Rows are stored bottom up unless marked top down: picture row y comes from stored
            // row height - 1 - y.
            const BYTE* src = rows + stride * (topDown ? y : height - 1 - y);
            std::uint32_t* dst = image.Row(static_cast<int>(y));
            for (DWORD x = 0; x < width; ++x) {
                if (bits == 24) {
                    const BYTE* p = src + 3 * x;
                    dst[x] = (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
                    continue;
                }
                DWORD index;
                if (bits == 8)
                    index = src[x];
                else if (bits == 4)
                    index = (src[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F;
                else
                    index = (src[x / 8] >> (7 - x % 8)) & 0x01;
                const BYTE* entry = palette + 4 * index;
                // Palette entries are blue, green, red and an unused byte, repacked as 0x00RRGGBB.
                dst[x] = (static_cast<std::uint32_t>(entry[2]) << 16) | (entry[1] << 8) | entry[0];
            }
        }
        // The result is an opaque Argb32 copy, which the colour key then edits.
        SetFromHBITMAP(&image);
        if (transparentIndex != -1 && HasImage()) {
            // At 24 bits the key is the stored colour. For palettes it is the indexed entry when
            // the index is in range; otherwise it falls back to black.
            COLORREF key = RGB(0, 0, 0);
            if (bits == 24)
                key = RGB(transparent[2], transparent[1], transparent[0]);
            else if (transparentIndex >= 0 && static_cast<ULONGLONG>(transparentIndex) < colors)
                key = RGB(palette[4 * transparentIndex + 2], palette[4 * transparentIndex + 1],
                          palette[4 * transparentIndex]);
            ApplyColorKey(key);
        }
    }
    DWORD selection = 0;
    ar >> selection;
    // Each mask flag is followed by width * height bytes, which are skipped.
    if (selection)
        SkipBytes(ar, static_cast<ULONGLONG>(width) * height);
    DWORD alpha = 0;
    ar >> alpha;
    if (alpha)
        SkipBytes(ar, static_cast<ULONGLONG>(width) * height);
}

}  // namespace Common
