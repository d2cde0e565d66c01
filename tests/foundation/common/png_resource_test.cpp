#include <cairo.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/png_resource.h"

namespace {

cairo_status_t Collect(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<BYTE>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A 3 x 2 picture drawn here: opaque red, half-transparent blue, clear.
std::vector<BYTE> SamplePng()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    cairo_rectangle(cr, 1, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<BYTE> bytes;
    cairo_surface_write_to_png_stream(surface, Collect, &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

TEST(PngResource, DecodesToStraightArgb)
{
    const std::vector<BYTE> png = SamplePng();
    ASSERT_GT(png.size(), 8u);
    std::unique_ptr<CPngImage> image = DecodePng(png);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->At(0, 0), 0xFFFF0000u);
    // Alpha 0x80 and full blue once the premultiplication is undone.
    EXPECT_EQ(image->At(1, 0) & 0xFF000000u, 0x80000000u);
    EXPECT_EQ(image->At(1, 0) & 0x00FFFFFFu, 0x000000FFu);
    EXPECT_EQ(image->At(2, 1), 0u);
}

TEST(PngResource, RefusesWhatIsNoPicture)
{
    std::vector<BYTE> png = SamplePng();
    EXPECT_EQ(DecodePng({}), nullptr);
    EXPECT_EQ(DecodePng(std::span(png).first(png.size() / 2)), nullptr);
    std::vector<BYTE> text(64, 'x');
    EXPECT_EQ(DecodePng(text), nullptr);
    EXPECT_EQ(LoadPngResource(0xFFFFFF), nullptr);
}

}  // namespace
