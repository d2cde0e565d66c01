/*
 * Converts decoded 32-bit pictures into wxImage with a separate alpha plane. On that it builds
 * loaders for resources, raw PNG bytes, bitmaps and the application icon, plus DPI-scaled copies.
 * Each reports failure with an invalid image or bitmap, or an empty icon bundle.
 */
#include "foundation/ui/kit_images.h"

#include "platform/metrics/system_metrics.h"

#include <cstring>

#include <wx/icon.h>

#include "foundation/common/png_resource.h"

namespace {

wxImage ToImage(const Common::CBitmap32& picture)
{
    const int w = picture.GetWidth();
    const int h = picture.GetHeight();
    wxImage image(w, h, false);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = picture.Row(y);
        for (int x = 0; x < w; ++x) {
            // Pixels are packed with alpha in the top byte, then red, green and blue: 0x80FF0000
            // becomes red 255, green 0, blue 0, alpha 128. Pictures not in Argb32 format are made
            // fully opaque.
            const std::uint32_t argb = row[x];
            // Computed in size_t so the index of a pixel in a large picture does not overflow int.
            const size_t i = static_cast<size_t>(y) * w + x;
            rgb[3 * i] = static_cast<unsigned char>(argb >> 16);
            rgb[3 * i + 1] = static_cast<unsigned char>(argb >> 8);
            rgb[3 * i + 2] = static_cast<unsigned char>(argb);
            alpha[i] = picture.GetFormat() == Common::CBitmap32::Format::Argb32 ? static_cast<unsigned char>(argb >> 24)
                                                                                 : 255;
        }
    }
    return image;
}

}  // namespace

wxImage LoadResourceImage(UINT id, std::string_view type)
{
    std::unique_ptr<Common::CBitmap32> picture = LoadPngResource(id, type);
    return picture && !picture->IsEmpty() ? ToImage(*picture) : wxImage();
}

wxImage DecodePngImage(std::span<const BYTE> png)
{
    Common::CBitmap32 picture = Common::DecodePng(png.data(), png.size());
    return picture.IsEmpty() ? wxImage() : ToImage(picture);
}

wxBitmap LoadResourceBitmap(UINT id, std::string_view type)
{
    wxImage image = LoadResourceImage(id, type);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle GetAppIconBundle()
{
    wxIconBundle bundle;
    wxBitmap bitmap = LoadResourceBitmap(IDR_APP_ICON, kResourceTypeIcon);
    if (bitmap.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(bitmap);
        bundle.AddIcon(icon);
    }
    return bundle;
}

wxBitmap PictureAtSystemDpi(const wxBitmap& picture)
{
    if (!picture.IsOk())
        return picture;
    const wxSize size(ScaleToSystemDpi(picture.GetWidth()), ScaleToSystemDpi(picture.GetHeight()));
    // Returned as is when scaling would leave the size unchanged or give an empty size.
    if (size == picture.GetSize() || size.x <= 0 || size.y <= 0)
        return picture;
    wxImage image = picture.ConvertToImage();
    image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}
