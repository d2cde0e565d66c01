#pragma once
// The video stream of a recording: 24-bit bottom-up (or top-down) BGR
// pictures converted and encoded as WMV2, each packet dated with its
// picture's own time; key frames as CKeyFrameSchedule decides. A picture is
// taken in at once but encoded when the next one comes (or at Finish), since
// whether it must be a key frame depends on when the next one comes.
// Writer's caller's thread only.

#include <memory>

#include "platform/media/asf_stream_encoder.h"
#include "platform/media/media_types.h"
#include "platform/media/wm_profile.h"

struct AVStream;

namespace media {

class CAsfMuxer;
struct VideoStepTimes;

// config: the stream's output size, frame time, bit rate, quality and
// key-frame spacing; input: the uncompressed pictures. Odd output sizes are
// refused with NS_E_INVALID_OUTPUT_FORMAT (the codec works on 2x2 chroma
// blocks); NS_E_VIDEO_CODEC_NOT_INSTALLED / NS_E_VIDEO_CODEC_ERROR when the
// encoder is missing or refuses the settings.
// times: where each picture's conversion and encoding time goes, or null.
HRESULT CreateVideoEncoder(const CWMStreamConfig& config, const VIDEOINFOHEADER& input, CAsfMuxer& muxer,
                           AVStream* stream, VideoStepTimes* times, std::unique_ptr<CAsfStreamEncoder>* encoder);

}  // namespace media
