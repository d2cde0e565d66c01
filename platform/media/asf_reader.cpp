/*
 * Implements CAsfReader on the FFmpeg libraries. Open opens the file read-only on its own
 * descriptor, requires a regular file, and hands the asf demuxer an AVIO context whose Read and
 * Seek callbacks use that descriptor, under format and decoder whitelists; it then reads the
 * header's attributes straight from the descriptor. GetAttributeByName answers from those
 * attributes and falls back to the demuxer's metadata. ReadFirstFrame finds the first video
 * stream, checks codec and size, decodes one picture and converts it to BGRA. Every query needs a
 * successful Open; Close, which Open calls first, releases format context, AVIO context and
 * descriptor in that order.
 */
#include "platform/media/asf_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/core/text.h"
#include "platform/media/asf_file_attributes.h"
#include "platform/media/av_handles.h"
#include "platform/media/descriptor_io.h"

namespace media {

namespace {

constexpr const char* kVideoDecoders = "wmv1,wmv2,wmv3,vc1";
constexpr int kMaxPacketsForFirstFrame = 500;
constexpr int kIoBufferSize = 1 << 15;
// A recording is at most one monitor's picture. Larger sizes in a header are
// damage (or a trap): refused before the decoder or we allocate for them.
constexpr int kMaxSide = 16384;
// Side and area limits are separate: 16384 x 4096 (64 Mi pixels) passes, 16384 x 8192 fails on
// area.
constexpr int64_t kMaxPixels = int64_t(8192) * 8192;

bool SizeIsPlausible(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

bool IsWmvFamily(AVCodecID id)
{
    return id == AV_CODEC_ID_WMV1 || id == AV_CODEC_ID_WMV2 || id == AV_CODEC_ID_WMV3 || id == AV_CODEC_ID_VC1;
}

}  // namespace

// The file is read through a descriptor of our own: the one whose type was
// checked is the one read, whatever happens to the name meanwhile.
struct CAsfReader::Impl {
    av::InputFormatPtr fmt;  // reads through io: closed first
    av::IoContextPtr io;
    int fd = -1;
    asf::FileAttributes attributes;

