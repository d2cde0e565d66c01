/*
 * Helpers for the WMV recording tests: they write a recording through CWmvContainer, then read it
 * back to check it. Frames are painted from a pattern that depends only on position and frame
 * index, so ExpectedRgb can rebuild any frame and Psnr can score a decoded one against it. Reading
 * back works in two ways. FFmpeg (through OpenedFile, which forces the asf demuxer) probes,
 * decodes and times packets. Small hand parsers walk the ASF header object, its sub-objects and
 * the packet headers to read fields FFmpeg does not expose. TempDir, ReadAll/WriteAll,
 * ToolAvailable and RunCommand support tests that change files or run command-line tools.
 */
#include "wmv_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "recording/wmv/capture_buffer.h"
#include "recording/wmv/wmv_container.h"

namespace wmvtest {

TempDir::TempDir()
{
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, null-terminated copy
    // rather than the string's own buffer.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantyra-wmv-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    // Without a directory no test can run, so setup fails hard instead of returning a half-built
    // object.
    if (!mkdtemp(buf.data()))
        std::abort();
    m_path = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing inside a destructor.
    std::filesystem::remove_all(m_path, ec);
}

namespace {

// Red rises along x and green along y, each scaled so the last column or row reaches 255. Blue
// steps by 13 per frame, and a white square slides 7 pixels per frame. Example: 320x240 at index 5
// gives box = max(8, 40) = 40, bx = 35 % 280 = 35 and by = 80, so x 35..74 and y 80..119 are
// white.
void PixelAt(int x, int y, int width, int height, int index, BYTE* r, BYTE* g, BYTE* b)
{
    *r = BYTE(x * 255 / std::max(1, width - 1));
    *g = BYTE(y * 255 / std::max(1, height - 1));
    *b = BYTE((index * 13) & 0xFF);
    int box = std::max(8, height / 6);
    int bx = (index * 7) % std::max(1, width - box);
    int by = height / 3;
    if (x >= bx && x < bx + box && y >= by && y < by + box)
        *r = *g = *b = 255;
}

}  // namespace

void PaintFrame(BYTE* bits, int width, int height, DWORD stride, int index)
{
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up and pixels as B, G, R, which is why the red pointer is byte 2
        // and blue is byte 0. stride is the row pitch in bytes and may exceed width*3.
        BYTE* row = bits + size_t(height - 1 - y) * stride;  // bottom-up
        for (int x = 0; x < width; ++x)
            PixelAt(x, y, width, height, index, &row[x * 3 + 2], &row[x * 3 + 1], &row[x * 3]);
    }
}

std::vector<BYTE> ExpectedRgb(int width, int height, int index)
{
    // Unlike PaintFrame, this builds top-down, tightly packed R, G, B rows, the layout
    // DecodeFrameAt returns, so the two can go straight to Psnr.
    std::vector<BYTE> out(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = &out[(size_t(y) * width + x) * 3];
            PixelAt(x, y, width, height, index, &p[0], &p[1], &p[2]);
        }
    return out;
}

