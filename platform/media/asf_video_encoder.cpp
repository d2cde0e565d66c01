/*
 * Turns 24-bit BGR pictures into WMV2 packets for the muxer. Open sets up a libavcodec encoder
 * from the stream's config and makes two YUV frames, one being converted and one held. Write
 * converts each picture, then encodes the picture held before it, since the key-frame choice needs
 * the next picture's time, and swaps the frames so the new picture becomes held. EncodeHeldPicture
 * queues each held picture's millisecond time, and Drain takes them in the same order to date the
 * packets. Finish encodes the last held picture, flushes the encoder and drains it.
 */
#include "platform/media/asf_video_encoder.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/core/step_times.h"
#include "platform/media/asf_muxer.h"
#include "platform/media/asf_writer.h"
#include "platform/media/av_handles.h"
#include "platform/media/encoder_drain.h"
#include "platform/media/key_frame_schedule.h"
#include "platform/media/picture_converter.h"

namespace media {

namespace {

// Used when neither the output nor the input type gives a frame time.
constexpr int kDefaultFramesPerSecond = 20;
// Pictures between key frames when no spacing is configured.
constexpr int kDefaultKeyFrameInterval = 600;

// Quality 0..100 bounds the quantiser: higher quality, finer steps allowed at most.
int QmaxForQuality(DWORD quality) { return 2 + static_cast<int>((100 - std::min<DWORD>(quality, 100)) * 12 / 100); }

// Always holds back the newest picture until the next one arrives or Finish is called.
class CAsfVideoEncoder final : public CAsfStreamEncoder {
public:
    // A null times falls back to m_ownTimes, so m_times is never null.
    CAsfVideoEncoder(CAsfMuxer& muxer, AVStream* stream, LONGLONG keyFrameSpacing, VideoStepTimes* times)
        : m_muxer(muxer), m_stream(stream), m_keyFrames(keyFrameSpacing), m_times(times ? times : &m_ownTimes)
    {
    }

    HRESULT Open(const CWMStreamConfig& config, const VIDEOINFOHEADER& input);
    HRESULT Write(const BYTE* data, DWORD length, ULONGLONG time, DWORD flags) override;
    HRESULT Finish() override;

private:
    HRESULT EncodeHeldPicture(LONGLONG nextTime);
    HRESULT Drain();

