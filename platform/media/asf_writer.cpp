#include "platform/media/asf_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/core/text.h"
#include "platform/media/descriptor_io.h"
#include "platform/media/asf_header.h"

namespace media {

namespace {

constexpr AVRational kMs{1, 1000};
constexpr AVRational k100ns{1, 10000000};
constexpr int kIoBufferSize = 1 << 16;
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();
// Name of the text descriptor that keeps room in the header for completing
// it after muxing; it is replaced by padding then.
const char16_t kReserveName[] = u"Vantyra/HeaderReserve";
// A descriptor's value is at most 65535 bytes of UTF-16 text.
constexpr size_t kMaxReserveBytes = 65000;

enum class Kind { Video, AudioPcm, AudioWma };

struct Stream {
    CWMStreamConfig config;
    Kind kind = Kind::Video;
    WM_MEDIA_TYPE inputType{};
    std::vector<BYTE> inputFormat;
    bool hasInput = false;

    AVStream* st = nullptr;
    AVCodecContext* enc = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    int64_t lastMs = kNoTime;  // time of the last packet written

    // video
    int inWidth = 0, inHeight = 0;
    bool bottomUp = true;
    DWORD inStride = 0;
    int64_t frameCount = 0;
    LONGLONG keySpacing = 0;
    LONGLONG lastKeyTime = -1;
    std::deque<int64_t> pendingMs;  // times of the frames inside the encoder
    // The last picture, converted, waits for the next one: whether it must be
    // a key frame depends on when the next one comes.
    AVFrame* held = nullptr;
    bool hasHeld = false;
    bool heldClean = false;
    LONGLONG heldTime = 0;  // 100 ns

    // audio
    int rate = 0, channels = 0, bits = 16, blockAlign = 0;
    std::vector<std::vector<float>> pending;  // per channel, not yet encoded (WMA)
    int64_t nextPts = 0;
    bool audioStarted = false;

    // Back to the configured state after a failed start (coders already freed).
    void ResetRuntime()
    {
        lastMs = kNoTime;
        frameCount = 0;
        lastKeyTime = -1;
        pendingMs.clear();
        hasHeld = false;
        pending.clear();
        nextPts = 0;
        audioStarted = false;
    }
};

wxString FromU16(const char16_t* s) { return text::FromUtf16(s); }

// Quality 0..100 bounds the quantiser: higher quality, finer steps allowed at most.
int QmaxForQuality(DWORD quality) { return 2 + static_cast<int>((100 - std::min<DWORD>(quality, 100)) * 12 / 100); }

}  // namespace

struct CAsfWriter::Impl {
    enum class State { Configuring, Writing, Ended };
    State state = State::Configuring;
    std::vector<Stream> streams;  // in stream-number order
    std::vector<std::pair<IWMStatusCallback*, void*>> callbacks;
    std::vector<std::pair<wxString, DWORD>> attributes;
    std::string path;  // UTF-8 output path
    std::string tempPath;
    int fd = -1;  // open for reading too: the header is completed through it
    asf::HeaderFix headerFix;
    bool sinkFailed = false;
    bool sinkReported = false;
    AVFormatContext* fmt = nullptr;
    AVPacket* pkt = nullptr;

    ~Impl() { FreeAll(); }