std::string WriteRecording(const std::string& path, const RecordingSpec& spec, HRESULT* hrOut)
{
    CWmvContainer container(spec.errorOwner);
    CaptureBufferPool pool;
    // Frame 0 is painted into a first buffer so its header can describe the video format to
    // InitWriter. With spec.frames at 0 no buffer is taken and a null header is passed.
    CCaptureBuffer* first = spec.frames ? pool.Acquire(spec.width, spec.height) : nullptr;
    if (first) {
        BYTE* bits = nullptr;
        first->GetBuffer(&bits);
        PaintFrame(bits, spec.width, spec.height, first->GetStride(), 0);
    }
    // A channel count of 0 still builds a one-channel format, but the format is then not passed,
    // so the writer gets no audio stream.
    media::WAVEFORMATEX pcm = BuildPcmFormat(spec.bits, spec.rate, spec.channels ? spec.channels : 1);
    BOOL ok = container.InitWriter(first ? first->GetHeader() : nullptr, wxString::FromUTF8(path), spec.intervalMs, 25, 50, 3,
                                   spec.channels ? &pcm : nullptr, spec.compressAudio);
    // Every exit reports the container's HRESULT and error text through this lambda. An empty
    // string means the container recorded no error.
    auto done = [&]() {
        if (hrOut)
            *hrOut = container.GetHResult();
        return std::string(container.GetErrorText().utf8_str());
    };
    if (!ok)
        return done();
    if (spec.publish) {
        EXPECT_EQ(container.PublishOutputFile(wxString::FromUTF8(path), media::OutputNameClash::Replace), S_OK);
    }
    if (spec.afterStart)
        spec.afterStart(container);

    ULONGLONG audioBytes = 0;
    ULONGLONG sampleIndex = 0;
    // Writes 1024-frame chunks of test tone until the byte-derived clock reaches t (in 100 ns
    // units). A failed write stops the whole recording loop.
    auto writeAudioUpTo = [&](ULONGLONG t) {
        if (!spec.channels)
            return true;
        const DWORD frames = 1024;
        std::vector<BYTE> chunk(size_t(frames) * pcm.nBlockAlign);
        for (;;) {
            // The engine's clock: whole milliseconds of the bytes written so far.
            ULONGLONG at = audioBytes * 1000 / pcm.nAvgBytesPerSec * 10000;
            // Example: at 88200 bytes per second, after one 2048-byte chunk the clock is
            // 2048*1000/88200 = 23 ms, or 230000. The integer division truncates, so whole chunks
            // keep being written until the truncated time passes t.
            if (at >= t)
                return true;
            for (DWORD i = 0; i < frames; ++i, ++sampleIndex) {
                double seconds = double(sampleIndex) / spec.rate;
                // Silence until toneStartSeconds, then a 440 Hz cosine of amplitude 8000, so
                // FirstLoudSampleSeconds can find the start of the tone.
                int v = seconds < spec.toneStartSeconds
                            ? 0
                            : int(8000 * std::cos(2 * M_PI * 440.0 * (seconds - spec.toneStartSeconds)));
                for (int c = 0; c < spec.channels; ++c) {
                    size_t k = size_t(i) * spec.channels + size_t(c);
                    if (spec.bits == 8) {
                        // 8-bit PCM is unsigned around 128: v = 8000 gives 128 + 31 = 159. The
                        // 16-bit branch stores v little-endian. Every channel carries the same
                        // value.
                        chunk[k] = BYTE(128 + v / 256);
                    } else {
                        chunk[2 * k] = BYTE(v & 0xFF);
                        chunk[2 * k + 1] = BYTE((v >> 8) & 0xFF);
                    }
                }
            }
            if (!container.WriteAudioSamples(at, chunk.data(), DWORD(chunk.size())))
                return false;
            audioBytes += chunk.size();
        }
    };

    // noSamples writes nothing. Explicit frameTimes set the count. Otherwise spec.frames is used,
    // and 20 when it is 0. In that last case the 20 passes write only audio.
    const int frames = spec.noSamples ? 0 : !spec.frameTimes.empty() ? int(spec.frameTimes.size()) : spec.frames ? spec.frames : 20;
    for (int i = 0; i < frames; ++i) {
        // Timestamps are in 100 ns units: with intervalMs 40, frame 3 is at 3*40*10000 = 1200000.
        ULONGLONG t = !spec.frameTimes.empty() ? spec.frameTimes[size_t(i)] : ULONGLONG(i) * spec.intervalMs * 10000;
        if (spec.frames) {
            CCaptureBuffer* buffer = pool.Acquire(spec.width, spec.height);
            if (!buffer)
                break;
            BYTE* bits = nullptr;
            buffer->GetBuffer(&bits);
            PaintFrame(bits, spec.width, spec.height, buffer->GetStride(), i);
            // Only indices listed in cleanPoints are flagged as clean points.
            bool clean = std::find(spec.cleanPoints.begin(), spec.cleanPoints.end(), i) != spec.cleanPoints.end();
            if (!container.WriteVideoSample(t, clean ? media::WM_SF_CLEANPOINT : 0, buffer))
                break;
        }
        // Audio is written up to the end of this frame's interval, so it always leads the next
        // video timestamp.
        if (!writeAudioUpTo(t + ULONGLONG(spec.intervalMs) * 10000))
            break;
        if (spec.afterFrame)
            spec.afterFrame();
    }
    if (spec.beforeClose)
        spec.beforeClose();
    container.Close();
    return done();
}

