#include "platform/media/asf_writer.h"

#include <algorithm>
#include <new>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "platform/core/text.h"
#include "platform/media/asf_audio_encoder.h"
#include "platform/media/asf_header.h"
#include "platform/media/asf_muxer.h"
#include "platform/media/asf_output_file.h"
#include "platform/media/asf_recount.h"
#include "platform/media/asf_stream_encoder.h"
#include "platform/media/asf_video_encoder.h"
#include "platform/messages/thread_error.h"

namespace media {

namespace {

// Name of the text descriptor that keeps room in the header for completing
// it after muxing; it is replaced by padding then.
const char16_t kReserveName[] = u"Vantyra/HeaderReserve";
// A descriptor's value is at most 65535 bytes of UTF-16 text.
constexpr size_t kMaxReserveBytes = 65000;
// How often the header's counts are brought up to date and the file
// flushed to the disk while writing, in sample time (100 ns).
constexpr ULONGLONG kHeaderRefreshPeriod = 2ull * 10000000;
// Readers trust the header's length only while its file size is within a
// twentieth of the file's real one; the sizes are refreshed as soon as the
// file has grown past them by a fortieth, which leaves room for the one
// block of bytes being written at any moment.
constexpr ULONGLONG kSizeLagDivisor = 40;
// How an exception inside the writer is named in its report.
constexpr const char* kWriterName = "media writer";

enum class StreamKind { Video, AudioPcm, AudioWma };

struct StreamSlot {
    CWMStreamConfig config;
    StreamKind kind = StreamKind::Video;
    WM_MEDIA_TYPE inputType{};
    std::vector<BYTE> inputFormat;
    bool hasInput = false;
    std::unique_ptr<CAsfStreamEncoder> encoder;  // while the file is written
};

bool KindOfStream(const WM_MEDIA_TYPE& t, StreamKind* kind)
{
    if (t.majortype == WMMEDIATYPE_Video && t.subtype == WMMEDIASUBTYPE_WMV2 && t.formattype == WMFORMAT_VideoInfo &&
        t.cbFormat >= sizeof(VIDEOINFOHEADER))
        *kind = StreamKind::Video;
    else if (t.majortype == WMMEDIATYPE_Audio && t.subtype == WMMEDIASUBTYPE_PCM &&
             t.formattype == WMFORMAT_WaveFormatEx && t.cbFormat >= sizeof(WAVEFORMATEX))
        *kind = StreamKind::AudioPcm;
    else if (t.majortype == WMMEDIATYPE_Audio && t.subtype == WMMEDIASUBTYPE_WMAudioV8 &&
             t.formattype == WMFORMAT_WaveFormatEx && t.cbFormat >= sizeof(WAVEFORMATEX))
        *kind = StreamKind::AudioWma;
    else
        return false;
    return true;
}

bool IsAcceptedInput(StreamKind kind, const WM_MEDIA_TYPE& type)
{
    if (kind != StreamKind::Video)
        return type.majortype == WMMEDIATYPE_Audio && type.subtype == WMMEDIASUBTYPE_PCM &&
               type.formattype == WMFORMAT_WaveFormatEx && type.cbFormat >= sizeof(WAVEFORMATEX);
    if (!(type.majortype == WMMEDIATYPE_Video) || !(type.subtype == WMMEDIASUBTYPE_RGB24) ||
        !(type.formattype == WMFORMAT_VideoInfo) || type.cbFormat < sizeof(VIDEOINFOHEADER))
        return false;
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    return vih->bmiHeader.biBitCount == 24 && vih->bmiHeader.biCompression == BI_RGB && vih->bmiHeader.biWidth > 0 &&
           vih->bmiHeader.biHeight != 0;
}

}  // namespace

struct CAsfWriter::Impl {
    enum class State { Configuring, Writing, Ended };

    explicit Impl(CThreadErrorReport* report) : errors(report) {}
    ~Impl() { DropRuntime(); }

