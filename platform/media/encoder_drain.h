#pragma once
// Taking the packets an encoder has ready, shared by the stream encoders.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "platform/core/types.h"

namespace media {

// Hands every packet the encoder has ready to write (which dates and writes
// it) until it has none; codecError when the encoder fails, the first
// failure of write otherwise.
template <class Write>
HRESULT DrainEncoder(AVCodecContext* encoder, AVPacket* packet, HRESULT codecError, Write&& write)
{
    for (;;) {
        int r = avcodec_receive_packet(encoder, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_OK;
        if (r < 0)
            return codecError;
        HRESULT hr = write(packet);
        if (FAILED(hr))
            return hr;
    }
}

}  // namespace media
