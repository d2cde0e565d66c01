#pragma once
// CAsfWriter: writes one ASF file from uncompressed inputs, speaking the
// writer protocol the recording code expects (a profile of numbered streams,
// inputs matched by connection name, samples timed in 100-ns units,
// HRESULT results). Video is encoded as WMV2 from 24-bit bottom-up BGR
// frames; audio is stored as PCM or encoded as WMA v2, as the profile says.
// The jobs live apart: the output file's life (asf_output_file.h), the
// container (asf_muxer.h), each stream's encoding (asf_video_encoder.h,
// asf_audio_encoder.h) and the header completion (asf_header.h).
//
// Threads: not thread-safe; the caller serialises every call (the engine's
// writer lock). The writer starts no thread of its own, and its encoders
// run single-threaded. Status callbacks run synchronously inside the call
// that found the problem (a failed file write inside WriteSample or
// EndWriting), on the caller's thread.
//
// Nothing is thrown out of the writer's calls or out of the callbacks the
// media library makes into it: an exception there (a status callback's
// included) is reported to the CThreadErrorReport given at construction,
// whose owner window hears of it once, and the call it happened in returns
// E_OUTOFMEMORY or E_UNEXPECTED_EXCEPTION.
//
// The file is written under a temporary name in the output folder and takes
// its name only when the caller publishes it (once the recording really
// runs): a writer ended before that leaves no file behind and never
// replaces an existing one. From BeginWriting on the file is a whole ASF
// file at any moment: its header is complete at once, its sizes, packet
// count and durations follow the file as it grows (never more than a
// fortieth behind it), and every two seconds of sample time they are brought
// up to date and the file flushed to the disk, so a writer that is killed,
// or whose machine stops, leaves a file that tells its length.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "platform/media/media_types.h"
#include "platform/media/ns_buffer.h"
#include "platform/media/wm_profile.h"

class CThreadErrorReport;

namespace media {

class IWMStatusCallback {
public:
    // status WMT_ERROR with the failure's HRESULT; context as given to AdviseSink.
    virtual HRESULT OnStatus(DWORD status, HRESULT hr, void* context) = 0;

protected:
    virtual ~IWMStatusCallback() = default;
};

// The writer's advanced settings and its sinks (one file sink).
class IWMWriterAdvanced {
public:
    virtual HRESULT SetLiveSource(BOOL live) = 0;
    virtual HRESULT SetSyncTolerance(DWORD ms) = 0;
    virtual DWORD GetSinkCount() = 0;
    virtual HRESULT AdviseSink(DWORD sink, IWMStatusCallback* callback, void* context) = 0;
    virtual HRESULT UnadviseSink(DWORD sink, IWMStatusCallback* callback) = 0;

protected:
    virtual ~IWMWriterAdvanced() = default;
};

// CPU time the video input's pictures have taken so far, for the
// benchmarks' figures: their conversion into the encoder's colours, and
// their encoding with the writing of the file. Added to by the writer's
// caller's thread, read by any.
struct VideoStepTimes {
    std::atomic<std::uint64_t> pictures{0};
    std::atomic<std::uint64_t> convertNs{0};
    std::atomic<std::uint64_t> encodeNs{0};
};

// What publishing the output file does when its name is taken.
enum class OutputNameClash { Refuse, Replace };

// What a writer input accepts: the connection name of its stream and the
// uncompressed media type set for it (none until SetInputProps).
struct CWMInputProps {
    wxString connectionName;
    MediaGuid majorType{};
    const WM_MEDIA_TYPE* mediaType = nullptr;
};

class CAsfWriter final : public IWMWriterAdvanced {
public:
    // errors: where exceptions caught inside the writer are reported (not
    // owned; it must outlive the writer); null to report them only as results.
    explicit CAsfWriter(CThreadErrorReport* errors = nullptr);
    ~CAsfWriter() override;
    CAsfWriter(const CAsfWriter&) = delete;
    CAsfWriter& operator=(const CAsfWriter&) = delete;

    // Streams are numbered 1..n in the file; inputs follow the profile's order.
    HRESULT SetProfile(const CWMProfile& profile);
    HRESULT GetInputCount(DWORD* count) const;
    HRESULT GetInputProps(DWORD input, CWMInputProps* props) const;
    // Video: WMMEDIASUBTYPE_RGB24 with a VIDEOINFOHEADER; audio: PCM 8/16-bit WAVEFORMATEX.
    HRESULT SetInputProps(DWORD input, const WM_MEDIA_TYPE* type);
    // Where the video input's step times go (not owned; it must outlive the
    // writer); before BeginWriting. None by default.
    void SetVideoStepTimes(VideoStepTimes* times);

    IWMWriterAdvanced* QueryAdvanced() { return this; }
    HRESULT SetLiveSource(BOOL live) override;
    HRESULT SetSyncTolerance(DWORD ms) override;
    DWORD GetSinkCount() override { return 1; }
    HRESULT AdviseSink(DWORD sink, IWMStatusCallback* callback, void* context) override;
    HRESULT UnadviseSink(DWORD sink, IWMStatusCallback* callback) override;

    // Checks that the folder exists and can take a new file; creates nothing.
    // The file is made there, under a temporary name, at BeginWriting.
    HRESULT SetOutputFilename(const wxString& path);
    // A file-level (stream 0) 4-byte attribute, stored as a DWORD in the header.
    HRESULT SetAttributeDWORD(WORD stream, const wxString& name, DWORD value);

    HRESULT BeginWriting();
    HRESULT AllocateSample(DWORD size, INSSBuffer** sample);
    // time in 100 ns; flags WM_SF_CLEANPOINT (key frame) and WM_SF_DISCONTINUITY.
    // A picture is taken in at once but encoded when the next one comes (or
    // at EndWriting): it becomes a key frame when asked for, or when the next
    // one would otherwise lie more than the key-frame spacing after the last
    // key frame.
    // A failed file write is reported to the status callbacks (NS_E_FILE_WRITE)
    // and the sample, like every later one, is dropped.
    HRESULT WriteSample(DWORD input, ULONGLONG time, DWORD flags, INSSBuffer* sample);
    // Flushes the encoders, finishes the file and completes its header. A
    // file that was never published is removed.
    HRESULT EndWriting();

    // While writing: gives the file the name path (in the output folder).
    // Refuse: E_FILE_EXISTS when anything has that name, a link included,
    // and nothing is replaced; Replace: a file of that name is replaced.
    // NS_E_FILE_OPEN_FAILED when the name cannot be taken otherwise. Once
    // published the file keeps its name.
    HRESULT PublishOutput(const wxString& path, OutputNameClash clash);
    BOOL IsPublished() const;

    BOOL IsWriting() const;
    // The system's error number (errno) of the file write that failed,
    // 0 while none has or when the failure has no such number.
    int GetFileError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace media