    State state = State::Configuring;
    std::vector<StreamSlot> streams;  // in stream-number order
    std::vector<std::pair<IWMStatusCallback*, void*>> callbacks;
    std::vector<std::pair<wxString, DWORD>> attributes;
    std::string path;  // UTF-8 output path
    CThreadErrorReport* errors;
    VideoStepTimes* videoStepTimes = nullptr;
    // Declared before the muxer, which writes into it, and the encoders,
    // which write through the muxer: destroyed after both.
    CAsfOutputFile file;
    std::unique_ptr<CAsfMuxer> muxer;
    asf::HeaderFix headerFix;
    ULONGLONG nextHeaderRefresh = kHeaderRefreshPeriod;  // sample time, 100 ns
    ULONGLONG describedSize = 0;  // the file size the header gives now
    bool sinkFailureReported = false;

    HRESULT StartWriting();
    void RefreshHeaderWhenDue(ULONGLONG time);
    void RefreshSizesWhenBehind();
    HRESULT CreateEncoder(StreamSlot& slot, AVStream* stream);
    HRESULT FinishStreams();
    HRESULT FinishFile(HRESULT finished);
    asf::HeaderFix MakeHeaderFix() const;

    // The encoders, the muxer and the descriptor go; a file that never got
    // its name goes too.
    void DropRuntime()
    {
        for (auto& s : streams)
            s.encoder.reset();
        muxer.reset();
        file.Close();
    }

    // Tells every status callback; one that throws is reported, the others still hear.
    void Report(HRESULT hr)
    {
        const auto targets = callbacks;  // a callback may withdraw itself
        for (const auto& [callback, context] : targets) {
            try {
                callback->OnStatus(WMT_ERROR, hr, context);
            } catch (...) {
                ReportException();
            }
        }
    }

    // The file sink failed: told once, and nothing more is written.
    void ReportSinkFailureOnce()
    {
        if (!sinkFailureReported) {
            sinkFailureReported = true;
            Report(NS_E_FILE_WRITE);
        }
    }

    // Inside a catch block: the exception goes to the error report (its
    // owner hears of it once); the result for the call that caught it.
    HRESULT ReportException()
    {
        HRESULT hr = E_UNEXPECTED_EXCEPTION;
        try {
            throw;
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        } catch (...) {
        }
        if (errors) {
            try {
                errors->ReportCurrentException(kWriterName);
            } catch (...) {
                // Not even the report could be made: the result still says it.
            }
        }
        return hr;
    }

    // Nothing is thrown out of the writer's calls: they run on its caller's
    // threads, under the caller's lock, with the file half written.
    template <class Body>
    HRESULT Guarded(Body&& body)
    {
        try {
            return body();
        } catch (...) {
            return ReportException();
        }
    }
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
        LONGLONG frameTime =
            s.kind == StreamKind::Video ? reinterpret_cast<const VIDEOINFOHEADER*>(t->pbFormat)->AvgTimePerFrame : 0;
        fix.streamNames.push_back({s.config.GetStreamNumber(), text::ToUtf16(s.config.GetStreamName()),
                                   s.config.GetBitrate(), frameTime});
    }
    return fix;
}

HRESULT CAsfWriter::Impl::CreateEncoder(StreamSlot& slot, AVStream* stream)
{
    switch (slot.kind) {
    case StreamKind::Video:
        return CreateVideoEncoder(slot.config, *reinterpret_cast<const VIDEOINFOHEADER*>(slot.inputFormat.data()),
                                  *muxer, stream, videoStepTimes, &slot.encoder);
    case StreamKind::AudioPcm:
        return CreatePcmAudioEncoder(slot.config, *reinterpret_cast<const WAVEFORMATEX*>(slot.inputFormat.data()),
                                     *muxer, stream, &slot.encoder);
    case StreamKind::AudioWma:
        return CreateWmaAudioEncoder(slot.config, *reinterpret_cast<const WAVEFORMATEX*>(slot.inputFormat.data()),
                                     *muxer, stream, &slot.encoder);
    }
    return E_UNEXPECTED;
}

