/*
 * Turns 8- or 16-bit PCM blocks into packets for one ASF stream, either stored as PCM or
 * compressed to WMAV2 through libavcodec. CreateAudioEncoder checks the WAVEFORMATEX, builds the
 * encoder and opens it, and hands it out only when Open succeeds; the caller then feeds Write and
 * ends with Finish. The PCM path makes one packet per Write, while the WMA path queues samples,
 * encodes fixed-size frames, timestamps them by counting samples from the first Write's time, and
 * passes every packet the encoder emits to CAsfMuxer::WritePacket.
 */
#include "platform/media/asf_audio_encoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "platform/media/asf_muxer.h"
#include "platform/media/av_handles.h"
#include "platform/media/encoder_drain.h"
#include "platform/media/planar_sound_queue.h"

namespace media {

namespace {

// Samples an encoder frame holds when the encoder does not say.
constexpr int kDefaultFrameSize = 2048;

// The input as read from WAVEFORMATEX; blockAlign is the number of bytes per sample frame across
// all channels.
struct PcmInput {
    int rate = 0, channels = 0, bits = 0, blockAlign = 0;
};

HRESULT ReadPcmInput(const WAVEFORMATEX& format, PcmInput* in)
{
    in->rate = int(format.nSamplesPerSec);
    in->channels = format.nChannels;
    in->bits = format.wBitsPerSample;
    in->blockAlign = format.nBlockAlign;
    // Only mono or stereo at 8 or 16 bits is accepted, with a matching block size: 16-bit stereo
    // must give 2 * 16 / 8 = 4.
    if (in->rate <= 0 || in->channels <= 0 || in->channels > 2 || (in->bits != 8 && in->bits != 16) ||
        in->blockAlign != in->channels * in->bits / 8)
        return NS_E_INVALID_OUTPUT_FORMAT;
    return S_OK;
}

// Stored sound: each sample becomes one packet at its own time.
class CPcmAudioEncoder final : public CAsfStreamEncoder {
public:
    CPcmAudioEncoder(CAsfMuxer& muxer, AVStream* stream, const PcmInput& input)
        : m_muxer(muxer), m_stream(stream), m_input(input)
    {
    }

    HRESULT Open(const CWMStreamConfig&)
    {
        m_packet.reset(av_packet_alloc());
        if (!m_packet)
            return E_OUTOFMEMORY;
        AVCodecParameters* par = m_stream->codecpar;
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        // 16-bit samples are signed little-endian and 8-bit samples unsigned, as in WAVE data.
        par->codec_id = m_input.bits == 16 ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_U8;
        par->sample_rate = m_input.rate;
        av_channel_layout_default(&par->ch_layout, m_input.channels);
        par->bits_per_coded_sample = m_input.bits;
        par->block_align = m_input.blockAlign;
        // The bit rate is fixed by the format: 44100 Hz with 4-byte blocks gives 44100 * 4 * 8 =
        // 1,411,200 bit/s.
        par->bit_rate = int64_t(m_input.rate) * m_input.blockAlign * 8;
        return S_OK;
    }

    HRESULT Write(const BYTE* data, DWORD length, ULONGLONG time, DWORD) override
    {
        // Only whole blocks are accepted; an empty buffer writes nothing.
        if (length % DWORD(m_input.blockAlign) != 0)
            return E_INVALIDARG;
        if (length == 0)
            return S_OK;
        AVPacket* packet = m_packet.get();
        if (av_new_packet(packet, int(length)) < 0)
            return E_OUTOFMEMORY;
        std::memcpy(packet->data, data, length);
        // The duration in milliseconds comes from the block count: 4410 blocks at 44100 Hz give
        // av_rescale(4410, 1000, 44100) = 100. Every packet is a key packet, since PCM needs no
        // earlier data.
        packet->pts = packet->dts = av_rescale_q(int64_t(time), kSampleTime, kMillisecondTime);
        packet->duration = av_rescale(int64_t(length / DWORD(m_input.blockAlign)), 1000, m_input.rate);
        packet->flags |= AV_PKT_FLAG_KEY;
        return m_muxer.WritePacket(m_stream, packet, kMillisecondTime);
    }

