#pragma once
// Pictures stored as PNG resources, decoded into 32-bit ARGB pixels. The
// result belongs to the caller. Any thread (the decoder keeps no state).

#include <memory>
#include <span>
#include <vector>

#include "platform/core/types.h"

// A decoded picture: rows top to bottom, each pixel 0xAARRGGBB with straight
// (not premultiplied) alpha.
struct CPngImage {
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;

    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The program's PNG resource with that id; null when it is missing, empty or
// cannot be decoded.
std::unique_ptr<CPngImage> LoadPngResource(UINT id);

// Decodes PNG bytes; null when they are not a PNG picture.
std::unique_ptr<CPngImage> DecodePng(std::span<const BYTE> bytes);
