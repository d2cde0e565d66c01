#include "platform/media/asf_reader.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/core/text.h"

namespace media {

namespace {

constexpr const char* kVideoDecoders = "wmv1,wmv2,wmv3,vc1";
constexpr int kMaxPacketsForFirstFrame = 500;

bool IsWmvFamily(AVCodecID id)
{
    return id == AV_CODEC_ID_WMV1 || id == AV_CODEC_ID_WMV2 || id == AV_CODEC_ID_WMV3 || id == AV_CODEC_ID_VC1;
}

}  // namespace

struct CAsfReader::Impl {
    AVFormatContext* fmt = nullptr;
};

CAsfReader::CAsfReader() : m(std::make_unique<Impl>()) {}

CAsfReader::~CAsfReader() { Close(); }

void CAsfReader::Close()
{
    if (m->fmt)
        avformat_close_input(&m->fmt);
}

HRESULT CAsfReader::Open(const wxString& path)
{
    Close();
    std::string p = text::ToUtf8(path);
    if (p.empty())
        return E_INVALIDARG;
    const AVInputFormat* asf = av_find_input_format("asf");
    if (!asf)
        return NS_E_INVALID_DATA;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", "asf", 0);
    av_dict_set(&options, "codec_whitelist", kVideoDecoders, 0);
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&m->fmt, p.c_str(), asf, &options);
    av_dict_free(&options);
    if (r < 0) {
        m->fmt = nullptr;
        return r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR) ? NS_E_FILE_OPEN_FAILED
                                                                                     : NS_E_INVALID_DATA;
    }
    if (m->fmt->nb_streams == 0) {
        Close();
        return NS_E_INVALID_DATA;
    }
    return S_OK;
}

HRESULT CAsfReader::GetAttributeByName(const wxString& name, ULONGLONG* value) const
{
    if (!value)
        return E_POINTER;
    if (!m->fmt)
        return NS_E_INVALID_REQUEST;
    if (name == "Duration") {
        // Stream durations come from the file properties (play time less the preroll).
        int64_t best = -1;
        for (unsigned i = 0; i < m->fmt->nb_streams; ++i) {
            const AVStream* st = m->fmt->streams[i];
            if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
                best = std::max<int64_t>(best, av_rescale_q(st->duration, st->time_base, AVRational{1, 10000000}));
        }
        if (best < 0)
            return NS_E_NOMATCHING_ELEMENT;
        *value = ULONGLONG(best);
        return S_OK;
    }
    const AVDictionaryEntry* e = av_dict_get(m->fmt->metadata, text::ToUtf8(name).c_str(), nullptr, 0);
    if (!e || !e->value || !*e->value)
        return NS_E_NOMATCHING_ELEMENT;
    char* end = nullptr;
    unsigned long long v = std::strtoull(e->value, &end, 10);
    if (end == e->value || *end)
        return NS_E_INVALID_DATA;
    *value = v;
    return S_OK;
}

BOOL CAsfReader::HasVideo() const
{
    if (!m->fmt)
        return FALSE;
    for (unsigned i = 0; i < m->fmt->nb_streams; ++i)
        if (m->fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return TRUE;
    return FALSE;
}

BOOL CAsfReader::IsSeekable() const
{
    return m->fmt && m->fmt->pb && (m->fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) ? TRUE : FALSE;
}

HRESULT CAsfReader::ReadFirstFrame(CDecodedFrame* out)
{
    if (!out)
        return E_POINTER;
    if (!m->fmt)
        return NS_E_INVALID_REQUEST;
    int vs = -1;
    for (unsigned i = 0; i < m->fmt->nb_streams && vs < 0; ++i)
        if (m->fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            vs = int(i);
    if (vs < 0)
        return NS_E_INVALID_DATA;
    AVStream* st = m->fmt->streams[vs];
    if (!IsWmvFamily(st->codecpar->codec_id))
        return NS_E_INVALID_DATA;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return NS_E_VIDEO_CODEC_NOT_INSTALLED;
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    if (!dec)
        return E_OUTOFMEMORY;
    HRESULT hr = NS_E_INVALID_DATA;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "codec_whitelist", kVideoDecoders, 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (pkt && frame && avcodec_parameters_to_context(dec, st->codecpar) >= 0 &&
        avcodec_open2(dec, codec, &options) >= 0) {
        bool got = false;
        for (int n = 0; n < kMaxPacketsForFirstFrame && !got; ++n) {
            int r = av_read_frame(m->fmt, pkt);
            if (r < 0) {
                avcodec_send_packet(dec, nullptr);
                got = avcodec_receive_frame(dec, frame) >= 0;
                break;
            }
            if (pkt->stream_index == vs && avcodec_send_packet(dec, pkt) >= 0)
                got = avcodec_receive_frame(dec, frame) >= 0;
            av_packet_unref(pkt);
        }
        if (got && frame->width > 0 && frame->height > 0) {
            out->width = frame->width;
            out->height = frame->height;
            out->displayWidth = frame->width;
            out->displayHeight = frame->height;
            AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : st->sample_aspect_ratio;
            if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
                if (sar.num > sar.den)
                    out->displayWidth = LONG(int64_t(frame->width) * sar.num / sar.den);
                else
                    out->displayHeight = LONG(int64_t(frame->height) * sar.den / sar.num);
            }
            int64_t pts = frame->best_effort_timestamp;
            out->time = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, st->time_base, AVRational{1, 10000000});
            // Room past the end: the converter may write whole vectors.
            out->bgra.assign(size_t(frame->width) * size_t(frame->height) * 4 + 64, 0);
            SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                             frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
            if (sws) {
                uint8_t* dst[1] = {out->bgra.data()};
                int dstStride[1] = {frame->width * 4};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
                sws_freeContext(sws);
                out->bgra.resize(size_t(frame->width) * size_t(frame->height) * 4);
                hr = S_OK;
            } else {
                hr = E_OUTOFMEMORY;
            }
        }
    }
    av_dict_free(&options);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    return hr;
}

}  // namespace media