OpenedFile::OpenedFile(const std::string& path)
{
    // Forcing the asf demuxer makes a damaged file fail to open rather than be probed as another
    // format. On either failure fmt is left null.
    if (avformat_open_input(&fmt, path.c_str(), av_find_input_format("asf"), nullptr) < 0)
        fmt = nullptr;
    else if (avformat_find_stream_info(fmt, nullptr) < 0)
        avformat_close_input(&fmt);
}

OpenedFile::~OpenedFile()
{
    if (fmt)
        avformat_close_input(&fmt);
}

HeaderCounts ReadHeaderCounts(const std::string& path)
{
    HeaderCounts counts;
    // The header and the data object's opening are all it reads.
    std::ifstream f(path, std::ios::binary);
    // The header object opens with 30 bytes: a 16-byte id, then its total size, read as 8
    // little-endian bytes at offset 16.
    std::vector<char> bytes(30);
    f.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(f.gcount()));
    auto le = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
        return v;
    };
    if (bytes.size() < 30)
        return counts;
    static const unsigned char kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                      0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    counts.headerSize = le(16, 8);
    // Sizes under 30 or above 16 MiB are rejected, leaving counts.ok false.
    if (counts.headerSize < 30 || counts.headerSize > (1u << 24))
        return counts;
    // The extra 50 bytes take in the opening of the object that follows the header. Its size
    // (offset 16) and packet count (offset 40) are read at the end.
    bytes.resize(size_t(counts.headerSize) + 50);
    f.read(bytes.data() + 30, std::streamsize(bytes.size() - 30));
    if (size_t(f.gcount()) != bytes.size() - 30)
        return counts;
    // The header's sub-objects follow its 30-byte opening, each with a 16-byte id and an 8-byte
    // size. Parsing stops at the first size under 24 or past the header end.
    for (size_t at = 30; at + 24 <= counts.headerSize;) {
        const uint64_t size = le(at + 16, 8);
        if (size < 24 || at + size > counts.headerSize)
            return counts;
        // Offsets are from the start of the object whose id matches kFileProperties. 104 bytes
        // must be present for the last field, the 4-byte packet size at 92.
        if (std::memcmp(&bytes[at], kFileProperties, 16) == 0 && size >= 104) {
            counts.fileSize = le(at + 40, 8);
            counts.packets = le(at + 56, 8);
            counts.playDuration = le(at + 64, 8);
            counts.sendDuration = le(at + 72, 8);
            counts.prerollMs = le(at + 80, 8);
            counts.packetSize = le(at + 92, 4);
            counts.ok = true;
        }
        at += size_t(size);
    }
    counts.dataObjectSize = le(counts.headerSize + 16, 8);
    counts.dataObjectPackets = le(counts.headerSize + 40, 8);
    return counts;
}

