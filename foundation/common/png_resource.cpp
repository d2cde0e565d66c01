/*
 * Decodes the program's resource bytes as PNG into an owned picture; an empty decoding result
 * gives null.
 */
#include "foundation/common/png_resource.h"

std::unique_ptr<Common::CBitmap32> LoadPngResource(UINT id, std::string_view type)
{
    std::span<const BYTE> bytes = FindResource(id, type);
    Common::CBitmap32 image = Common::DecodePng(bytes.data(), bytes.size());
    if (image.IsEmpty())
        return nullptr;
    return std::make_unique<Common::CBitmap32>(std::move(image));
}