    void FreeAll()
    {
        for (auto& s : streams) {
            avcodec_free_context(&s.enc);
            sws_freeContext(s.sws);
            s.sws = nullptr;
            av_frame_free(&s.frame);
            av_frame_free(&s.held);
            s.st = nullptr;
        }
        if (fmt) {
            if (fmt->pb) {
                av_freep(&fmt->pb->buffer);
                avio_context_free(&fmt->pb);
            }
            avformat_free_context(fmt);
            fmt = nullptr;
        }
        av_packet_free(&pkt);
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

    void Report(HRESULT hr)
    {
        for (auto& [cb, ctx] : callbacks)
            cb->OnStatus(WMT_ERROR, hr, ctx);
    }

    // The file sink failed: reported once, and nothing more is written.
    void SinkFailed()
    {
        sinkFailed = true;
        if (!sinkReported) {
            sinkReported = true;
            Report(NS_E_FILE_WRITE);
        }
    }

    static int WriteCb(void* opaque, uint8_t* buf, int size)
    {
        auto* self = static_cast<Impl*>(opaque);
        if (self->sinkFailed)
            return AVERROR(EIO);
        while (size > 0) {
            ssize_t n = ::write(self->fd, buf, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                self->sinkFailed = true;
                return AVERROR(n < 0 ? errno : ENOSPC);
            }
            buf += n;
            size -= int(n);
        }
        return 0;
    }

    static int64_t SeekCb(void* opaque, int64_t offset, int whence)
    {
        return media::SeekDescriptor(static_cast<Impl*>(opaque)->fd, offset, whence);
    }

    asf::HeaderFix MakeHeaderFix() const;
    HRESULT OpenVideo(Stream& s);
    HRESULT OpenAudio(Stream& s);
    HRESULT CreateTempFile();
    HRESULT WritePacket(Stream& s, AVRational tb);
    HRESULT Drain(Stream& s, AVRational tb);
    HRESULT EncodeHeldFrame(Stream& s, LONGLONG nextTime);
    HRESULT EncodeAudio(Stream& s, bool flush);
};

// What the header gets once the muxer is done: the DWORD attributes and the
// stream names (the muxer writes neither).
asf::HeaderFix CAsfWriter::Impl::MakeHeaderFix() const
{
    asf::HeaderFix fix;
    for (const auto& [name, value] : attributes)
        fix.dwordAttributes.emplace_back(text::ToUtf16(name), value);
    fix.reserveName = kReserveName;
    for (const auto& s : streams) {
        if (s.config.GetStreamName().empty())
            continue;
        const WM_MEDIA_TYPE* t = nullptr;
        s.config.GetMediaType(&t);
        LONGLONG frameTime = s.kind == Kind::Video ? reinterpret_cast<const VIDEOINFOHEADER*>(t->pbFormat)->AvgTimePerFrame : 0;
        fix.streamNames.push_back({s.config.GetStreamNumber(), text::ToUtf16(s.config.GetStreamName()),
                                   s.config.GetBitrate(), frameTime});
    }
    return fix;
}

HRESULT CAsfWriter::Impl::OpenVideo(Stream& s)
{
    const auto* in = reinterpret_cast<const VIDEOINFOHEADER*>(s.inputFormat.data());
    const WM_MEDIA_TYPE* outType = nullptr;
    s.config.GetMediaType(&outType);
    const auto* out = reinterpret_cast<const VIDEOINFOHEADER*>(outType->pbFormat);
    s.inWidth = in->bmiHeader.biWidth;
    s.inHeight = std::abs(in->bmiHeader.biHeight);
    s.bottomUp = in->bmiHeader.biHeight > 0;
    s.inStride = DibStride(s.inWidth, 24);
    int width = out->bmiHeader.biWidth, height = std::abs(out->bmiHeader.biHeight);
    // The codec works on 2x2 chroma blocks: odd frame sizes are refused (the
    // engine rounds its capture rectangle to even sizes before it starts).
    if (s.inWidth <= 0 || s.inHeight <= 0 || width <= 0 || height <= 0 || (width | height) & 1)
        return NS_E_INVALID_OUTPUT_FORMAT;

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!codec)
        return NS_E_VIDEO_CODEC_NOT_INSTALLED;
    s.enc = avcodec_alloc_context3(codec);
    if (!s.enc)
        return E_OUTOFMEMORY;
    LONGLONG frameTime = out->AvgTimePerFrame > 0 ? out->AvgTimePerFrame : in->AvgTimePerFrame;
    int fps = frameTime > 0 ? std::max(1, int((10000000 + frameTime / 2) / frameTime)) : 20;
    s.enc->width = width;
    s.enc->height = height;
    s.enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // The encoder counts frames on a regular grid for its rate control; the
    // file carries each frame's real time.
    s.enc->time_base = AVRational{1, fps};
    s.enc->framerate = AVRational{fps, 1};
    s.enc->bit_rate = s.config.GetBitrate();
    s.enc->max_b_frames = 0;
    s.keySpacing = s.config.GetMaxKeyFrameSpacing();
    s.enc->gop_size = s.keySpacing > 0 ? int(std::max<LONGLONG>(1, s.keySpacing * fps / 10000000)) : 600;
    s.enc->qmin = 2;
    s.enc->qmax = QmaxForQuality(s.config.GetQuality());
    s.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.enc, codec, nullptr) < 0)
        return NS_E_VIDEO_CODEC_ERROR;
    s.sws = sws_getContext(s.inWidth, s.inHeight, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P,
                           SWS_BILINEAR, nullptr, nullptr, nullptr);
    s.frame = av_frame_alloc();
    s.held = av_frame_alloc();
    if (!s.sws || !s.frame || !s.held)
        return E_OUTOFMEMORY;
    for (AVFrame* f : {s.frame, s.held}) {
        f->format = AV_PIX_FMT_YUV420P;
        f->width = width;
        f->height = height;
        if (av_frame_get_buffer(f, 0) < 0)
            return E_OUTOFMEMORY;
    }
    if (avcodec_parameters_from_context(s.st->codecpar, s.enc) < 0)
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CAsfWriter::Impl::OpenAudio(Stream& s)
{
    const auto* in = reinterpret_cast<const WAVEFORMATEX*>(s.inputFormat.data());
    s.rate = int(in->nSamplesPerSec);
    s.channels = in->nChannels;
    s.bits = in->wBitsPerSample;
    s.blockAlign = in->nBlockAlign;
    if (s.rate <= 0 || s.channels <= 0 || s.channels > 2 || (s.bits != 8 && s.bits != 16) ||
        s.blockAlign != s.channels * s.bits / 8)
        return NS_E_INVALID_OUTPUT_FORMAT;
    AVCodecParameters* par = s.st->codecpar;
    if (s.kind == Kind::AudioPcm) {
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = s.bits == 16 ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_PCM_U8;
        par->sample_rate = s.rate;
        av_channel_layout_default(&par->ch_layout, s.channels);
        par->bits_per_coded_sample = s.bits;
        par->block_align = s.blockAlign;
        par->bit_rate = int64_t(s.rate) * s.blockAlign * 8;
        return S_OK;
    }
    if (!CWMCodecInfo().TakesPcmInput(0, WORD(s.bits)))
        return NS_E_AUDIO_CODEC_NOT_INSTALLED;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec)
        return NS_E_AUDIO_CODEC_NOT_INSTALLED;
    s.enc = avcodec_alloc_context3(codec);
    if (!s.enc)
        return E_OUTOFMEMORY;
    s.enc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.enc->sample_rate = s.rate;
    av_channel_layout_default(&s.enc->ch_layout, s.channels);
    s.enc->bit_rate = s.config.GetBitrate();
    s.enc->time_base = AVRational{1, s.rate};
    s.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.enc, codec, nullptr) < 0)
        return NS_E_AUDIO_CODEC_ERROR;
    s.frame = av_frame_alloc();
    if (!s.frame)
        return E_OUTOFMEMORY;
    s.pending.assign(size_t(s.channels), {});
    if (avcodec_parameters_from_context(par, s.enc) < 0)
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CAsfWriter::Impl::CreateTempFile()
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > 200)
        base.resize(200);
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", unsigned(rd()));
        std::string candidate = dir + "/." + base + suffix;
        int f = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (f >= 0) {
            fd = f;
            tempPath = candidate;
            return S_OK;
        }
        if (errno != EEXIST)
            return NS_E_FILE_OPEN_FAILED;
    }
    return NS_E_FILE_OPEN_FAILED;
}

