/*
 * Builds a libswscale context that converts BGR24 to YUV420P at the same size, and runs it. Open
 * must succeed before Convert; otherwise Convert does nothing.
 */
#include "platform/media/picture_converter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/media/media_types.h"

namespace media {

namespace {

constexpr int kExactChromaFlags = SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP;

}  // namespace

CBgr24ToYuv420::~CBgr24ToYuv420() { sws_freeContext(m_context); }

BOOL CBgr24ToYuv420::Open(int width, int height, bool bottomUp)
{
    sws_freeContext(m_context);
    m_context = nullptr;
    // Any odd width or height is refused, because each 4:2:0 chroma sample covers a 2x2 block.
    if (width <= 0 || height <= 0 || (width | height) & 1)
        return FALSE;
    m_width = width;
    m_height = height;
    // A width of 642 gives (642*24+31)/32*4 = 1928 bytes per row: the 1926 bytes of pixels rounded
    // up to 4.
    m_inStride = int(DibStride(width, 24));
    m_bottomUp = bottomUp;
    m_context = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P, kExactChromaFlags,
                               nullptr, nullptr, nullptr);
    return m_context ? TRUE : FALSE;
}

void CBgr24ToYuv420::Convert(const BYTE* input, std::uint8_t* const planes[3], const int strides[3]) const
{
    if (!m_context || !input)
        return;
    // Bottom-up rows are read from the last one in memory upwards.
    const std::uint8_t* source = m_bottomUp ? input + size_t(m_inStride) * size_t(m_height - 1) : input;
    // A negative stride makes swscale step backwards through memory, one row per line.
    const int sourceStride = m_bottomUp ? -m_inStride : m_inStride;
    sws_scale(m_context, &source, &sourceStride, 0, m_height, planes, strides);
}

}  // namespace media
