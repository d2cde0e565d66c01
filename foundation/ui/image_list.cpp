/*
 * Builds an image list from a horizontal strip of square tiles in a picture resource, trying the
 * PNG form before the bitmap form.
 */
#include "foundation/ui/image_list.h"

#include "foundation/ui/kit_images.h"

BOOL AddBitmapToImageList(UINT resourceId, wxImageList& list, SIZE* size)
{
    if (size)
        *size = SIZE{};
    wxImage image = LoadResourceImage(resourceId, kResourceTypePng);
    if (!image.IsOk())
        image = LoadResourceImage(resourceId, kResourceTypeBitmap);
    if (!image.IsOk())
        return FALSE;
    const int side = image.GetHeight();
    list.RemoveAll();
    if (!list.Create(side, side, true, 0))
        return FALSE;
    // Tiles run left to right, and a remainder narrower than the height is dropped, so an 85x16
    // picture gives 5 images.
    for (int x = 0; x + side <= image.GetWidth(); x += side)
        list.Add(wxBitmap(image.GetSubImage(wxRect(x, 0, side, side))));
    if (size) {
        int w = 0, h = 0;
        list.GetSize(0, w, h);
        *size = SIZE{w, h};
    }
    return TRUE;
}