HRESULT CAsfWriter::Impl::WritePacket(Stream& s, AVRational tb)
{
    av_packet_rescale_ts(pkt, tb, s.st->time_base);
    // The muxer needs strictly rising times per stream.
    if (s.lastMs != kNoTime && pkt->pts <= s.lastMs)
        pkt->pts = s.lastMs + 1;
    pkt->dts = pkt->pts;
    s.lastMs = pkt->pts;
    pkt->stream_index = s.st->index;
    int r = av_interleaved_write_frame(fmt, pkt);
    av_packet_unref(pkt);
    if (sinkFailed) {
        SinkFailed();
        return S_OK;
    }
    return r < 0 ? E_FAIL : S_OK;
}

HRESULT CAsfWriter::Impl::Drain(Stream& s, AVRational tb)
{
    for (;;) {
        int r = avcodec_receive_packet(s.enc, pkt);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_OK;
        if (r < 0)
            return s.kind == Kind::Video ? NS_E_VIDEO_CODEC_ERROR : NS_E_AUDIO_CODEC_ERROR;
        if (s.kind == Kind::Video) {
            // No reordering in this codec: packets leave in the order frames came.
            int64_t ms = !s.pendingMs.empty() ? s.pendingMs.front() : s.lastMs == kNoTime ? 0 : s.lastMs + 1;
            if (!s.pendingMs.empty())
                s.pendingMs.pop_front();
            pkt->pts = pkt->dts = ms;
            pkt->duration = s.enc->framerate.num ? 1000 * s.enc->framerate.den / s.enc->framerate.num : 0;
        } else {
            // The encoder dates its first packet before the first real sample
            // by its start-up delay (samples that only prime the decoder).
            // The time is kept as it is, inside the preroll: so the first
            // real sample plays at its own time, with the picture.
            pkt->dts = pkt->pts;
        }
        HRESULT hr = WritePacket(s, s.kind == Kind::Video ? kMs : tb);
        if (FAILED(hr))
            return hr;
    }
}

