#include "foundation/common/png_resource.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/resources/resources.h"

namespace {

struct Reader {
    std::span<const BYTE> rest;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<Reader*>(closure);
    if (length > reader->rest.size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->rest.data(), length);
    reader->rest = reader->rest.subspan(length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::unique_ptr<CPngImage> DecodePng(std::span<const BYTE> bytes)
{
    if (bytes.empty())
        return nullptr;
    Reader reader{bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    auto image = std::make_unique<CPngImage>();
    image->width = cairo_image_surface_get_width(surface);
    image->height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image->pixels.resize(static_cast<size_t>(image->width) * image->height);
    for (int y = 0; y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image->width; ++x) {
            uint32_t p = row[x];
            if (format == CAIRO_FORMAT_RGB24) {
                p |= 0xFF000000u;
            } else {
                // Cairo keeps premultiplied colour; undo it.
                const uint32_t a = p >> 24;
                if (a == 0) {
                    p = 0;
                } else if (a != 255) {
                    auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                    p = (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) |
                        channel(p & 0xFF);
                }
            }
            image->pixels[static_cast<size_t>(y) * image->width + x] = p;
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

std::unique_ptr<CPngImage> LoadPngResource(UINT id) { return DecodePng(FindResource(id, kResourceTypePng)); }
