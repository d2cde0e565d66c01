#include "platform/image/png_codec.h"

#include <png.h>

#include <bit>
#include <cstring>

namespace image {

namespace {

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

struct Picture {
    const std::uint32_t* pixels;
    int width;
    int height;
};

// Writes the rows as 8-bit RGB (opaque) or RGBA, straight alpha as the
// picture holds it. `row` has room for one row of four bytes a pixel.
bool WritePngRows(png_structp png, png_infop info, const Picture& picture, bool opaque, PngWriter* writer, BYTE* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, writer, WritePngBytes, FlushPng);
    const int width = picture.width;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(picture.height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = opaque ? 3 : 4;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* src = picture.pixels + static_cast<size_t>(y) * width;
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

struct Limits {
    int maxSide;
    long long maxPixels;
};

// Reads any PNG as 8-bit straight-alpha pixels into `image` (sized here once
// the size is known and allowed). `rows` receives one pointer a row.
bool ReadPngRows(png_structp png, png_infop info, PngReader* reader, const Limits& limits, Argb32Pixels* image,
                 std::vector<png_bytep>* rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, reader, ReadPngBytes);
    png_set_user_limits(png, static_cast<png_uint_32>(limits.maxSide), static_cast<png_uint_32>(limits.maxSide));
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > static_cast<png_uint_32>(limits.maxSide) ||
        height > static_cast<png_uint_32>(limits.maxSide) ||
        static_cast<long long>(width) * height > limits.maxPixels)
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
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->pixels.assign(static_cast<size_t>(width) * height, 0);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = reinterpret_cast<png_bytep>(image->pixels.data() + static_cast<size_t>(y) * width);
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::vector<BYTE> EncodePng(const std::uint32_t* pixels, int width, int height, bool opaque)
{
    std::vector<BYTE> png;
    if (!pixels || width <= 0 || height <= 0)
        return png;
    PngWriteStructs structs;
    structs.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    structs.info = structs.png ? png_create_info_struct(structs.png) : nullptr;
    if (!structs.info)
        return png;
    std::vector<BYTE> row(static_cast<size_t>(width) * 4);
    PngWriter writer{&png};
    if (!WritePngRows(structs.png, structs.info, Picture{pixels, width, height}, opaque, &writer, row.data()))
        png.clear();
    return png;
}

Argb32Pixels DecodePng(std::span<const BYTE> png, int maxSide, long long maxPixels)
{
    Argb32Pixels image;
    if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0)
        return image;
    PngReadStructs structs;
    structs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    structs.info = structs.png ? png_create_info_struct(structs.png) : nullptr;
    if (!structs.info)
        return image;
    PngReader reader{png.data(), png.size(), 0};
    std::vector<png_bytep> rows;
    if (!ReadPngRows(structs.png, structs.info, &reader, Limits{maxSide, maxPixels}, &image, &rows))
        image = Argb32Pixels();
    return image;
}

}  // namespace image