// nextTime: the time of the picture after the held one; -1 at the end.
HRESULT CAsfWriter::Impl::EncodeHeldFrame(Stream& s, LONGLONG nextTime)
{
    // A key frame when asked for, and when the next picture would otherwise
    // come more than the spacing after the last key frame: so no gap between
    // key frames exceeds the spacing, however unevenly the pictures come.
    bool key = s.heldClean || s.lastKeyTime < 0 ||
               (s.keySpacing > 0 && nextTime >= 0 && nextTime - s.lastKeyTime > s.keySpacing);
    s.held->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    s.held->key_frame = key ? 1 : 0;
    if (key)
        s.lastKeyTime = s.heldTime;
    s.held->pts = s.frameCount++;
    const int64_t ms = av_rescale_q(s.heldTime, k100ns, kMs);
    s.pendingMs.push_back(s.lastMs == kNoTime ? ms : std::max(ms, s.lastMs + 1));
    s.hasHeld = false;
    if (avcodec_send_frame(s.enc, s.held) < 0)
        return NS_E_VIDEO_CODEC_ERROR;
    return Drain(s, kMs);
}

HRESULT CAsfWriter::Impl::EncodeAudio(Stream& s, bool flush)
{
    const int frameSize = s.enc->frame_size > 0 ? s.enc->frame_size : 2048;
    for (;;) {
        size_t have = s.pending[0].size();
        if (have == 0 || (have < size_t(frameSize) && !flush))
            break;
        int n = int(std::min<size_t>(have, size_t(frameSize)));
        av_frame_unref(s.frame);
        s.frame->format = AV_SAMPLE_FMT_FLTP;
        s.frame->sample_rate = s.rate;
        av_channel_layout_copy(&s.frame->ch_layout, &s.enc->ch_layout);
        s.frame->nb_samples = frameSize;  // a short last frame is filled with silence
        if (av_frame_get_buffer(s.frame, 0) < 0)
            return E_OUTOFMEMORY;
        for (int c = 0; c < s.channels; ++c) {
            auto* dst = reinterpret_cast<float*>(s.frame->data[c]);
            std::copy_n(s.pending[size_t(c)].begin(), n, dst);
            std::fill(dst + n, dst + frameSize, 0.0f);
            s.pending[size_t(c)].erase(s.pending[size_t(c)].begin(), s.pending[size_t(c)].begin() + n);
        }
        s.frame->pts = s.nextPts;
        s.nextPts += frameSize;
        if (avcodec_send_frame(s.enc, s.frame) < 0)
            return NS_E_AUDIO_CODEC_ERROR;
        HRESULT hr = Drain(s, s.enc->time_base);
        if (FAILED(hr) || sinkFailed)
            return hr;
    }
    if (flush) {
        avcodec_send_frame(s.enc, nullptr);
        return Drain(s, s.enc->time_base);
    }
    return S_OK;
}

