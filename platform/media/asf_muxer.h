#pragma once
// CAsfMuxer: the container side of the writer. Lays streams, header,
// packets and trailer out as ASF through the media library's muxer, into a
// CAsfOutputFile by way of the program's own I/O callbacks; keeps the
// packets of each stream in strictly rising time.
//
// Owned by the writer; used on the writer's caller's thread only. The I/O
// callbacks run inside the muxer's calls on that thread and catch at their
// top: an exception there fails the file and reaches the error report.

#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/core/types.h"
#include "platform/media/av_handles.h"

class CThreadErrorReport;

namespace media {

class CAsfOutputFile;

// Times the writer works in: the file's clock (ms) and sample times (100 ns).
inline constexpr AVRational kMillisecondTime{1, 1000};
inline constexpr AVRational kSampleTime{1, 10000000};
// No packet written yet.
inline constexpr int64_t kNoPacketTime = INT64_MIN;

class CAsfMuxer {
public:
    // errors: where an exception in an I/O callback is reported; may be null.
    CAsfMuxer(CAsfOutputFile& file, CThreadErrorReport* errors);
    CAsfMuxer(const CAsfMuxer&) = delete;
    CAsfMuxer& operator=(const CAsfMuxer&) = delete;

    // E_OUTOFMEMORY when the muxer cannot be made.
    HRESULT Create();
    // A new stream timed in ms; null when it cannot be made.
    AVStream* AddStream();
    // A file-level attribute, stored as text by the muxer.
    void SetAttribute(const std::string& name, const std::string& value);

    // Dates every packet that much later in the file than its stream gives
    // it (ms, not negative), before the header is written: the muxer writes
    // a packet's time as its unsigned send time, and a stream whose first
    // packet comes before 0 (a compressed sound's priming samples) would
    // start the file with a send time of some 49 days. The writer makes the
    // header's preroll that much longer, so that readers take the times the
    // streams gave.
    void DelayPackets(int64_t ms) { m_delayMs = ms; }
    // Writes the header into the file. NS_E_FILE_WRITE when the file failed,
    // NS_E_INVALID_OUTPUT_FORMAT when the muxer refused the streams.
    HRESULT WriteHeader();
    // Writes the packet (its times in timeBase) and unreferences it. A time
    // not after the stream's last one is moved just after it. S_OK also
    // when the file has failed: the writer tells its owner of that itself.
    HRESULT WritePacket(AVStream* stream, AVPacket* packet, AVRational timeBase);
    // Time of the stream's last packet (ms, as the stream gave it),
    // kNoPacketTime before the first.
    int64_t LastPacketTime(const AVStream* stream) const;
    // Ends the file's data; E_FAIL when the muxer fails.
    HRESULT WriteTrailer();
    void Flush();
    // Whether a write into the file has failed.
    bool OutputFailed() const;
    // Runs after each block of bytes the muxer has put into the file, inside
    // the call that wrote it; none to stop. It must not throw.
    void SetAfterWrite(std::function<void()> afterWrite) { m_afterWrite = std::move(afterWrite); }

private:
    static int WriteCallback(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence);

    CAsfOutputFile& m_file;
    CThreadErrorReport* m_errors;
    av::OutputFormatPtr m_format;  // with its I/O context
    std::vector<int64_t> m_lastPacketTime;  // per stream index
    int64_t m_delayMs = 0;
    std::function<void()> m_afterWrite;
};

}  // namespace media
