#include "foundation/common/bitmap.h"

#include <png.h>

#include <bit>
#include <climits>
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

// libpng reports errors by a long jump back to the setjmp of the function
// that called it. Each such function below keeps only trivial locals, and
// every C++ object it touches lives with its caller, so no destructor is
// skipped by the jump.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The library's state for one picture, freed however the work ends.
struct PngWriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteStructs() { png_destroy_write_struct(&png, &info); }
};

struct PngReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngWriter {
    std::vector<BYTE>* out;
};

void WritePngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    writer->out->insert(writer->out->end(), data, data + length);
}

void FlushPng(png_structp) {}

struct PngReader {
    const BYTE* data;
    size_t size;
    size_t pos;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (length > reader->size - reader->pos)
        png_error(png, "PNG data cut short");
    std::memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

// Writes the rows as 8-bit RGB (opaque) or RGBA, straight alpha as the
// picture holds it. `row` has room for one row of four bytes a pixel.
bool WritePngRows(png_structp png, png_infop info, const CBitmap32& image, bool opaque, PngWriter* writer, BYTE* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, writer, WritePngBytes, FlushPng);
    const int width = image.GetWidth();
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(image.GetHeight()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = opaque ? 3 : 4;
    for (int y = 0; y < image.GetHeight(); ++y) {
        const std::uint32_t* src = image.Row(y);
        BYTE* dst = row;
        for (int x = 0; x < width; ++x, dst += channels) {
            const std::uint32_t p = src[x];
            dst[0] = static_cast<BYTE>(p >> 16);
            dst[1] = static_cast<BYTE>(p >> 8);
            dst[2] = static_cast<BYTE>(p);
            if (!opaque)
                dst[3] = static_cast<BYTE>(p >> 24);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

// Reads any PNG as 8-bit straight-alpha pixels into `image` (made here once
// the size is known and allowed). `rows` receives one pointer a row.
bool ReadPngRows(png_structp png, png_infop info, PngReader* reader, CBitmap32* image, std::vector<png_bytep>* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, reader, ReadPngBytes);
    png_set_user_limits(png, CBitmap32::kMaxSide, CBitmap32::kMaxSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!CBitmap32::IsSizeAllowed(width, height))
        return false;
    // Palette, grey and 16-bit pictures become 8-bit RGBA; transparency
    // chunks become alpha; pixels are not premultiplied.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Rows are read straight into the 32-bit pixels 0xAARRGGBB.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    } else {
        png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        return false;
    *image = CBitmap32(static_cast<int>(width), static_cast<int>(height), CBitmap32::Format::Argb32);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = reinterpret_cast<png_bytep>(image->Row(static_cast<int>(y)));
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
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
    PngWriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    structs.info = structs.png ? png_create_info_struct(structs.png) : nullptr;
    if (!structs.info)
        return png;
    std::vector<BYTE> row(static_cast<size_t>(image.GetWidth()) * 4);
    PngWriter writer{&png};
    if (!WritePngRows(structs.png, structs.info, image, opaque, &writer, row.data()))
        png.clear();
    return png;
}

CBitmap32 DecodePng(const BYTE* data, size_t size)
{
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return CBitmap32();
    PngReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    structs.info = structs.png ? png_create_info_struct(structs.png) : nullptr;
    CBitmap32 image;
    if (!structs.info)
        return image;
    PngReader reader{data, size, 0};
    std::vector<png_bytep> rows;
    if (!ReadPngRows(structs.png, structs.info, &reader, &image, &rows))
        image = CBitmap32();
    return image;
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
    ULONGLONG head = kDibHeaderSize + 4 * colors;
    // A size whose byte count does not even fit 64 bits is more than any
    // stream holds; computed anyway it would wrap to a small count.
    if (height != 0 && stride > (ULLONG_MAX - head) / height)
        throw CArchiveException(CArchiveException::endOfFile, "picture size out of range");
    ULONGLONG blockSize = head + stride * height;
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