CAsfWriter::CAsfWriter() : m(std::make_unique<Impl>())
{
    // The codecs' per-frame notices (clipped coefficients) are not errors.
    static const bool quiet = [] {
        if (av_log_get_level() > AV_LOG_ERROR)
            av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
}

CAsfWriter::~CAsfWriter()
{
    if (m->state == Impl::State::Writing)
        EndWriting();
}

HRESULT CAsfWriter::SetProfile(const CWMProfile& profile)
{
    if (m->state != Impl::State::Configuring)
        return NS_E_INVALID_REQUEST;
    std::vector<Stream> streams;
    for (DWORD i = 0; i < profile.GetStreamCount(); ++i) {
        const CWMStreamConfig* c = profile.GetStream(i);
        const WM_MEDIA_TYPE* t = nullptr;
        c->GetMediaType(&t);
        Stream s;
        s.config = *c;
        if (t->majortype == WMMEDIATYPE_Video && t->subtype == WMMEDIASUBTYPE_WMV2 &&
            t->formattype == WMFORMAT_VideoInfo && t->cbFormat >= sizeof(VIDEOINFOHEADER))
            s.kind = Kind::Video;
        else if (t->majortype == WMMEDIATYPE_Audio && t->subtype == WMMEDIASUBTYPE_PCM &&
                 t->formattype == WMFORMAT_WaveFormatEx && t->cbFormat >= sizeof(WAVEFORMATEX))
            s.kind = Kind::AudioPcm;
        else if (t->majortype == WMMEDIATYPE_Audio && t->subtype == WMMEDIASUBTYPE_WMAudioV8 &&
                 t->formattype == WMFORMAT_WaveFormatEx && t->cbFormat >= sizeof(WAVEFORMATEX))
            s.kind = Kind::AudioWma;
        else
            return NS_E_INVALID_PROFILE;
        streams.push_back(std::move(s));
    }
    if (streams.empty())
        return NS_E_INVALID_PROFILE;
    std::sort(streams.begin(), streams.end(), [](const Stream& a, const Stream& b) {
        return a.config.GetStreamNumber() < b.config.GetStreamNumber();
    });
    // The file numbers its streams 1..n in order.
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].config.GetStreamNumber() != i + 1)
            return NS_E_INVALID_PROFILE;
    m->streams = std::move(streams);
    return S_OK;
}

HRESULT CAsfWriter::GetInputCount(DWORD* count) const
{
    if (!count)
        return E_POINTER;
    *count = static_cast<DWORD>(m->streams.size());
    return S_OK;
}

HRESULT CAsfWriter::GetInputProps(DWORD input, CWMInputProps* props) const
{
    if (!props)
        return E_POINTER;
    if (input >= m->streams.size())
        return E_INVALIDARG;
    const Stream& s = m->streams[input];
    props->connectionName = s.config.GetConnectionName();
    props->majorType = s.config.GetStreamType();
    props->mediaType = s.hasInput ? &s.inputType : nullptr;
    return S_OK;
}