std::vector<uint32_t> PacketSendTimes(const std::string& path)
{
    std::vector<uint32_t> times;
    const HeaderCounts counts = ReadHeaderCounts(path);
    if (!counts.ok || counts.packetSize == 0)
        return times;
    const std::vector<char> bytes = ReadAll(path);
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // Each 2-bit length type codes a field size: 0, 1 and 2 mean that many bytes, and 3 means 4.
    const auto fieldSize = [](int lengthType) { return lengthType == 3 ? size_t(4) : size_t(lengthType); };
    for (uint64_t i = 0; i < counts.dataObjectPackets; ++i) {
        // Packets are packetSize bytes each, laid end to end after the data object's 50-byte
        // opening. A packet cut short by the end of the file stops the list.
        const size_t packet = size_t(counts.headerSize + 50 + i * counts.packetSize);
        if (packet + counts.packetSize > bytes.size())
            break;
        // Error-correction data (three bytes), the length-type and property
        // flags, the fields they size, then the send time.
        size_t at = packet + ((byte(packet) & 0x80) ? 3 : 0);
        const unsigned char lengthFlags = byte(at);
        // The 2 skips the length-type and property-flag bytes. Example: length flags 0x40 make the
        // first field type 2, so 2 bytes are skipped, and the other two fields are 0.
        at += 2 + fieldSize((lengthFlags >> 5) & 3) + fieldSize((lengthFlags >> 1) & 3) +
              fieldSize((lengthFlags >> 3) & 3);
        times.push_back(uint32_t(byte(at)) | uint32_t(byte(at + 1)) << 8 | uint32_t(byte(at + 2)) << 16 |
                        uint32_t(byte(at + 3)) << 24);
    }
    return times;
}

std::vector<double> VideoPacketTimes(const std::string& path)
{
    std::vector<double> times;
    OpenedFile in(path);
    if (!in.fmt)
        return times;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(in.fmt, packet) >= 0) {
        const AVStream* stream = in.fmt->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            times.push_back(double(packet->pts) * av_q2d(stream->time_base));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return times;
}