    CAsfMuxer& m_muxer;
    AVStream* m_stream;
    av::CodecContextPtr m_encoder;
    CBgr24ToYuv420 m_converter;
    av::FramePtr m_converted;  // the picture being converted
    av::FramePtr m_held;       // the picture waiting for the next one
    av::PacketPtr m_packet;
    int m_inWidth = 0, m_inHeight = 0;
    DWORD m_inStride = 0;
    // Counts pictures sent to the encoder; it becomes their pts on the 1/fps grid.
    int64_t m_frameCount = 0;
    // The front entry belongs to the next packet the encoder puts out.
    std::deque<int64_t> m_pendingTimes;  // ms of the pictures inside the encoder
    bool m_hasHeld = false;
    bool m_heldCleanPoint = false;
    LONGLONG m_heldTime = 0;  // 100 ns
    CKeyFrameSchedule m_keyFrames;
    VideoStepTimes m_ownTimes;
    VideoStepTimes* m_times;
};

// Example frame rate: a frame time of 333333 gives (10000000 + 166666) / 333333 = 30 fps; with no
// frame time on either side it is 20.
HRESULT CAsfVideoEncoder::Open(const CWMStreamConfig& config, const VIDEOINFOHEADER& input)
{
    const WM_MEDIA_TYPE* outType = nullptr;
    config.GetMediaType(&outType);
    const auto* out = reinterpret_cast<const VIDEOINFOHEADER*>(outType->pbFormat);
    m_inWidth = input.bmiHeader.biWidth;
    m_inHeight = std::abs(input.bmiHeader.biHeight);
    m_inStride = DibStride(m_inWidth, 24);
    const int width = out->bmiHeader.biWidth, height = std::abs(out->bmiHeader.biHeight);
    // The codec works on 2x2 chroma blocks: odd frame sizes are refused (the
    // engine rounds its capture rectangle to even sizes before it starts).
    if (m_inWidth <= 0 || m_inHeight <= 0 || width <= 0 || height <= 0 || (width | height) & 1)
        return NS_E_INVALID_OUTPUT_FORMAT;

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!codec)
        return NS_E_VIDEO_CODEC_NOT_INSTALLED;
    m_encoder.reset(avcodec_alloc_context3(codec));
    m_packet.reset(av_packet_alloc());
    if (!m_encoder || !m_packet)
        return E_OUTOFMEMORY;
    const LONGLONG frameTime = out->AvgTimePerFrame > 0 ? out->AvgTimePerFrame : input.AvgTimePerFrame;
    const int fps = frameTime > 0 ? std::max(1, int((10000000 + frameTime / 2) / frameTime)) : kDefaultFramesPerSecond;
    AVCodecContext* enc = m_encoder.get();
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // The encoder counts frames on a regular grid for its rate control; the
    // file carries each frame's real time.
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    enc->bit_rate = config.GetBitrate();
    enc->max_b_frames = 0;
    const LONGLONG spacing = m_keyFrames.GetSpacing();
    // The spacing is in 100 ns units: 50000000 (5 s) at 30 fps gives a group of 150 pictures, and
    // a spacing shorter than one frame still gives 1.
    enc->gop_size = spacing > 0 ? int(std::max<LONGLONG>(1, spacing * fps / 10000000)) : kDefaultKeyFrameInterval;
    enc->qmin = 2;
    // Quality 100 gives qmax 2, 75 gives 5, and 0 gives 14.
    enc->qmax = QmaxForQuality(config.GetQuality());
    // The codec's setup bytes go into the stream parameters copied at the end of Open.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc, codec, nullptr) < 0)
        return NS_E_VIDEO_CODEC_ERROR;
    // The pictures come at the output size.
    if (m_inWidth != width || m_inHeight != height)
        return NS_E_INVALID_OUTPUT_FORMAT;
    m_converted.reset(av_frame_alloc());
    m_held.reset(av_frame_alloc());
    // A positive input height marks bottom-up rows, which the converter is told to flip.
    if (!m_converter.Open(width, height, input.bmiHeader.biHeight > 0) || !m_converted || !m_held)
        return E_OUTOFMEMORY;
    for (AVFrame* f : {m_converted.get(), m_held.get()}) {
        f->format = AV_PIX_FMT_YUV420P;
        f->width = width;
        f->height = height;
        if (av_frame_get_buffer(f, 0) < 0)
            return E_OUTOFMEMORY;
    }
    if (avcodec_parameters_from_context(m_stream->codecpar, enc) < 0)
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CAsfVideoEncoder::Write(const BYTE* data, DWORD length, ULONGLONG time, DWORD flags)
{
    if (ULONGLONG(length) < ULONGLONG(m_inStride) * ULONGLONG(m_inHeight))
        return E_INVALIDARG;
    // The frame may still be shared from an earlier encode after the swap; this gives it its own
    // buffer before it is overwritten.
    if (av_frame_make_writable(m_converted.get()) < 0)
        return E_OUTOFMEMORY;
    {
        CStepTimer timer(&m_times->convertNs);
        m_converter.Convert(data, m_converted->data, m_converted->linesize);
    }
    m_times->pictures.fetch_add(1, std::memory_order_relaxed);
    // Now that this picture's time is known, the one before it can go.
    CStepTimer timer(&m_times->encodeNs);
    // A failure while encoding the held picture is returned, but this picture still becomes the
    // held one.
    HRESULT hr = m_hasHeld ? EncodeHeldPicture(LONGLONG(time)) : S_OK;
    // The old held frame is reused for the next conversion.
    std::swap(m_converted, m_held);
    m_hasHeld = true;
    m_heldCleanPoint = (flags & WM_SF_CLEANPOINT) != 0;
    m_heldTime = LONGLONG(time);
    return hr;
}

HRESULT CAsfVideoEncoder::Finish()
{
    // When both steps fail, the held picture's error is the one returned.
    HRESULT hr = m_hasHeld ? EncodeHeldPicture(CKeyFrameSchedule::kNoNextPicture) : S_OK;
    // A null frame puts the encoder into draining, so Drain takes out every remaining packet.
    avcodec_send_frame(m_encoder.get(), nullptr);
    HRESULT drained = Drain();
    return SUCCEEDED(hr) ? drained : hr;
}

HRESULT CAsfVideoEncoder::EncodeHeldPicture(LONGLONG nextTime)
{
    const bool key = m_keyFrames.IsKeyFrame(m_heldCleanPoint, m_heldTime, nextTime);
    m_held->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_held->key_frame = key ? 1 : 0;
    m_held->pts = m_frameCount++;
    // Rounds to the nearest millisecond: 12345678 becomes 1235 ms.
    const int64_t ms = av_rescale_q(m_heldTime, kSampleTime, kMillisecondTime);
    const int64_t last = m_muxer.LastPacketTime(m_stream);
    // Keeps this picture's time after the muxer's last written packet. If that packet is at 1234
    // and this picture rounds to 1234, it is dated 1235.
    m_pendingTimes.push_back(last == kNoPacketTime ? ms : std::max(ms, last + 1));
    // Cleared before sending, so a failed send never encodes the same picture again.
    m_hasHeld = false;
    if (avcodec_send_frame(m_encoder.get(), m_held.get()) < 0)
        return NS_E_VIDEO_CODEC_ERROR;
    return Drain();
}

HRESULT CAsfVideoEncoder::Drain()
{
    return DrainEncoder(m_encoder.get(), m_packet.get(), NS_E_VIDEO_CODEC_ERROR, [&](AVPacket* packet) {
        // No reordering in this codec: packets leave in the order pictures came.
        const int64_t last = m_muxer.LastPacketTime(m_stream);
        // A packet with no queued time follows the last written one, or takes 0 if none has been
        // written.
        const int64_t ms = !m_pendingTimes.empty() ? m_pendingTimes.front() : last == kNoPacketTime ? 0 : last + 1;
        if (!m_pendingTimes.empty())
            m_pendingTimes.pop_front();
        packet->pts = packet->dts = ms;
        const AVRational rate = m_encoder->framerate;
        // At 30 fps this is 1000 / 30 = 33 ms.
        packet->duration = rate.num ? 1000 * rate.den / rate.num : 0;
        return m_muxer.WritePacket(m_stream, packet, kMillisecondTime);
    });
}

}  // namespace

HRESULT CreateVideoEncoder(const CWMStreamConfig& config, const VIDEOINFOHEADER& input, CAsfMuxer& muxer,
                           AVStream* stream, VideoStepTimes* times, std::unique_ptr<CAsfStreamEncoder>* encoder)
{
    auto video = std::make_unique<CAsfVideoEncoder>(muxer, stream, config.GetMaxKeyFrameSpacing(), times);
    HRESULT hr = video->Open(config, input);
    // On failure *encoder is left as it was and the half-opened encoder is destroyed.
    if (SUCCEEDED(hr))
        *encoder = std::move(video);
    return hr;
}

}  // namespace media