HRESULT CAsfWriter::SetInputProps(DWORD input, const WM_MEDIA_TYPE* type)
{
    if (m->state != Impl::State::Configuring)
        return NS_E_INVALID_REQUEST;
    if (input >= m->streams.size())
        return E_INVALIDARG;
    if (!type || (type->cbFormat && !type->pbFormat))
        return E_POINTER;
    Stream& s = m->streams[input];
    if (s.kind == Kind::Video) {
        if (!(type->majortype == WMMEDIATYPE_Video) || !(type->subtype == WMMEDIASUBTYPE_RGB24) ||
            !(type->formattype == WMFORMAT_VideoInfo) || type->cbFormat < sizeof(VIDEOINFOHEADER))
            return NS_E_INVALID_OUTPUT_FORMAT;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
        if (vih->bmiHeader.biBitCount != 24 || vih->bmiHeader.biCompression != BI_RGB || vih->bmiHeader.biWidth <= 0 ||
            vih->bmiHeader.biHeight == 0)
            return NS_E_INVALID_OUTPUT_FORMAT;
    } else {
        if (!(type->majortype == WMMEDIATYPE_Audio) || !(type->subtype == WMMEDIASUBTYPE_PCM) ||
            !(type->formattype == WMFORMAT_WaveFormatEx) || type->cbFormat < sizeof(WAVEFORMATEX))
            return NS_E_INVALID_OUTPUT_FORMAT;
    }
    s.inputFormat.assign(type->pbFormat, type->pbFormat + type->cbFormat);
    s.inputType = *type;
    s.inputType.pUnk = nullptr;
    s.inputType.pbFormat = s.inputFormat.data();
    s.hasInput = true;
    return S_OK;
}

HRESULT CAsfWriter::SetLiveSource(BOOL) { return S_OK; }  // samples are always taken as they come

HRESULT CAsfWriter::SetSyncTolerance(DWORD) { return S_OK; }  // streams are interleaved by time as written

HRESULT CAsfWriter::AdviseSink(DWORD sink, IWMStatusCallback* callback, void* context)
{
    if (sink != 0)
        return E_INVALIDARG;
    if (!callback)
        return E_POINTER;
    m->callbacks.emplace_back(callback, context);
    return S_OK;
}

HRESULT CAsfWriter::UnadviseSink(DWORD sink, IWMStatusCallback* callback)
{
    if (sink != 0)
        return E_INVALIDARG;
    auto it = std::find_if(m->callbacks.begin(), m->callbacks.end(), [&](auto& p) { return p.first == callback; });
    if (it == m->callbacks.end())
        return E_INVALIDARG;
    m->callbacks.erase(it);
    return S_OK;
}

HRESULT CAsfWriter::SetOutputFilename(const wxString& path)
{
    if (m->state != Impl::State::Configuring)
        return NS_E_INVALID_REQUEST;
    if (path.empty())
        return E_INVALIDARG;
    std::string p = text::ToUtf8(path);
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : p.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    struct stat st{};
    if (base.empty() || base.size() > 255 || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(dir.c_str(), W_OK | X_OK) != 0)
        return NS_E_FILE_OPEN_FAILED;
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return NS_E_FILE_OPEN_FAILED;
    m->path = p;
    return S_OK;
}

HRESULT CAsfWriter::SetAttributeDWORD(WORD stream, const wxString& name, DWORD value)
{
    if (m->state != Impl::State::Configuring)
        return NS_E_INVALID_REQUEST;
    if (stream != 0 || name.empty())
        return E_INVALIDARG;
    for (auto& a : m->attributes)
        if (a.first == name) {
            a.second = value;
            return S_OK;
        }
    m->attributes.emplace_back(name, value);
    return S_OK;
}

