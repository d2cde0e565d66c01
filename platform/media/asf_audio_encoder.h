#pragma once
// The sound stream of a recording, from 8- or 16-bit PCM input (mono or
// stereo): stored as it comes, one packet per sample dated with its time, or
// encoded as WMA v2 (16-bit input only), buffered until whole encoder frames
// are there and dated from the first sample's time on by the samples'
// count. Writer's caller's thread only.

#include <memory>

#include "platform/media/asf_stream_encoder.h"
#include "platform/media/media_types.h"
#include "platform/media/wm_profile.h"

struct AVStream;

namespace media {

class CAsfMuxer;

// NS_E_INVALID_OUTPUT_FORMAT for an input this writer cannot take.
HRESULT CreatePcmAudioEncoder(const CWMStreamConfig& config, const WAVEFORMATEX& input, CAsfMuxer& muxer,
                              AVStream* stream, std::unique_ptr<CAsfStreamEncoder>* encoder);
// Also NS_E_AUDIO_CODEC_NOT_INSTALLED when the encoder is missing or cannot
// take the input's samples, NS_E_AUDIO_CODEC_ERROR when it refuses the settings.
HRESULT CreateWmaAudioEncoder(const CWMStreamConfig& config, const WAVEFORMATEX& input, CAsfMuxer& muxer,
                              AVStream* stream, std::unique_ptr<CAsfStreamEncoder>* encoder);

}  // namespace media