    HRESULT Finish() override { return S_OK; }

private:
    CAsfMuxer& m_muxer;
    AVStream* m_stream;
    PcmInput m_input;
    av::PacketPtr m_packet;
};

// Compressed sound: 16-bit interleaved samples into the encoder's planar floats.
class CWmaAudioEncoder final : public CAsfStreamEncoder {
public:
    CWmaAudioEncoder(CAsfMuxer& muxer, AVStream* stream, const PcmInput& input)
        : m_muxer(muxer), m_stream(stream), m_input(input)
    {
    }

    HRESULT Open(const CWMStreamConfig& config);
    HRESULT Write(const BYTE* data, DWORD length, ULONGLONG time, DWORD flags) override;
    HRESULT Finish() override { return Encode(Remainder::Flush); }
    int64_t LeadMs() const override
    {
        // The encoder's initial_padding in samples, turned into milliseconds and rounded up: 2048
        // samples at 44100 Hz give 46.4, reported as 47.
        return (int64_t(m_encoder->initial_padding) * 1000 + m_input.rate - 1) / m_input.rate;
    }

private:
    // Whether a last, partial frame is encoded (filled with silence) and the encoder emptied.
    enum class Remainder { Keep, Flush };
    HRESULT Encode(Remainder remainder);
    HRESULT Drain();