HRESULT CAsfWriter::BeginWriting()
{
    Impl& d = *m;
    if (d.state != Impl::State::Configuring || d.streams.empty() || d.path.empty())
        return NS_E_INVALID_REQUEST;
    for (const auto& s : d.streams)
        if (!s.hasInput)
            return NS_E_INVALID_REQUEST;
    auto fail = [&](HRESULT hr) {
        d.FreeAll();
        if (!d.tempPath.empty()) {
            ::unlink(d.tempPath.c_str());
            d.tempPath.clear();
        }
        for (auto& s : d.streams)
            s.ResetRuntime();
        return hr;
    };

    if (avformat_alloc_output_context2(&d.fmt, nullptr, "asf", nullptr) < 0 || !d.fmt)
        return fail(E_OUTOFMEMORY);
    d.pkt = av_packet_alloc();
    if (!d.pkt)
        return fail(E_OUTOFMEMORY);
    for (auto& s : d.streams) {
        s.st = avformat_new_stream(d.fmt, nullptr);
        if (!s.st)
            return fail(E_OUTOFMEMORY);
        s.st->time_base = kMs;
        HRESULT hr = s.kind == Kind::Video ? d.OpenVideo(s) : d.OpenAudio(s);
        if (FAILED(hr))
            return fail(hr);
    }
    // Attributes go in as text first; CompleteHeader makes them DWORDs in place.
    for (const auto& [name, value] : d.attributes)
        av_dict_set(&d.fmt->metadata, text::ToUtf8(name).c_str(), std::to_string(value).c_str(), 0);
    // The reserve's value alone, (n + 1) x 2 bytes of UTF-16 for n spaces, is
    // larger than the most the completion can add, so it always fits.
    d.headerFix = d.MakeHeaderFix();
    const size_t room = asf::RoomNeeded(d.headerFix);
    if (room > kMaxReserveBytes)
        return fail(NS_E_INVALID_PROFILE);
    av_dict_set(&d.fmt->metadata, text::ToUtf8(FromU16(kReserveName)).c_str(), std::string(room / 2, ' ').c_str(), 0);

    HRESULT hr = d.CreateTempFile();
    if (FAILED(hr))
        return fail(hr);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return fail(E_OUTOFMEMORY);
    d.fmt->pb = avio_alloc_context(buffer, kIoBufferSize, 1, &d, nullptr, &Impl::WriteCb, &Impl::SeekCb);
    if (!d.fmt->pb) {
        av_free(buffer);
        return fail(E_OUTOFMEMORY);
    }
    d.fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The picture starts at 0; the compressed sound's priming samples lie
    // just before it, which the file's preroll allows. Shifting every stream
    // to make them non-negative would move the picture away from 0.
    d.fmt->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    if (avformat_write_header(d.fmt, nullptr) < 0)
        return fail(d.sinkFailed ? NS_E_FILE_WRITE : NS_E_INVALID_OUTPUT_FORMAT);
    avio_flush(d.fmt->pb);
    if (d.sinkFailed || d.fmt->pb->error < 0)
        return fail(NS_E_FILE_WRITE);
    // The header is on disk: only now may the file take its name (and replace
    // an older file of that name).
    if (::rename(d.tempPath.c_str(), d.path.c_str()) != 0)
        return fail(NS_E_FILE_OPEN_FAILED);
    d.tempPath.clear();
    d.state = Impl::State::Writing;
    return S_OK;
}

HRESULT CAsfWriter::AllocateSample(DWORD size, INSSBuffer** sample)
{
    if (!sample)
        return E_POINTER;
    *sample = CHeapSample::Create(size);
    return *sample ? S_OK : E_OUTOFMEMORY;
}

