#include "foundation/common/bitmap.h"

#include <cairo.h>

#include <cstring>

namespace Common {

IMPLEMENT_SERIAL(CGDib, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr WORD kFormBitmapFile = 0x4D42;  // "BM": an old raw bitmap, never read
constexpr WORD kFormOld = 2;
constexpr WORD kFormCurrent = 3;
constexpr DWORD kSchema = 1;
constexpr size_t kOldInfoBlockSize = 352;
constexpr size_t kTransparentIndexAt = 296;
constexpr size_t kTransparentColorAt = 300;
constexpr size_t kDibHeaderSize = 40;

std::uint32_t Alpha(std::uint32_t p) { return p >> 24; }

DWORD ReadLE32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
DWORD ReadBE32(const BYTE* p) { return (static_cast<DWORD>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// Skips bytes the stream must hold, without keeping them all in memory.
void SkipBytes(CArchive& ar, ULONGLONG count)
{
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

struct PngReader {
    const BYTE* data;
    size_t size;
    size_t pos;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<PngReader*>(closure);
    if (length > r->size - r->pos)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<BYTE>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

CBitmap32::CBitmap32(int width, int height, Format format)
{
    if (!IsSizeAllowed(width, height))
        return;
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    m_width = width;
    m_height = height;
    m_format = format;
}

std::vector<BYTE> EncodePng(const CBitmap32& image)
{
    std::vector<BYTE> png;
    if (image.IsEmpty())
        return png;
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
    // Cairo keeps premultiplied pixels; an opaque picture goes through exactly.
    cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* surface = cairo_image_surface_create(format, image.GetWidth(), image.GetHeight());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return png;
    }
    cairo_surface_flush(surface);
    unsigned char* bits = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto* dst = reinterpret_cast<std::uint32_t*>(bits + static_cast<size_t>(y) * stride);
        const std::uint32_t* src = image.Row(y);
        for (int x = 0; x < image.GetWidth(); ++x) {
            std::uint32_t p = src[x];
            if (opaque) {
                dst[x] = p | 0xFF000000u;
                continue;
            }
            std::uint32_t a = Alpha(p);
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            dst[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    if (cairo_surface_write_to_png_stream(surface, WritePng, &png) != CAIRO_STATUS_SUCCESS)
        png.clear();
    cairo_surface_destroy(surface);
    return png;
}

CBitmap32 DecodePng(const BYTE* data, size_t size)
{
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Signature, then the header chunk: its length, "IHDR", width, height.
    if (!data || size < 24 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return CBitmap32();
    // Refuse a declared size that would take more memory than a picture may,
    // before the decoder allocates it.
    if (!CBitmap32::IsSizeAllowed(ReadBE32(data + 16), ReadBE32(data + 20)))
        return CBitmap32();

    PngReader reader{data, size, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    CBitmap32 image;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        cairo_format_t format = cairo_image_surface_get_format(surface);
        int width = cairo_image_surface_get_width(surface);
        int height = cairo_image_surface_get_height(surface);
        int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* bits = cairo_image_surface_get_data(surface);
        if ((format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) && bits) {
            image = CBitmap32(width, height, CBitmap32::Format::Argb32);
            for (int y = 0; y < image.GetHeight(); ++y) {
                auto* src = reinterpret_cast<const std::uint32_t*>(bits + static_cast<size_t>(y) * stride);
                std::uint32_t* dst = image.Row(y);
                for (int x = 0; x < width; ++x) {
                    std::uint32_t p = src[x];
                    if (format == CAIRO_FORMAT_RGB24) {
                        dst[x] = p | 0xFF000000u;
                        continue;
                    }
                    std::uint32_t a = Alpha(p);
                    if (a == 0 || a == 255) {
                        dst[x] = a ? p : 0;
                        continue;
                    }
                    auto div = [a](std::uint32_t c) {
                        std::uint32_t v = (c * 255 + a / 2) / a;
                        return v > 255 ? 255u : v;
                    };
                    dst[x] = (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
                }
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

BOOL CGDib::SetFromHBITMAP(HBITMAP bitmap)
{
    if (!bitmap || bitmap->IsEmpty())
        return FALSE;
    return SetFromHBITMAPRect(bitmap, RECT{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
}

BOOL CGDib::SetFromHBITMAPRect(HBITMAP bitmap, const RECT& rect)
{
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
    m_image = std::move(copy);
    return TRUE;
}

BOOL CGDib::ConvertTo32bppARGB()
{
    if (m_image.IsEmpty())
        return FALSE;
    if (m_image.GetFormat() == CBitmap32::Format::Argb32)
        return TRUE;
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
    std::uint32_t keyRgb = (static_cast<std::uint32_t>(GetRValue(key)) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    for (int y = 0; y < m_image.GetHeight(); ++y) {
        std::uint32_t* row = m_image.Row(y);
        for (int x = 0; x < m_image.GetWidth(); ++x) {
            std::uint32_t p = row[x];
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

    Clear();
    WORD form = 0;
    ar >> form;
    if (form == kFormBitmapFile)
        return;
    // Read into a scratch object: a stream that breaks off half way leaves no picture.
    CGDib loaded;
    if (form == kFormOld)
        loaded.ReadOldForm(ar);
    else
        loaded.ReadCurrentForm(ar);
    m_image = std::move(loaded.m_image);
    ConvertTo32bppARGB();
}

void CGDib::ReadCurrentForm(CArchive& ar)
{
    DWORD schema = 0, length = 0;
    ar >> schema >> length;
    if (length == 0)
        return;
    std::vector<BYTE> bytes = ReadBytes(ar, length);
    m_image = DecodePng(bytes.data(), bytes.size());
}

void CGDib::ReadOldForm(CArchive& ar)
{
    DWORD kind = 0, width = 0, height = 0, bits = 0;
    ar >> kind >> width >> height >> bits;
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    std::vector<BYTE> info = ReadBytes(ar, kOldInfoBlockSize);
    LONG transparentIndex = static_cast<LONG>(ReadLE32(&info[kTransparentIndexAt]));
    const BYTE* transparent = &info[kTransparentColorAt];  // blue, green, red, alpha

    ULONGLONG colors = bits == 24 ? 0 : (1ull << bits);
    ULONGLONG stride = ((static_cast<ULONGLONG>(width) * bits + 31) / 32) * 4;
    ULONGLONG blockSize = kDibHeaderSize + 4 * colors + stride * height;
    bool usable = CBitmap32::IsSizeAllowed(width, height);
    if (!usable) {
        SkipBytes(ar, blockSize);  // keeps the stream in step; no picture
    } else {
        std::vector<BYTE> block = ReadBytes(ar, blockSize);
        const BYTE* palette = block.data() + kDibHeaderSize;
        const BYTE* rows = palette + 4 * colors;
        // A negative height in the block's header marks rows stored top down.
        bool topDown = static_cast<LONG>(ReadLE32(block.data() + 8)) < 0;
        CBitmap32 image(static_cast<int>(width), static_cast<int>(height), CBitmap32::Format::Rgb32);
        for (DWORD y = 0; y < height; ++y) {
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
                dst[x] = (static_cast<std::uint32_t>(entry[2]) << 16) | (entry[1] << 8) | entry[0];
            }
        }
        SetFromHBITMAP(&image);
        if (transparentIndex != -1 && HasImage()) {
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
    if (selection)
        SkipBytes(ar, static_cast<ULONGLONG>(width) * height);
    DWORD alpha = 0;
    ar >> alpha;
    if (alpha)
        SkipBytes(ar, static_cast<ULONGLONG>(width) * height);
}

}  // namespace Common
