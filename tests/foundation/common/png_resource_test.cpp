/*
 * Checks PNG decoding and resource loading. A tiny picture is drawn with cairo and encoded to PNG
 * in memory, and DecodePng must give back straight-alpha pixels. Truncated or non-PNG bytes must
 * give an empty picture. LoadPngResource must find the icon in the resource table and return null
 * for an unknown id, a wrong type or a resource that is not a picture.
 */
#include <cairo.h>

#include <vector>

#include <gtest/gtest.h>

#include "foundation/common/png_resource.h"

namespace {

constexpr UINT kApplicationIcon = 128;

// This is cairo's write callback. The closure is the vector passed to
// cairo_surface_write_to_png_stream, and each chunk is appended to it. It always reports success,
// so cairo keeps writing to the end of the stream.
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
    // SOURCE makes the clear paint replace the surface contents instead of blending, so unfilled
    // pixels such as (2, 1) stay fully transparent.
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
    // A PNG signature alone takes 8 bytes, so a longer stream shows that cairo wrote image data
    // after it.
    ASSERT_GT(png.size(), 8u);
    Common::CBitmap32 image = Common::DecodePng(png.data(), png.size());
    ASSERT_FALSE(image.IsEmpty());
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    // GetPixel packs a pixel as 0xAARRGGBB, so opaque red reads 0xFFFF0000.
    EXPECT_EQ(image.GetPixel(0, 0), 0xFFFF0000u);
    // Alpha 0x80 and full blue once the premultiplication is undone.
    EXPECT_EQ(image.GetPixel(1, 0) & 0xFF000000u, 0x80000000u);
    // The low 24 bits hold red, green and blue: blue at 0xFF and the other two at zero.
    EXPECT_EQ(image.GetPixel(1, 0) & 0x00FFFFFFu, 0x000000FFu);
    EXPECT_EQ(image.GetPixel(2, 1), 0u);
}

TEST(PngResource, RefusesWhatIsNoPicture)
{
    std::vector<BYTE> png = SamplePng();
    EXPECT_TRUE(Common::DecodePng(nullptr, 0).IsEmpty());
    // Half of a valid stream must be refused whole rather than decoded into a partial picture.
    EXPECT_TRUE(Common::DecodePng(png.data(), png.size() / 2).IsEmpty());
    std::vector<BYTE> text(64, 'x');
    EXPECT_TRUE(Common::DecodePng(text.data(), text.size()).IsEmpty());
}

// The application icon is built into the table from resources/ and decodes
// to a straight-alpha picture: clear corners, a red centre.
TEST(PngResource, LoadsTheApplicationIconFromTheResourceTable)
{
    std::unique_ptr<Common::CBitmap32> icon = LoadPngResource(kApplicationIcon, kResourceTypeIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetWidth(), 48);
    EXPECT_EQ(icon->GetHeight(), 48);
    EXPECT_EQ(icon->GetFormat(), Common::CBitmap32::Format::Argb32);
    // Alpha sits in the top byte, so shifting by 24 isolates it.
    EXPECT_EQ(icon->GetPixel(0, 0) >> 24, 0u) << "corner outside the rounded square";
    std::uint32_t centre = icon->GetPixel(24, 24);
    EXPECT_EQ(centre >> 24, 0xFFu);
    // The thresholds accept any strongly red pixel with little green, not one exact colour.
    EXPECT_GT((centre >> 16) & 0xFF, 200u);
    EXPECT_LT((centre >> 8) & 0xFF, 80u);
}

TEST(PngResource, MissingOrMistypedResourcesGiveNothing)
{
    EXPECT_EQ(LoadPngResource(0xFFFFFF), nullptr);
    // The icon is stored only under the icon type, so asking for the same id as a PNG finds
    // nothing.
    EXPECT_EQ(LoadPngResource(kApplicationIcon, kResourceTypePng), nullptr) << "types compare exactly";
    EXPECT_EQ(LoadPngResource(kVersionResourceId, kResourceTypeVersion), nullptr) << "not a picture";
}

}  // namespace