    CAsfMuxer& m_muxer;
    AVStream* m_stream;
    PcmInput m_input;
    av::CodecContextPtr m_encoder;
    av::FramePtr m_frame;
    av::PacketPtr m_packet;
    CPlanarSoundQueue m_queue;
    int64_t m_nextPts = 0;  // in samples
    bool m_started = false;
};

HRESULT CWmaAudioEncoder::Open(const CWMStreamConfig& config)
{
    // Returns NS_E_AUDIO_CODEC_NOT_INSTALLED before libavcodec is asked when CWMCodecInfo does not
    // report taking PCM of this sample size.
    if (!CWMCodecInfo().TakesPcmInput(0, WORD(m_input.bits)))
        return NS_E_AUDIO_CODEC_NOT_INSTALLED;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec)
        return NS_E_AUDIO_CODEC_NOT_INSTALLED;
    m_encoder.reset(avcodec_alloc_context3(codec));
    m_packet.reset(av_packet_alloc());
    if (!m_encoder || !m_packet)
        return E_OUTOFMEMORY;
    AVCodecContext* enc = m_encoder.get();
    enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_rate = m_input.rate;
    av_channel_layout_default(&enc->ch_layout, m_input.channels);
    enc->bit_rate = config.GetBitrate();
    // A time base of one sample, so frame pts count samples.
    enc->time_base = AVRational{1, m_input.rate};
    // With a global header, the codec's setup data goes to extradata, which
    // avcodec_parameters_from_context copies into the stream once avcodec_open2 has filled it.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0)
        return NS_E_AUDIO_CODEC_ERROR;
    m_frame.reset(av_frame_alloc());
    if (!m_frame)
        return E_OUTOFMEMORY;
    m_queue.Reset(m_input.channels);
    if (avcodec_parameters_from_context(m_stream->codecpar, enc) < 0)
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CWmaAudioEncoder::Write(const BYTE* data, DWORD length, ULONGLONG time, DWORD)
{
    if (length % DWORD(m_input.blockAlign) != 0)
        return E_INVALIDARG;
    if (length == 0)
        return S_OK;
    // Only the first Write's time counts: it sets the starting pts, converted to samples at the
    // input rate. Later times are ignored, and pts advance by the frames encoded.
    if (!m_started) {
        m_started = true;
        m_nextPts = av_rescale_q(int64_t(time), kSampleTime, AVRational{1, m_input.rate});
    }
    m_queue.Append(reinterpret_cast<const int16_t*>(data), length / DWORD(m_input.blockAlign));
    return Encode(Remainder::Keep);
}

HRESULT CWmaAudioEncoder::Encode(Remainder remainder)
{
    AVCodecContext* enc = m_encoder.get();
    AVFrame* frame = m_frame.get();
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : kDefaultFrameSize;
    for (;;) {
        const size_t have = m_queue.Frames();
        // Keep encodes only full frames, and Flush also encodes the last partial one. With 2048
        // samples per frame and 5000 queued, Write encodes two frames and keeps 904; Finish then
        // encodes those 904 in a third frame padded with 1144 samples of silence.
        if (have == 0 || (have < size_t(frameSize) && remainder == Remainder::Keep))
            break;
        // Unref drops the previous round's buffers, which the encoder may still reference, so
        // av_frame_get_buffer allocates fresh ones.
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = m_input.rate;
        av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
        frame->nb_samples = frameSize;  // a short last frame is filled with silence
        if (av_frame_get_buffer(frame, 0) < 0)
            return E_OUTOFMEMORY;
        m_queue.Take(reinterpret_cast<float* const*>(frame->data), size_t(frameSize));
        frame->pts = m_nextPts;
        m_nextPts += frameSize;
        if (avcodec_send_frame(enc, frame) < 0)
            return NS_E_AUDIO_CODEC_ERROR;
        // Packets are drained after each frame; a failure, or the muxer reporting failed output,
        // stops the loop and returns Drain's result.
        HRESULT hr = Drain();
        if (FAILED(hr) || m_muxer.OutputFailed())
            return hr;
    }
    if (remainder == Remainder::Flush) {
        // A null frame puts the encoder into draining mode, so its delayed packets come out in the
        // final Drain.
        avcodec_send_frame(enc, nullptr);
        return Drain();
    }
    return S_OK;
}

HRESULT CWmaAudioEncoder::Drain()
{
    return DrainEncoder(m_encoder.get(), m_packet.get(), NS_E_AUDIO_CODEC_ERROR, [&](AVPacket* packet) {
        // The encoder dates its first packet before the first real sample by
        // its start-up delay (samples that only prime the decoder, LeadMs).
        // The time is kept as it is: the file's clock starts that much
        // earlier (CAsfMuxer::DelayPackets), so the first real sample plays
        // at its own time, with the picture.
        packet->dts = packet->pts;
        // Packet times stay in the encoder's time base of one sample, and the muxer is told so.
        return m_muxer.WritePacket(m_stream, packet, m_encoder->time_base);
    });
}

// The format check comes first, and *encoder is set only when Open succeeds, so on failure it
// keeps what it held and the partly built encoder is destroyed.
template <class Encoder>
HRESULT CreateAudioEncoder(const CWMStreamConfig& config, const WAVEFORMATEX& format, CAsfMuxer& muxer,
                           AVStream* stream, std::unique_ptr<CAsfStreamEncoder>* encoder)
{
    PcmInput input;
    HRESULT hr = ReadPcmInput(format, &input);
    if (FAILED(hr))
        return hr;
    auto audio = std::make_unique<Encoder>(muxer, stream, input);
    if (SUCCEEDED(hr = audio->Open(config)))
        *encoder = std::move(audio);
    return hr;
}

}  // namespace

HRESULT CreatePcmAudioEncoder(const CWMStreamConfig& config, const WAVEFORMATEX& input, CAsfMuxer& muxer,
                              AVStream* stream, std::unique_ptr<CAsfStreamEncoder>* encoder)
{
    return CreateAudioEncoder<CPcmAudioEncoder>(config, input, muxer, stream, encoder);
}

HRESULT CreateWmaAudioEncoder(const CWMStreamConfig& config, const WAVEFORMATEX& input, CAsfMuxer& muxer,
                              AVStream* stream, std::unique_ptr<CAsfStreamEncoder>* encoder)
{
    return CreateAudioEncoder<CWmaAudioEncoder>(config, input, muxer, stream, encoder);
}

}  // namespace media
