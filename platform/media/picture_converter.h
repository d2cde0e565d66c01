#pragma once
// CBgr24ToYuv420: converts the recording's 24-bit BGR pictures (rows
// bottom-up or top-down, each row rounded up to 4 bytes) into the planar
// YUV 4:2:0 the video encoder takes, with studio-range BT.601 colours and
// each chroma sample the exact average of its 2x2 block of pixels.
//
// The conversion runs on libswscale's vector code: the chroma of the input
// is converted at full width (whose input converters are vectorised, unlike
// the half-width ones), then halved by area averaging with accurate
// rounding. Of the flag sets that give exact chroma this is the cheapest;
// the library's special converter for this pair of formats, which it picks
// without those flags, is not exact (it takes the chroma of every other row
// only, which smears thin coloured lines and text).
//
// One object per encoder; the thread that uses it owns it.

#include <cstdint>

#include "platform/core/types.h"

struct SwsContext;

namespace media {

class CBgr24ToYuv420 {
public:
    CBgr24ToYuv420() = default;
    ~CBgr24ToYuv420();
    CBgr24ToYuv420(const CBgr24ToYuv420&) = delete;
    CBgr24ToYuv420& operator=(const CBgr24ToYuv420&) = delete;

    // Width and height of the pictures (both even); bottomUp: the first row in
    // memory is the picture's last. FALSE when the converter cannot be made.
    BOOL Open(int width, int height, bool bottomUp);
    // Bytes per row of the 24-bit input.
    int InputStride() const { return m_inStride; }
    // planes and strides: Y, U, V of a width x height picture.
    void Convert(const BYTE* input, std::uint8_t* const planes[3], const int strides[3]) const;

private:
    SwsContext* m_context = nullptr;
    int m_width = 0, m_height = 0, m_inStride = 0;
    bool m_bottomUp = true;
};

}  // namespace media
