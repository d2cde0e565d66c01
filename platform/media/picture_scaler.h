#pragma once
// Scaling of a picture held as 32-bit BGRA rows (top-down, width x 4 bytes a
// row, no gaps) to another size, bilinear. The media library's vector code
// may read and write a little past a picture's end; that stays inside the
// buffers here. Synchronous, any thread, no state kept.

#include <vector>

#include "platform/core/types.h"

namespace media {

// source: sourceWidth x sourceHeight pixels, taken over (it is padded in
// place). target: resized to targetWidth x targetHeight pixels.
// E_INVALIDARG for a side of 0 or less, a source shorter than its size or a
// row too long to address; E_OUTOFMEMORY when memory runs out.
HRESULT ScaleBgraPicture(std::vector<BYTE> source, LONG sourceWidth, LONG sourceHeight, LONG targetWidth,
                         LONG targetHeight, std::vector<BYTE>* target);

}  // namespace media