HRESULT CAsfWriter::WriteSample(DWORD input, ULONGLONG time, DWORD flags, INSSBuffer* sample)
{
    Impl& d = *m;
    if (d.state != Impl::State::Writing)
        return NS_E_INVALID_REQUEST;
    if (input >= d.streams.size())
        return E_INVALIDARG;
    if (!sample)
        return E_POINTER;
    if (d.sinkFailed)
        return S_OK;  // already reported; nothing reaches the file any more
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(sample->GetBufferAndLength(&data, &length)) || !data)
        return E_POINTER;
    Stream& s = d.streams[input];
    const int64_t ms = av_rescale_q(int64_t(time), k100ns, kMs);

    if (s.kind == Kind::Video) {
        if (ULONGLONG(length) < ULONGLONG(s.inStride) * ULONGLONG(s.inHeight))
            return E_INVALIDARG;
        if (av_frame_make_writable(s.frame) < 0)
            return E_OUTOFMEMORY;
        const uint8_t* src = s.bottomUp ? data + size_t(s.inStride) * size_t(s.inHeight - 1) : data;
        int srcStride = s.bottomUp ? -int(s.inStride) : int(s.inStride);
        sws_scale(s.sws, &src, &srcStride, 0, s.inHeight, s.frame->data, s.frame->linesize);
        // Now that this picture's time is known, the one before it can go.
        HRESULT hr = s.hasHeld ? d.EncodeHeldFrame(s, LONGLONG(time)) : S_OK;
        std::swap(s.frame, s.held);
        s.hasHeld = true;
        s.heldClean = (flags & WM_SF_CLEANPOINT) != 0;
        s.heldTime = LONGLONG(time);
        return hr;
    }

    if (length % DWORD(s.blockAlign) != 0)
        return E_INVALIDARG;
    if (length == 0)
        return S_OK;
    if (s.kind == Kind::AudioPcm) {
        if (av_new_packet(d.pkt, int(length)) < 0)
            return E_OUTOFMEMORY;
        std::memcpy(d.pkt->data, data, length);
        d.pkt->pts = d.pkt->dts = ms;
        d.pkt->duration = av_rescale(int64_t(length / DWORD(s.blockAlign)), 1000, s.rate);
        d.pkt->flags |= AV_PKT_FLAG_KEY;
        return d.WritePacket(s, kMs);
    }
    // Compressed audio: 16-bit interleaved into the encoder's planar floats.
    if (!s.audioStarted) {
        s.audioStarted = true;
        s.nextPts = av_rescale_q(int64_t(time), k100ns, AVRational{1, s.rate});
    }
    const auto* pcm = reinterpret_cast<const int16_t*>(data);
    size_t frames = length / DWORD(s.blockAlign);
    for (int c = 0; c < s.channels; ++c) {
        auto& dst = s.pending[size_t(c)];
        for (size_t i = 0; i < frames; ++i)
            dst.push_back(pcm[i * size_t(s.channels) + size_t(c)] / 32768.0f);
    }
    return d.EncodeAudio(s, false);
}

HRESULT CAsfWriter::EndWriting()
{
    Impl& d = *m;
    if (d.state != Impl::State::Writing)
        return NS_E_INVALID_REQUEST;
    d.state = Impl::State::Ended;
    HRESULT result = S_OK;
    if (!d.sinkFailed) {
        for (auto& s : d.streams) {
            HRESULT hr = S_OK;
            if (s.kind == Kind::Video) {
                if (s.hasHeld)
                    hr = d.EncodeHeldFrame(s, -1);
                avcodec_send_frame(s.enc, nullptr);
                HRESULT drained = d.Drain(s, kMs);
                if (SUCCEEDED(hr))
                    hr = drained;
            } else if (s.kind == Kind::AudioWma) {
                hr = d.EncodeAudio(s, true);
            }
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
    }
    if (av_write_trailer(d.fmt) < 0 && SUCCEEDED(result))
        result = E_FAIL;
    if (!d.sinkFailed)
        avio_flush(d.fmt->pb);
    if (!d.sinkFailed && ::fsync(d.fd) != 0)
        d.sinkFailed = true;
    bool failed = d.sinkFailed;
    if (failed)
        d.SinkFailed();
    // Through the descriptor still open: the file may have been moved or
    // replaced under its name by now.
    d.headerFix.recount = failed;
    HRESULT patched = asf::CompleteHeader(d.fd, d.headerFix);
    // The reserve always leaves room: no room is a fault of this writer.
    if (patched == S_FALSE)
        patched = E_UNEXPECTED;
    d.FreeAll();
    if (failed)
        return NS_E_FILE_WRITE;
    if (FAILED(patched)) {
        d.Report(patched);
        return patched;
    }
    // A finish that failed (an encoder's flush, the trailer) reaches the
    // owner like a failed write; the caller may ignore this result.
    if (FAILED(result))
        d.Report(result);
    return result;
}

BOOL CAsfWriter::IsWriting() const { return m->state == Impl::State::Writing; }

}  // namespace media