FileInfo Probe(const std::string& path)
{
    FileInfo info;
    OpenedFile in(path);
    if (!in.fmt)
        return info;
    info.opened = true;
    // Container duration is in AV_TIME_BASE units. An unknown or zero duration gives 0.
    info.durationSeconds = in.fmt->duration > 0 ? in.fmt->duration / double(AV_TIME_BASE) : 0;
    const AVDictionaryEntry* e = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this copies all metadata.
    while ((e = av_dict_get(in.fmt->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        info.metadata[e->key] = e->value;
    for (unsigned i = 0; i < in.fmt->nb_streams; ++i) {
        const AVStream* st = in.fmt->streams[i];
        StreamInfo s;
        s.type = av_get_media_type_string(st->codecpar->codec_type);
        s.codec = avcodec_get_name(st->codecpar->codec_id);
        s.width = st->codecpar->width;
        s.height = st->codecpar->height;
        s.sampleRate = st->codecpar->sample_rate;
        s.channels = st->codecpar->ch_layout.nb_channels;
        // A stream with no start time reports 0.
        s.startSeconds = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time * av_q2d(st->time_base);
        info.streams.push_back(s);
    }
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(in.fmt, pkt) >= 0) {
        const AVStream* st = in.fmt->streams[pkt->stream_index];
        // A packet without pts gives NaN. If it comes first, the isnan guards below let a later
        // packet overwrite it.
        double t = pkt->pts == AV_NOPTS_VALUE ? std::nan("") : pkt->pts * av_q2d(st->time_base);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++info.videoPackets;
            if (std::isnan(info.firstVideoSeconds))
                info.firstVideoSeconds = t;
            if (pkt->flags & AV_PKT_FLAG_KEY)
                info.keyFrameTimes.push_back(t);
        } else if (std::isnan(info.firstAudioSeconds)) {
            info.firstAudioSeconds = t;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return info;
}

bool DecodeFrameAt(const std::string& path, double seconds, std::vector<BYTE>* rgb, int* width, int* height)
{
    OpenedFile in(path);
    if (!in.fmt)
        return false;
    int vs = av_find_best_stream(in.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vs < 0)
        return false;
    AVStream* st = in.fmt->streams[vs];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    bool ok = false;
    if (avcodec_open2(dec, codec, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        AVFrame* best = av_frame_alloc();
        // The whole stream is decoded, and the frame closest to seconds is kept. With the strict <
        // a tie keeps the earlier frame.
        double bestDiff = 1e9;
        auto take = [&]() {
            while (avcodec_receive_frame(dec, frame) >= 0) {
                double t = frame->best_effort_timestamp * av_q2d(st->time_base);
                if (std::fabs(t - seconds) < bestDiff) {
                    bestDiff = std::fabs(t - seconds);
                    av_frame_unref(best);
                    av_frame_ref(best, frame);
                }
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(in.fmt, pkt) >= 0) {
            if (pkt->stream_index == vs)
                avcodec_send_packet(dec, pkt), take();
            av_packet_unref(pkt);
        }
        // A null packet flushes the decoder so frames it still holds are also considered.
        avcodec_send_packet(dec, nullptr);
        take();
        // A width of 0 means no frame was decoded, and the function returns false.
        if (best->width) {
            *width = best->width;
            *height = best->height;
            // The buffer has 64 spare bytes while the scaler writes, then is trimmed to exactly
            // width*height*3. Rows are packed at width*3, matching ExpectedRgb.
            rgb->assign(size_t(best->width) * best->height * 3 + 64, 0);
            SwsContext* sws = sws_getContext(best->width, best->height, AVPixelFormat(best->format), best->width,
                                             best->height, AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
            uint8_t* dst[1] = {rgb->data()};
            int dstStride[1] = {best->width * 3};
            sws_scale(sws, best->data, best->linesize, 0, best->height, dst, dstStride);
            sws_freeContext(sws);
            rgb->resize(size_t(best->width) * best->height * 3);
            ok = true;
        }
        av_frame_free(&best);
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&dec);
    return ok;
}

bool DecodeAudio(const std::string& path, std::vector<int16_t>* samples, int* rate, int* channels,
                 double* startSeconds)
{
    OpenedFile in(path);
    if (!in.fmt)
        return false;
    int as = av_find_best_stream(in.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (as < 0)
        return false;
    AVStream* st = in.fmt->streams[as];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    bool ok = avcodec_open2(dec, codec, nullptr) >= 0;
    // Returns true once the decoder opens, even if no samples come out.
    if (ok) {
        *rate = dec->sample_rate;
        *channels = dec->ch_layout.nb_channels;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto take = [&]() {
            while (avcodec_receive_frame(dec, frame) >= 0) {
                // The start time is taken from the first frame received while the output is still
                // empty.
                if (startSeconds && samples->empty())
                    *startSeconds = double(frame->best_effort_timestamp) * av_q2d(st->time_base);
                for (int i = 0; i < frame->nb_samples; ++i)
                    for (int c = 0; c < *channels; ++c) {
                        float v = 0;
                        // Output is interleaved 16-bit. S16 and U8 are read as interleaved and
                        // FLTP per channel plane. Any other format yields zeros. Example: S16
                        // -32768 gives -1.0 and then -32767.
                        if (frame->format == AV_SAMPLE_FMT_S16)
                            v = reinterpret_cast<int16_t*>(frame->data[0])[i * *channels + c] / 32768.0f;
                        else if (frame->format == AV_SAMPLE_FMT_U8)
                            v = (frame->data[0][i * *channels + c] - 128) / 128.0f;
                        else if (frame->format == AV_SAMPLE_FMT_FLTP)
                            v = reinterpret_cast<float*>(frame->data[c])[i];
                        samples->push_back(int16_t(std::clamp(v, -1.0f, 1.0f) * 32767));
                    }
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(in.fmt, pkt) >= 0) {
            if (pkt->stream_index == as)
                avcodec_send_packet(dec, pkt), take();
            av_packet_unref(pkt);
        }
        avcodec_send_packet(dec, nullptr);
        take();
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&dec);
    return ok;
}

double FirstLoudSampleSeconds(const std::string& path, int threshold)
{
    OpenedFile in(path);
    if (!in.fmt)
        return -1;
    int as = av_find_best_stream(in.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (as < 0)
        return -1;
    AVStream* st = in.fmt->streams[as];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    double found = -1;
    if (avcodec_open2(dec, codec, nullptr) >= 0) {
        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // threshold is in 16-bit units: 1000 gives 1000/32768, about 0.0305 of full scale.
        const float level = float(threshold) / 32768.0f;
        auto take = [&]() {
            while (avcodec_receive_frame(dec, frame) >= 0) {
                const int channels = frame->ch_layout.nb_channels;
                // Each frame carries its own time: the file's timing, not a count of samples.
                const double start = frame->best_effort_timestamp * av_q2d(st->time_base);
                // Only the first channel's sample is tested. Example: a frame at 0.5 s with a loud
                // sample at i = 2205 at 44100 Hz gives 0.55 s.
                for (int i = 0; i < frame->nb_samples && found < 0; ++i) {
                    float v = 0;
                    if (frame->format == AV_SAMPLE_FMT_S16)
                        v = reinterpret_cast<int16_t*>(frame->data[0])[i * channels] / 32768.0f;
                    else if (frame->format == AV_SAMPLE_FMT_U8)
                        v = (frame->data[0][i * channels] - 128) / 128.0f;
                    else if (frame->format == AV_SAMPLE_FMT_FLTP)
                        v = reinterpret_cast<float*>(frame->data[0])[i];
                    if (std::fabs(v) >= level)
                        found = start + double(i) / frame->sample_rate;
                }
                av_frame_unref(frame);
            }
        };
        // Reading stops once a loud sample is found. -1 means none was found or the file could not
        // be decoded.
        while (found < 0 && av_read_frame(in.fmt, pkt) >= 0) {
            if (pkt->stream_index == as)
                avcodec_send_packet(dec, pkt), take();
            av_packet_unref(pkt);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&dec);
    return found;
}

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    // Mismatched or empty inputs give 0. Identical inputs give 99 instead of infinity. An MSE of 1
    // gives 10*log10(65025), about 48.1 dB.
    if (a.size() != b.size() || a.empty())
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    double mse = se / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

namespace {

std::vector<BYTE> ReadHeader(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<BYTE> top(30);
    if (!f.read(reinterpret_cast<char*>(top.data()), 30))
        return {};
    uint64_t size = 0;
    std::memcpy(&size, top.data() + 16, 8);
    // Headers above 4 MiB or below the 30-byte opening give an empty vector, which callers treat
    // as unreadable.
    if (size < 30 || size > (1u << 22))
        return {};
    std::vector<BYTE> h(size);
    f.seekg(0);
    if (!f.read(reinterpret_cast<char*>(h.data()), std::streamsize(size)))
        return {};
    return h;
}

// Reads n bytes at p as a little-endian unsigned value.
uint64_t Le(const BYTE* p, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// bytes is a byte count, so a trailing odd byte is ignored. Decoding stops at the first zero code
// unit.
std::u16string Utf16(const BYTE* p, size_t bytes)
{
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        char16_t c = char16_t(Le(p + i, 2));
        if (!c)
            break;
        s.push_back(c);
    }
    return s;
}

const BYTE kEcd[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const BYTE kExt[16] = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const BYTE kEsp[16] = {0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6, 0x32, 0x43, 0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A};

// Calls f(id, body, bodySize) for each object in [p, p+size).
template <class F>
void ForEachObject(const BYTE* p, size_t size, F f)
{
    // Each object has a 24-byte opening: a 16-byte id, then its total size. The callback receives
    // the body after it.
    size_t at = 0;
    while (at + 24 <= size) {
        uint64_t len = Le(p + at + 16, 8);
        // A size under 24 or past the end stops the walk. Objects before it have already been
        // reported.
        if (len < 24 || len > size - at)
            return;
        f(p + at, p + at + 24, size_t(len - 24));
        at += size_t(len);
    }
}

}  // namespace

std::map<std::u16string, Descriptor> ReadDescriptors(const std::string& path)
{
    std::map<std::u16string, Descriptor> out;
    std::vector<BYTE> h = ReadHeader(path);
    if (h.empty())
        return out;
    ForEachObject(h.data() + 30, h.size() - 30, [&](const BYTE* id, const BYTE* body, size_t size) {
        if (std::memcmp(id, kEcd, 16) != 0 || size < 2)
            return;
        // The body is a 2-byte count, then entries of name length, UTF-16 name, 2-byte type, value
        // length and value. Lengths are in bytes.
        size_t count = Le(body, 2), at = 2;
        for (size_t i = 0; i < count && at + 2 <= size; ++i) {
            size_t nameLen = Le(body + at, 2);
            // A truncated entry ends parsing of this object. Entries already read stay in out.
            if (at + 2 + nameLen + 4 > size)
                return;
            std::u16string name = Utf16(body + at + 2, nameLen);
            Descriptor d;
            d.type = int(Le(body + at + 2 + nameLen, 2));
            size_t valueLen = Le(body + at + 2 + nameLen + 2, 2);
            const BYTE* v = body + at + 2 + nameLen + 4;
            if (at + 2 + nameLen + 4 + valueLen > size)
                return;
            d.value.assign(v, v + valueLen);
            // A repeated name keeps the last value.
            out[name] = d;
            at += 2 + nameLen + 4 + valueLen;
        }
    });
    return out;
}

std::map<int, std::u16string> ReadStreamNames(const std::string& path, std::map<int, DWORD>* bitrates)
{
    std::map<int, std::u16string> out;
    std::vector<BYTE> h = ReadHeader(path);
    if (h.empty())
        return out;
    ForEachObject(h.data() + 30, h.size() - 30, [&](const BYTE* id, const BYTE* body, size_t size) {
        if (std::memcmp(id, kExt, 16) != 0 || size < 22)
            return;
        // Sub-objects of the object matching kExt begin 22 bytes into its body.
        ForEachObject(body + 22, size - 22, [&](const BYTE* iid, const BYTE* b, size_t s) {
            if (std::memcmp(iid, kEsp, 16) != 0 || s < 64)
                return;
            // In objects matching kEsp, the stream number is at 48 and a 4-byte bitrate at 16.
            // Bitrates are recorded even for streams without names.
            int number = int(Le(b + 48, 2));
            if (bitrates)
                (*bitrates)[number] = DWORD(Le(b + 16, 4));
            // Names start at 64. Each has 2 skipped bytes and a 2-byte length before its UTF-16
            // text. With several names, the last one wins.
            size_t names = Le(b + 60, 2), at = 64;
            for (size_t i = 0; i < names && at + 4 <= s; ++i) {
                size_t len = Le(b + at + 2, 2);
                if (at + 4 + len > s)
                    return;
                out[number] = Utf16(b + at + 4, len);
                at += 4 + len;
            }
        });
    });
    return out;
}

std::vector<char> ReadAll(const std::string& path)
{
    // In one copy, not byte by byte: the tests read whole recordings often,
    // also in the sanitizer builds.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << f.rdbuf();
    // A file that cannot be opened gives an empty vector.
    const std::string text = std::move(bytes).str();
    return std::vector<char>(text.begin(), text.end());
}

void WriteAll(const std::string& path, const std::vector<char>& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are flushed when this
    // returns.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

testing::AssertionResult ToolAvailable(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The <= bound lets the segment after the last ':' be checked. Empty segments are skipped
    // rather than treated as the current directory, and an unset PATH fails.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return testing::AssertionSuccess();
        at = end + 1;
    }
    return testing::AssertionFailure() << "test setup: the program '" << program
                                       << "' (FFmpeg's command-line tools) is not on PATH; install it to run this test";
}

std::string RunCommand(const std::string& command, int* status)
{
    std::string out;
    // Only standard output is captured. If popen fails, the result is empty and status is left
    // unchanged.
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose gives the wait status in the form waitpid reports it, not a plain exit code.
    int rc = pclose(p);
    if (status)
        *status = rc;
    return out;
}

}  // namespace wmvtest
