#pragma once
// PNG encoding and decoding of 32-bit pictures: pixels 0xAARRGGBB (bytes
// blue, green, red, alpha), rows top down, straight alpha. Colours travel
// exactly, also under fully transparent pixels. Stateless: any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/types.h"

namespace image {

struct Argb32Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height values, empty for no picture
};

// PNG bytes of width x height pixels stored row after row: 8-bit RGB when
// `opaque` (alpha left out), else RGBA. Empty on failure.
std::vector<BYTE> EncodePng(const std::uint32_t* pixels, int width, int height, bool opaque);

// Any PNG colour type and depth read as 8-bit straight-alpha pixels. No
// picture for anything that is not a PNG, is damaged, or is larger than
// maxSide in either direction or maxPixels in all (checked before any pixel
// memory is taken).
Argb32Pixels DecodePng(std::span<const BYTE> png, int maxSide, long long maxPixels);

}  // namespace image