HRESULT CAsfWriter::Impl::StartWriting()
{
    muxer = std::make_unique<CAsfMuxer>(file, errors);
    HRESULT hr = muxer->Create();
    if (FAILED(hr))
        return hr;
    int64_t leadMs = 0;
    for (auto& s : streams) {
        AVStream* stream = muxer->AddStream();
        if (!stream)
            return E_OUTOFMEMORY;
        if (FAILED(hr = CreateEncoder(s, stream)))
            return hr;
        leadMs = std::max(leadMs, s.encoder->LeadMs());
    }
    // No packet is sent before the file's start: the file's clock starts as
    // long before the first sample as the earliest stream needs.
    muxer->DelayPackets(leadMs);
    // Attributes go in as text first; the header completion makes them DWORDs in place.
    for (const auto& [name, value] : attributes)
        muxer->SetAttribute(text::ToUtf8(name), std::to_string(value));
    // The reserve's value alone, (n + 1) x 2 bytes of UTF-16 for n spaces, is
    // larger than the most the completion can add, so it always fits.
    headerFix = MakeHeaderFix();
    const size_t room = asf::RoomNeeded(headerFix);
    if (room > kMaxReserveBytes)
        return NS_E_INVALID_PROFILE;
    muxer->SetAttribute(text::ToUtf8(text::FromUtf16(kReserveName)), std::string(room / 2, ' '));

    if (FAILED(hr = file.CreateTemporary(path)) || FAILED(hr = muxer->WriteHeader()))
        return hr;
    // The preroll grows by the delay, from the header's first completion on.
    if (leadMs > 0) {
        if (FAILED(hr = asf::ReadPreroll(file.Descriptor(), &headerFix.prerollMs)))
            return hr;
        headerFix.prerollMs += ULONGLONG(leadMs);
    }
    // Completed at once, so that the file is whole at any moment from now on
    // (the counts follow every few seconds); the muxer's rewrite at the end
    // is completed again.
    hr = asf::CompleteHeader(file.Descriptor(), headerFix);
    if (hr == S_FALSE)
        hr = E_UNEXPECTED;  // the reserve always leaves room
    if (FAILED(hr))
        return hr;
    // The muxer's first header leaves the file's size at 0.
    hr = asf::RefreshCounts(file.Descriptor(), asf::RefreshSync::kToDisk, &describedSize);
    if (FAILED(hr))
        return hr;
    muxer->SetAfterWrite([this] { RefreshSizesWhenBehind(); });
    return S_OK;
}

// Every kHeaderRefreshPeriod of sample time what the muxer holds goes into
// the file, the header's sizes, packet count and durations are brought up
// to it and the file is flushed to the disk, so that a file whose machine
// stops tells its length to within that period. A refresh that fails is
// tried again at the next period; it never fails the recording.
void CAsfWriter::Impl::RefreshHeaderWhenDue(ULONGLONG time)
{
    if (time < nextHeaderRefresh || file.HasFailed())
        return;
    nextHeaderRefresh = time + kHeaderRefreshPeriod;
    muxer->Flush();
    if (file.HasFailed())
        return;
    Guarded([&] { return asf::RefreshCounts(file.Descriptor(), asf::RefreshSync::kToDisk, &describedSize); });
}

// After each block the muxer writes: a writer killed between two timed
// refreshes leaves a file that has grown past the header's sizes, by up to
// two seconds of recording; readers then take the length from the bit rate
// instead. So the sizes (and with them the counts and durations) follow the
// file as it grows, without waiting for the disk.
void CAsfWriter::Impl::RefreshSizesWhenBehind()
{
    // Up to the trailer the muxer only appends.
    const ULONGLONG inFile = file.BytesWritten();
    if (file.HasFailed() || inFile <= describedSize + describedSize / kSizeLagDivisor)
        return;
    Guarded([&] { return asf::RefreshCounts(file.Descriptor(), asf::RefreshSync::kFileOnly, &describedSize); });
}