    // Called from inside the media library: nothing may be thrown through it.
    static int Read(void* opaque, uint8_t* buf, int size)
    {
        auto* self = static_cast<Impl*>(opaque);
        try {
            for (;;) {
                // A read interrupted by a signal is retried; end of file is reported as
                // AVERROR_EOF and any other error as a negative library code.
                ssize_t n = ::read(self->fd, buf, size_t(size));
                if (n > 0)
                    return int(n);
                if (n == 0)
                    return AVERROR_EOF;
                if (errno != EINTR)
                    return AVERROR(errno);
            }
        } catch (...) {
            return AVERROR(EIO);
        }
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        try {
            return media::SeekDescriptor(static_cast<Impl*>(opaque)->fd, offset, whence);
        } catch (...) {
            return AVERROR(EIO);
        }
    }
};

CAsfReader::CAsfReader() : m(std::make_unique<Impl>()) {}

CAsfReader::~CAsfReader() { Close(); }

void CAsfReader::Close()
{
    // The format context reads through io, so it is released before io, and both before the
    // descriptor closes.
    m->fmt.reset();
    m->io.reset();
    if (m->fd >= 0) {
        ::close(m->fd);
        m->fd = -1;
    }
    m->attributes = asf::FileAttributes{};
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
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever (on
    // the UI thread). For a regular file the flag changes nothing.
    m->fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st{};
    // A FIFO or device, opened without blocking, is still refused here.
    if (m->fd < 0 || ::fstat(m->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return NS_E_FILE_OPEN_FAILED;
    }
    // The buffer comes from av_malloc because the AVIO context takes it over; when the context
    // cannot be made, the buffer is still ours and is freed below. Write flag 0 and no write
    // callback make the context read-only.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (buffer)
        m->io.reset(avio_alloc_context(buffer, kIoBufferSize, 0, m.get(), &Impl::Read, nullptr, &Impl::Seek));
    if (!m->io) {
        av_free(buffer);
        Close();
        return E_OUTOFMEMORY;
    }
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        Close();
        return E_OUTOFMEMORY;
    }
    format->pb = m->io.get();
    // AVFMT_FLAG_CUSTOM_IO tells the library that pb belongs to the caller, so closing the format
    // context leaves io for Close to free.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", "asf", 0);
    av_dict_set(&options, "codec_whitelist", kVideoDecoders, 0);
    int r = avformat_open_input(&format, p.c_str(), asf, &options);  // frees the context on failure
    av_dict_free(&options);
    // After a failed open the library has set format to null, so fmt stays empty and Close has
    // nothing to free for it.
    m->fmt.reset(format);
    if (r < 0 || m->fmt->nb_streams == 0) {
        Close();
        return r == AVERROR(ENOMEM) ? E_OUTOFMEMORY : NS_E_INVALID_DATA;
    }
    // The demuxer trusts the header's duration only when the file is as long
    // as the header says; the header's own objects hold whatever follows.
    asf::ReadFileAttributes(m->fd, &m->attributes);
    return S_OK;
}

HRESULT CAsfReader::GetAttributeByName(const wxString& name, ULONGLONG* value) const
{
    if (!value)
        return E_POINTER;
    if (!m->fmt)
        return NS_E_INVALID_REQUEST;
    // The status is returned as it is; on failure *value is left untouched.
    if (name == "Duration") {
        if (SUCCEEDED(m->attributes.durationStatus))
            *value = m->attributes.duration;
        return m->attributes.durationStatus;
    }
    auto found = m->attributes.numbers.find(text::ToUtf16(name));
    if (found != m->attributes.numbers.end()) {
        if (!found->second)
            return NS_E_INVALID_DATA;
        *value = *found->second;
        return S_OK;
    }
    // Not among the file's own descriptors: what the demuxer found in the
    // header's other metadata objects.
    const AVDictionaryEntry* e = av_dict_get(m->fmt->metadata, text::ToUtf8(name).c_str(), nullptr, 0);
    if (!e || !e->value || !*e->value)
        return NS_E_NOMATCHING_ELEMENT;
    char* end = nullptr;
    // The whole text must parse: "640" gives 640, while "640px" leaves end at 'p' and yields
    // NS_E_INVALID_DATA.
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

namespace {

// The first picture of stream vs, decoded into frame.
HRESULT DecodeFirstFrame(AVFormatContext* fmt, int vs, AVCodecContext* dec, AVFrame* frame)
{
    av::PacketPtr pkt(av_packet_alloc());
    if (!pkt)
        return E_OUTOFMEMORY;
    // Packets of other streams are skipped; each video packet gets one send and one receive, so
    // when the decoder needs more input the loop moves on. After 500 packets without a picture the
    // file is refused.
    for (int n = 0; n < kMaxPacketsForFirstFrame; ++n) {
        int r = av_read_frame(fmt, pkt.get());
        if (r < 0) {
            // At end of input, or on any read error, a null packet drains the decoder and one
            // buffered picture may still come out.
            avcodec_send_packet(dec, nullptr);
            return avcodec_receive_frame(dec, frame) >= 0 ? S_OK : NS_E_INVALID_DATA;
        }
        bool got = pkt->stream_index == vs && avcodec_send_packet(dec, pkt.get()) >= 0 &&
                   avcodec_receive_frame(dec, frame) >= 0;
        av_packet_unref(pkt.get());
        if (got)
            return S_OK;
    }
    return NS_E_INVALID_DATA;
}

}  // namespace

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
    // Codec family and header size are checked before a decoder is even allocated.
    if (!IsWmvFamily(st->codecpar->codec_id) || !SizeIsPlausible(st->codecpar->width, st->codecpar->height))
        return NS_E_INVALID_DATA;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec)
        return NS_E_VIDEO_CODEC_NOT_INSTALLED;
    av::CodecContextPtr dec(avcodec_alloc_context3(codec));
    av::FramePtr frame(av_frame_alloc());
    if (!dec || !frame)
        return E_OUTOFMEMORY;
    if (avcodec_parameters_to_context(dec.get(), st->codecpar) < 0)
        return E_OUTOFMEMORY;
    // Also bounds a size that the stream itself would change to.
    dec->max_pixels = kMaxPixels;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "codec_whitelist", kVideoDecoders, 0);
    int opened = avcodec_open2(dec.get(), codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return NS_E_INVALID_DATA;
    HRESULT hr = DecodeFirstFrame(m->fmt.get(), vs, dec.get(), frame.get());
    if (FAILED(hr))
        return hr;
    // The decoded picture's size is checked again, as it may differ from the header's.
    if (!SizeIsPlausible(frame->width, frame->height))
        return NS_E_INVALID_DATA;

    LONG displayWidth = frame->width, displayHeight = frame->height;
    // The frame's own aspect ratio wins when set, else the stream's; the larger side is stretched,
    // never shrunk: 720 x 480 at 8:9 shows as 720 x 540, and at 32:27 as 853 x 480 (720 * 32 / 27
    // rounded down).
    AVRational sar = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : st->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den) {
        int64_t w = frame->width, h = frame->height;
        if (sar.num > sar.den)
            w = w * sar.num / sar.den;
        else
            h = h * sar.den / sar.num;
        if (w > kMaxSide || h > kMaxSide)
            return NS_E_INVALID_DATA;
        displayWidth = LONG(w);
        displayHeight = LONG(h);
    }
    // Source and destination sizes are equal: only the pixel format changes, to packed BGRA.
    av::ScalerPtr converter(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                           frame->height, AV_PIX_FMT_BGRA,
                                           SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!converter)
        return E_OUTOFMEMORY;
    const size_t bytes = size_t(frame->width) * size_t(frame->height) * 4;
    try {
        // Room past the end: the converter may write whole vectors.
        out->bgra.assign(bytes + 64, 0);
    } catch (const std::bad_alloc&) {
        out->bgra = {};
        return E_OUTOFMEMORY;
    }
    uint8_t* dst[1] = {out->bgra.data()};
    // Packed rows of width * 4 bytes, top-down, as CDecodedFrame describes.
    int dstStride[1] = {frame->width * 4};
    sws_scale(converter.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    out->bgra.resize(bytes);
    out->width = frame->width;
    out->height = frame->height;
    out->displayWidth = displayWidth;
    out->displayHeight = displayHeight;
    int64_t pts = frame->best_effort_timestamp;
    // Rescales from the stream's time base to 100 ns: with a 1/1000 time base, 1500 becomes
    // 15,000,000; a frame without a timestamp gets 0.
    out->time = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, st->time_base, AVRational{1, 10000000});
    return S_OK;
}

}  // namespace media
