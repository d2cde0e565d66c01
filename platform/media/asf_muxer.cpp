/*
 * Wraps the media library's ASF muxer so that it writes into a CAsfOutputFile. Create must run
 * first, because every other method uses m_format. AddStream and SetAttribute shape the file, and
 * DelayPackets is set before WriteHeader. WriteHeader installs an AVIO context whose callbacks
 * forward bytes and seeks to the file. From then on, WritePacket rescales each packet, orders it
 * and shifts it by the delay, and WriteTrailer ends the data. A file failure is kept by
 * CAsfOutputFile and read back through HasFailed rather than through the library's return codes.
 */
#include "platform/media/asf_muxer.h"

#include <cerrno>

#include "platform/media/asf_output_file.h"
#include "platform/media/media_types.h"
#include "platform/messages/thread_error.h"

namespace media {

namespace {

// Size of the AVIO buffer. The library collects bytes in it before WriteCallback sees them, so
// each callback carries up to this many bytes.
constexpr int kIoBufferSize = 1 << 16;
constexpr const char* kIoThreadName = "media writer output";

}  // namespace

CAsfMuxer::CAsfMuxer(CAsfOutputFile& file, CThreadErrorReport* errors) : m_file(file), m_errors(errors) {}

HRESULT CAsfMuxer::Create()
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "asf", nullptr) < 0 || !format)
        return E_OUTOFMEMORY;
    m_format.reset(format);
    return S_OK;
}

AVStream* CAsfMuxer::AddStream()
{
    AVStream* stream = avformat_new_stream(m_format.get(), nullptr);
    if (!stream)
        return nullptr;
    stream->time_base = kMillisecondTime;
    // resize keeps existing entries and starts new ones at kNoPacketTime. This keeps the table
    // indexed by stream->index.
    m_lastPacketTime.resize(m_format->nb_streams, kNoPacketTime);
    return stream;
}

void CAsfMuxer::SetAttribute(const std::string& name, const std::string& value)
{
    av_dict_set(&m_format->metadata, name.c_str(), value.c_str(), 0);
}

int CAsfMuxer::WriteCallback(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<CAsfMuxer*>(opaque);
    bool written = false;
    // Called from inside the media library: nothing may be thrown through it.
    try {
        // m_afterWrite runs only after a write that succeeded. A failed write returns
        // AVERROR(EIO), which the library records as an error on its I/O context.
        written = self->m_file.Write(buffer, size_t(size));
        if (written && self->m_afterWrite)
            self->m_afterWrite();
    } catch (...) {
        self->m_file.MarkFailed();
        if (self->m_errors)
            self->m_errors->ReportCurrentException(kIoThreadName);
    }
    return written ? 0 : AVERROR(EIO);
}

int64_t CAsfMuxer::SeekCallback(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<CAsfMuxer*>(opaque);
    try {
        return self->m_file.Seek(offset, whence);
    } catch (...) {
        self->m_file.MarkFailed();
        if (self->m_errors)
            self->m_errors->ReportCurrentException(kIoThreadName);
        return AVERROR(EIO);
    }
}

HRESULT CAsfMuxer::WriteHeader()
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return E_OUTOFMEMORY;
    // The write flag is 1 and there is no read callback. Once the context exists it holds the
    // buffer, so the buffer is freed here only when creation failed.
    m_format->pb = avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &WriteCallback, &SeekCallback);
    if (!m_format->pb) {
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // No time reaches the library below 0 (DelayPackets); a shift of its
    // own would move the picture away from the preroll's end.
    m_format->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    // When the file failed during the header write, that failure is what gets reported, not a
    // format refusal.
    if (avformat_write_header(m_format.get(), nullptr) < 0)
        return m_file.HasFailed() ? NS_E_FILE_WRITE : NS_E_INVALID_OUTPUT_FORMAT;
    // The flush pushes the header's buffered bytes into the file now, so that a write failure
    // shows before the first packet.
    avio_flush(m_format->pb);
    if (m_file.HasFailed() || m_format->pb->error < 0)
        return NS_E_FILE_WRITE;
    return S_OK;
}

HRESULT CAsfMuxer::WritePacket(AVStream* stream, AVPacket* packet, AVRational timeBase)
{
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    // The stored time is taken before the delay is added, so LastPacketTime gives the stream's own
    // time. Example: last 40 and pts 40 give pts 41 and last 41; with a delay of 500 ms the packet
    // is written at 541.
    int64_t& last = m_lastPacketTime[size_t(stream->index)];
    // The muxer needs strictly rising times per stream.
    if (last != kNoPacketTime && packet->pts <= last)
        packet->pts = last + 1;
    last = packet->pts;
    packet->pts += m_delayMs;
    packet->dts = packet->pts;
    packet->stream_index = stream->index;
    int r = av_interleaved_write_frame(m_format.get(), packet);
    // The packet is unreferenced whether or not the write succeeded.
    av_packet_unref(packet);
    if (m_file.HasFailed())
        return S_OK;
    return r < 0 ? E_FAIL : S_OK;
}

// stream must come from AddStream, or the index falls outside the table.
int64_t CAsfMuxer::LastPacketTime(const AVStream* stream) const { return m_lastPacketTime[size_t(stream->index)]; }

HRESULT CAsfMuxer::WriteTrailer() { return av_write_trailer(m_format.get()) < 0 ? E_FAIL : S_OK; }

void CAsfMuxer::Flush() { avio_flush(m_format->pb); }

bool CAsfMuxer::OutputFailed() const { return m_file.HasFailed(); }

}  // namespace media