HRESULT CAsfWriter::Impl::FinishStreams()
{
    HRESULT result = S_OK;
    if (!file.HasFailed()) {
        for (auto& s : streams) {
            HRESULT hr = Guarded([&] { return s.encoder->Finish(); });
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
    }
    // The trailer rewrites the header: no refresh may read it half written.
    muxer->SetAfterWrite(nullptr);
    if (FAILED(muxer->WriteTrailer()) && SUCCEEDED(result))
        result = E_FAIL;
    if (!file.HasFailed())
        muxer->Flush();
    file.Sync();
    return result;
}

// finished: the result of the streams' and the trailer's ends.
HRESULT CAsfWriter::Impl::FinishFile(HRESULT finished)
{
    const bool failed = file.HasFailed();
    if (failed)
        ReportSinkFailureOnce();
    // Through the descriptor still open: the file may have been moved or
    // replaced under its name by now.
    headerFix.recount = failed;
    HRESULT patched = Guarded([&] { return asf::CompleteHeader(file.Descriptor(), headerFix); });
    // The reserve always leaves room: no room is a fault of this writer.
    if (patched == S_FALSE)
        patched = E_UNEXPECTED;
    DropRuntime();
    if (failed)
        return NS_E_FILE_WRITE;
    if (FAILED(patched)) {
        Report(patched);
        return patched;
    }
    // A finish that failed (an encoder's flush, the trailer) reaches the
    // owner like a failed write; the caller may ignore this result.
    if (FAILED(finished))
        Report(finished);
    return finished;
}

CAsfWriter::CAsfWriter(CThreadErrorReport* errors) : m(std::make_unique<Impl>(errors))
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
    std::vector<StreamSlot> streams;
    for (DWORD i = 0; i < profile.GetStreamCount(); ++i) {
        const CWMStreamConfig* c = profile.GetStream(i);
        const WM_MEDIA_TYPE* t = nullptr;
        c->GetMediaType(&t);
        StreamSlot s;
        s.config = *c;
        if (!KindOfStream(*t, &s.kind))
            return NS_E_INVALID_PROFILE;
        streams.push_back(std::move(s));
    }
    if (streams.empty())
        return NS_E_INVALID_PROFILE;
    std::sort(streams.begin(), streams.end(), [](const StreamSlot& a, const StreamSlot& b) {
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
    const StreamSlot& s = m->streams[input];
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
    StreamSlot& s = m->streams[input];
    if (!IsAcceptedInput(s.kind, *type))
        return NS_E_INVALID_OUTPUT_FORMAT;
    s.inputFormat.assign(type->pbFormat, type->pbFormat + type->cbFormat);
    s.inputType = *type;
    s.inputType.pUnk = nullptr;
    s.inputType.pbFormat = s.inputFormat.data();
    s.hasInput = true;
    return S_OK;
}

void CAsfWriter::SetVideoStepTimes(VideoStepTimes* times) { m->videoStepTimes = times; }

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
    HRESULT hr = CAsfOutputFile::CheckTarget(p);
    if (SUCCEEDED(hr))
        m->path = p;
    return hr;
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
    HRESULT hr = d.Guarded([&] { return d.StartWriting(); });
    if (FAILED(hr)) {
        d.DropRuntime();  // back to the configured state, no file left behind
        return hr;
    }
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
    if (d.file.HasFailed())
        return S_OK;  // already reported; nothing reaches the file any more
    BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(sample->GetBufferAndLength(&data, &length)) || !data)
        return E_POINTER;
    CAsfStreamEncoder& encoder = *d.streams[input].encoder;
    HRESULT hr = d.Guarded([&] { return encoder.Write(data, length, time, flags); });
    if (SUCCEEDED(hr))
        d.RefreshHeaderWhenDue(time);
    if (d.file.HasFailed())
        d.ReportSinkFailureOnce();
    return hr;
}

HRESULT CAsfWriter::PublishOutput(const wxString& path, OutputNameClash clash)
{
    Impl& d = *m;
    if (d.state != Impl::State::Writing)
        return NS_E_INVALID_REQUEST;
    if (path.empty())
        return E_INVALIDARG;
    return d.Guarded([&] {
        return d.file.Publish(text::ToUtf8(path), clash == OutputNameClash::Replace
                                                      ? CAsfOutputFile::NameClash::Replace
                                                      : CAsfOutputFile::NameClash::Refuse);
    });
}

BOOL CAsfWriter::IsPublished() const { return m->file.IsPublished(); }

HRESULT CAsfWriter::EndWriting()
{
    Impl& d = *m;
    if (d.state != Impl::State::Writing)
        return NS_E_INVALID_REQUEST;
    d.state = Impl::State::Ended;
    return d.FinishFile(d.FinishStreams());
}

BOOL CAsfWriter::IsWriting() const { return m->state == Impl::State::Writing; }

int CAsfWriter::GetFileError() const { return m->file.FailureError(); }

}  // namespace media
