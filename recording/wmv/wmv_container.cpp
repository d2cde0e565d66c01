/*
 * Drives the ASF writer through one recording. InitWriter clears the state and builds the input
 * descriptions, the writer and the profile. The profile gets a video stream from the first codec
 * format deep enough for the input, and an audio stream that is compressed when a matching codec
 * exists, or PCM otherwise. InitWriter then maps the writer's inputs to the descriptions by
 * connection name, advises the sinks and begins writing. After that, WriteAudioSamples and
 * WriteVideoSample pass samples on until m_hr holds an error. Failures from every step, from
 * OnStatus and from callers go through SetError, which keeps the code and its text together. Close
 * ends the file and drops the writer but keeps the error.
 */
#include "recording/wmv/wmv_container.h"

#include <cstring>
#include <new>

using namespace media;

namespace {

const wxString kProductWord = "Vantyra";
constexpr DWORD kMaxStreamNumber = 127;
constexpr size_t kMaxConnectionName = 18;
// How an exception in the status callback is named in its report.
constexpr const char* kStatusCallbackName = "media writer status";

// Example: stream 1 gives the product word followed by "1"; the result is cut to 18 characters.
wxString ConnectionName(DWORD number)
{
    wxString name = wxString::Format("%s%d", kProductWord, int(number));
    return name.Left(kMaxConnectionName);
}

// A new audio stream of the profile that stores PCM samples as they come:
// the PCM media type, its bit rate, no buffer window, no variable bit rate.
HRESULT CreatePcmStreamConfig(const CWMProfile& profile, DWORD rate, WORD channels, WORD bits, CWMStreamConfig* config)
{
    // Bit rate example for the stream set below: 2 channels x 16 bits x 44100 Hz = 1,411,200 bits
    // per second.
    HRESULT hr = profile.CreateNewStream(WMMEDIATYPE_Audio, config);
    if (FAILED(hr))
        return hr;
    CMediaInput pcm;
    if (FAILED(hr = BuildPcmMediaType(&pcm, bits, rate, channels)) || FAILED(hr = config->SetMediaType(&pcm.mediaType)) ||
        FAILED(hr = config->SetBitrate(DWORD(channels) * bits * rate)) || FAILED(hr = config->SetBufferWindow(0)))
        return hr;
    config->SetProperty("_VBRENABLED", FALSE);  // its result is of no consequence
    return S_OK;
}

}  // namespace

CWmvContainer::CWmvContainer(HWND errorOwner) : m_threadErrors(errorOwner) {}

CWmvContainer::~CWmvContainer() { Close(); }

wxString CWmvContainer::StatusErrorText(HRESULT hr)
{
    // The cast lets the negative HRESULTs compare against the unsigned literals as bit patterns.
    switch (static_cast<DWORD>(hr)) {
    case 0x80004001u: return "WMRiter: Function is not yet implemented!";
    case 0x80004003u: return "WMRiter: Invalid pointer!";
    case 0x80004005u: return "WMRiter: Unspecified error!";
    case 0x8007000Eu: return "WMRiter: Not enough memory to complete the task!";
    case 0x80070057u: return "WMRiter: Invalid argument sent to a function!";
    case 0xC00D0018u: return "WMRiter: Error writing to a file!";
    case 0xC00D001Du: return "WMRiter: Failed to open a file!";
    case 0xC00D0025u: return "WMRiter: The requested resource is in use!";
    case 0xC00D002Bu: return "WMRiter: The request is not valid in the current state!";
    case 0xC00D002Fu: return "WMRiter: Invalid or corrupt data was encountered!";
    case 0xC00D0BBBu: return "WMRiter: The output media format is invalid!";
    case 0xC00D0BBCu: return "The object must be fully configured before audio samples can be processed!";
    case 0xC00D0BC6u: return "WMRiter: The profile is not valid!";
    case 0xC00D0BCFu: return "WMRiter: There are no more samples in the current range!";
    case 0xC00D1B5Eu: return "WMRiter: No matching element is found in the list!";
    // Every unlisted code shares this one text.
    default: return "WMRiter: Unspecified error.";
    }
}

wxString CWmvContainer::BeginWritingErrorText(HRESULT hr)
{
    if (hr == NS_E_VIDEO_CODEC_NOT_INSTALLED)
        return "BeginWriting failed: Video Codec not installed!";
    if (hr == NS_E_AUDIO_CODEC_NOT_INSTALLED)
        return "BeginWriting failed: Audio Codec not installed!";
    if (hr == NS_E_INVALID_OUTPUT_FORMAT)
        return "BeginWriting failed: Invalid Output Format!";
    if (hr == NS_E_VIDEO_CODEC_ERROR)
        return "BeginWriting failed: An unexpected error occurred with the video codec!";
    if (hr == NS_E_AUDIO_CODEC_ERROR)
        return "BeginWriting failed: An unexpected error occurred with the audio codec!";
    if (hr == E_UNEXPECTED_EXCEPTION)
        return "BeginWriting failed: An unexpected exception was raised!";
    // Any other failure code gets this generic text.
    return "BeginWriting failed: An unexpected internal error was detected!";
}

HRESULT CWmvContainer::OnStatus(DWORD status, HRESULT hr, void*)
{
    // Other statuses are ignored, and the writer always gets S_OK back.
    if (status != WMT_ERROR)
        return S_OK;
    // The code and its text together: the work thread, which polls the
    // code without the lock, reads the text once it sees the code. Should
    // the text not be made (no memory), the code alone still ends the
    // recording.
    const BOOL kept = RunReportingErrors(m_threadErrors, kStatusCallbackName, [&] {
        wxString text = StatusErrorText(hr);
        if (hr == NS_E_FILE_WRITE)
            text << '\n' << DescribeFileFailure();
        SetError(hr, text);
    });
    // The report did not finish, so only the atomic code is stored, without the text lock.
    if (!kept)
        m_hr = hr;
    return S_OK;
}

// Under the writer's own text the user learns why the file could not be
// written (a full disk, a medium that went away) and which file it is.
wxString CWmvContainer::DescribeFileFailure() const
{
    // A file error of 0 means there is no system reason, and only the quoted path is shown;
    // otherwise the C library's message for the number comes before it.
    const int error = m_pWriter ? m_pWriter->GetFileError() : 0;
    const wxString path = wxS("\"") + m_outputPath + wxS("\"");
    return error ? wxString::FromUTF8(std::strerror(error)) + wxS(": ") + path : path;
}

void CWmvContainer::SetError(HRESULT hr, const wxString& text)
{
    // The text is assigned before the code inside the lock, so a thread that sees the code and
    // then takes the lock reads the matching text.
    std::lock_guard<std::mutex> lock(m_textLock);
    m_text = text;
    m_hr = hr;
}

wxString CWmvContainer::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_textLock);
    return m_text;
}

// Used by InitWriter: the code and text survive, because Close does not touch them, while the
// writer and descriptions are dropped.
BOOL CWmvContainer::Fail(HRESULT hr, const wxString& text)
{
    SetError(hr, text);
    Close();
    return FALSE;
}

BOOL CWmvContainer::InitWriter(const BITMAPINFOHEADER* firstFrame, const wxString& outputPath, DWORD frameIntervalMs,
                               DWORD compressionFactor, DWORD quality, DWORD keyFrameSpacingSec,
                               const WAVEFORMATEX* pcm, BOOL compressAudio)
{
    // Clearing comes first because ConfigureProfile and UpdateWriterInputs stop on any code other
    // than S_OK, so a stale code would fail this set-up.
    SetError(S_OK, wxString());
    Close();
    // Reset after Close, so the report holds only exceptions from this recording onward.
    m_threadErrors.Reset();
    m_compressAudio = compressAudio;
    m_outputPath = outputPath;

    if (firstFrame) {
        // A negative height is allowed (top-down), but zero is not; nothing has been built yet, so
        // no Fail is needed.
        if (firstFrame->biWidth <= 0 || firstFrame->biHeight == 0 || firstFrame->biBitCount == 0) {
            SetError(E_INVALIDARG, "Unable to prepare recorder!");
            return FALSE;
        }
        m_videoWidth = DWORD(firstFrame->biWidth);
        m_videoHeight = DWORD(firstFrame->biHeight < 0 ? -firstFrame->biHeight : firstFrame->biHeight);
        m_videoBits = firstFrame->biBitCount;
        m_pVideoInput.reset(new (std::nothrow) CMediaInput);
        if (!m_pVideoInput)
            return Fail(E_OUTOFMEMORY, wxString());
        HRESULT hr = BuildVideoMediaType(m_pVideoInput.get(), firstFrame, frameIntervalMs);
        if (FAILED(hr))
            return Fail(hr, "Unable to create VideoImput!");
    }
    // A null firstFrame with a pcm block gives a sound-only recording.
    if (pcm) {
        m_pAudioInput.reset(new (std::nothrow) CMediaInput);
        if (!m_pAudioInput)
            return Fail(E_OUTOFMEMORY, wxString());
        HRESULT hr = BuildAudioMediaType(m_pAudioInput.get(), pcm->wBitsPerSample, pcm->nSamplesPerSec, pcm->nChannels);
        if (FAILED(hr))
            return Fail(hr, "Unable to create AudioImput!");
    }

    // The writer reports its exceptions into m_threadErrors, which the header declares before the
    // writer so that it outlives it.
    m_pWriter.reset(new (std::nothrow) CAsfWriter(&m_threadErrors));
    if (!m_pWriter)
        return Fail(E_OUTOFMEMORY, "Failed to Create WMWriter!");
    // The step times are handed over before the profile and the streams are made.
    m_pWriter->SetVideoStepTimes(m_pVideoStepTimes);
    m_pProfile.reset(new (std::nothrow) CWMProfile);
    if (!m_pProfile)
        return Fail(E_OUTOFMEMORY, "Failed to create empty WMProfile!");
    HRESULT hr = ConfigureProfile(compressionFactor, quality, keyFrameSpacingSec, frameIntervalMs);
    if (FAILED(hr))
        return Fail(hr, "Failed to update WMProfile!");
    hr = m_pWriter->SetProfile(*m_pProfile);
    if (FAILED(hr))
        return Fail(hr, "Failed to set profile!");
    m_pWriterAdvanced = m_pWriter->QueryAdvanced();
    if (!m_pWriterAdvanced)
        return Fail(E_NOINTERFACE, "Failed to create WMWriterAdvanced!");
    hr = m_pWriterAdvanced->SetLiveSource(TRUE);
    if (FAILED(hr))
        return Fail(hr, wxString::Format("Failed to set LiveSource (m_hLastError=0x%08x) File: %s ,Line Number:%d",
                                         unsigned(hr), __FILE__, __LINE__));
    hr = m_pWriterAdvanced->SetSyncTolerance(6000);
    if (FAILED(hr))
        return Fail(hr, wxString::Format("Failed to SetSyncTolerance (m_hLastError=0x%08x) File: %s ,Line Number:%d",
                                         unsigned(hr), __FILE__, __LINE__));
    hr = UpdateWriterInputs();
    if (FAILED(hr))
        return Fail(hr, "Failed to update writer inputs!");
    // Checked only after the inputs are set, so this failure still goes through Fail and Close.
    if (outputPath.empty())
        return Fail(E_INVALIDARG, "Failed to convert output file name to wide character string!");
    hr = m_pWriter->SetOutputFilename(outputPath);
    if (FAILED(hr))
        return Fail(hr, "Failed to set output filename!");
    // The sinks are advised after the filename and before BeginWriting, with this container as
    // both arguments, so OnStatus hears about writing errors.
    hr = AdviseWriterSinks(SinkAdvice::Advise);
    if (FAILED(hr))
        return Fail(hr, "Failed to set writer callback!");
    if (m_pVideoInput) {
        // The format block is the VIDEOINFOHEADER that BuildVideoMediaType stored; the results of
        // both attribute calls are not checked.
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_pVideoInput->mediaType.pbFormat);
        LONG height = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
        m_pWriter->SetAttributeDWORD(0, "WM/VideoWidth", DWORD(vih->bmiHeader.biWidth));
        m_pWriter->SetAttributeDWORD(0, "WM/VideoHeight", DWORD(height));
    }
    hr = m_pWriter->BeginWriting();
    if (FAILED(hr))
        return Fail(hr, BeginWritingErrorText(hr));
    return TRUE;
}

HRESULT CWmvContainer::ConfigureProfile(DWORD factor, DWORD quality, DWORD keyFrameSpacingSec, DWORD intervalMs)
{
    // An error recorded meanwhile, by OnStatus or SetError, is returned instead of building on it.
    if (GetHResult() != S_OK)
        return GetHResult();
    HRESULT hr = S_OK;
    if (m_pVideoInput) {
        hr = AddVideoStream(factor, quality, keyFrameSpacingSec, intervalMs);
        if (FAILED(hr))
            return hr;
    }
    if (m_pAudioInput) {
        const WAVEFORMATEX* wfx = m_pAudioInput->audioFormat;
        DWORD number = 0;
        wxString connection;
        // Starting from E_FAIL sends the PCM branch when no compression was asked for;
        // m_audioCompressed records whether a compressed stream was really added.
        hr = E_FAIL;
        if (m_compressAudio)
            hr = AddCompressedAudioStream(wfx->nSamplesPerSec, wfx->nChannels, wfx->wBitsPerSample, &number, &connection);
        m_audioCompressed = SUCCEEDED(hr);
        if (FAILED(hr))
            hr = AddPcmAudioStream(&number, &connection);  // the search's own error is dropped
        if (FAILED(hr))
            return hr;
        m_pAudioInput->inputNumber = number;
        m_pAudioInput->connectionName = connection;
    }
    return hr;
}

HRESULT CWmvContainer::ConfigureStreamConfig(CWMStreamConfig& config, const wxString& streamName,
                                             const wxString& connectionName, DWORD bitrate, const WM_MEDIA_TYPE* type)
{
    CWMStreamConfig scratch;
    // The scratch stream only supplies a fresh stream number for this major type and is never
    // added to the profile.
    HRESULT hr = m_pProfile->CreateNewStream(type->majortype, &scratch);
    if (FAILED(hr))
        return hr;
    // The chain stops at the first failing setter and returns its code.
    if (FAILED(hr = config.SetStreamNumber(scratch.GetStreamNumber())) || FAILED(hr = config.SetStreamName(streamName)) ||
        FAILED(hr = config.SetConnectionName(connectionName)) || FAILED(hr = config.SetBitrate(bitrate)) ||
        FAILED(hr = config.SetMediaType(type)))
        return hr;
    return S_OK;
}

HRESULT CWmvContainer::FinishStream(CWMStreamConfig& config, DWORD* number, wxString* connection)
{
    HRESULT hr = m_pProfile->AddStream(config);
    if (FAILED(hr))
        return hr;
    // The profile has assigned the number by now; numbers above 127 are refused.
    DWORD n = config.GetStreamNumber();
    if (n > kMaxStreamNumber)
        return E_FAIL;
    wxString name = ConnectionName(n);
    // The provisional connection name ("Video" or "Audio") is replaced by the numbered name, and
    // the stream is reconfigured. UpdateWriterInputs later matches that name against the writer's
    // inputs.
    if (FAILED(hr = config.SetConnectionName(name)) || FAILED(hr = m_pProfile->ReconfigStream(config)))
        return hr;
    *number = n;
    *connection = name;
    return S_OK;
}

HRESULT CWmvContainer::AddVideoStream(DWORD factor, DWORD quality, DWORD keyFrameSpacingSec, DWORD intervalMs)
{
    CWMCodecInfo codecs;
    const auto* input = reinterpret_cast<const VIDEOINFOHEADER*>(m_pVideoInput->mediaType.pbFormat);
    CWMStreamConfig config;
    bool found = false;
    HRESULT hr = S_OK;
    // Counts codecs down from count - 1 to 0; the post-decrement test ends the unsigned loop at 0
    // without wrapping. Example: a count of 3 visits 2, 1, 0.
    for (DWORD codec = codecs.GetCodecInfoCount(WMMEDIATYPE_Video); codec-- > 0 && !found;) {
        DWORD formats = codecs.GetCodecFormatCount(WMMEDIATYPE_Video, codec);
        for (DWORD f = 0; f < formats && !found; ++f) {
            // config is overwritten for each format, so after the search it holds the matching
            // format.
            if (FAILED(hr = codecs.GetCodecFormat(WMMEDIATYPE_Video, codec, f, &config)))
                return hr;
            const WM_MEDIA_TYPE* type = nullptr;
            config.GetMediaType(&type);
            // A format matches when it is VideoInfo, large enough, and at least as deep as the
            // input (24 bits for the engine's buffers).
            if (type->formattype == WMFORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER) &&
                reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biBitCount >= input->bmiHeader.biBitCount)
                found = true;
        }
    }
    if (!found)
        return NS_E_VIDEO_CODEC_NOT_INSTALLED;

    const WM_MEDIA_TYPE* chosen = nullptr;
    config.GetMediaType(&chosen);
    // A shallow copy whose pbFormat is repointed below at the local vih, so the codec's own block
    // is left unchanged.
    WM_MEDIA_TYPE type = *chosen;
    VIDEOINFOHEADER vih;
    std::memcpy(&vih, chosen->pbFormat, sizeof vih);
    vih.rcSource.right = input->rcSource.right;
    vih.rcSource.bottom = input->rcSource.bottom;
    vih.rcTarget.right = input->rcTarget.right;
    vih.rcTarget.bottom = input->rcTarget.bottom;
    // BuildVideoMediaType makes both rectangles equal, so the input's width and signed height are
    // normally used.
    bool sameSize = input->rcSource.Width() == input->rcTarget.Width() && input->rcSource.Height() == input->rcTarget.Height();
    vih.bmiHeader.biWidth = sameSize ? input->bmiHeader.biWidth : input->rcTarget.right;
    vih.bmiHeader.biHeight = sameSize ? input->bmiHeader.biHeight : input->rcTarget.bottom;
    vih.AvgTimePerFrame = input->AvgTimePerFrame;
    // bits x height x width / factor x (1000 / interval) + 1024, in this order,
    // computed wide and capped so that huge frames do not wrap.
    ULONGLONG rate = ULONGLONG(input->bmiHeader.biBitCount) * ULONGLONG(vih.bmiHeader.biHeight < 0 ? -vih.bmiHeader.biHeight : vih.bmiHeader.biHeight) *
                     ULONGLONG(vih.bmiHeader.biWidth) / (factor ? factor : 1) * (intervalMs ? 1000 / intervalMs : 0) + 1024;
    // Example: 24 bits, 1920 x 1080, factor 10, 40 ms gives 49,766,400 / 10 = 4,976,640, then x 25
    // = 124,416,000, then + 1024 = 124,417,024. An interval above 1000 ms gives a 1000 / interval
    // of 0, and so a rate of 1024.
    vih.dwBitRate = rate > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(rate);
    type.pbFormat = reinterpret_cast<BYTE*>(&vih);
    type.cbFormat = sizeof vih;

    if (FAILED(hr = config.SetQuality(quality)) ||
        FAILED(hr = config.SetMaxKeyFrameSpacing(LONGLONG(keyFrameSpacingSec) * 10000000)))
        return hr;
    if (FAILED(hr = ConfigureStreamConfig(config, "Video Stream", "Video", vih.dwBitRate, &type)))
        return hr;
    if (FAILED(hr = config.SetBufferWindow(0)))
        return hr;
    DWORD maxComplexity = 0;
    // The maximum is read from codec index 0, not from the codec chosen above; a failed read or a
    // zero gives 4.
    if (FAILED(codecs.GetCodecProp(WMMEDIATYPE_Video, 0, "_COMPLEXITYEXMAX", &maxComplexity)) || maxComplexity == 0)
        maxComplexity = 4;
    // Example: a maximum of 4 gives a step of 25, so factor 50 sets complexity 2; a maximum above
    // 100 gives a step of 0 and a complexity of 0. The result of SetProperty is not checked.
    DWORD step = 100 / maxComplexity;
    config.SetProperty("_COMPLEXITYEX", step ? factor / step : 0);
    DWORD number = 0;
    wxString connection;
    if (FAILED(hr = FinishStream(config, &number, &connection)))
        return hr;
    m_pVideoInput->inputNumber = number;
    m_pVideoInput->connectionName = connection;
    return S_OK;
}

HRESULT CWmvContainer::AddCompressedAudioStream(DWORD rate, WORD channels, WORD bits, DWORD* number, wxString* connection)
{
    CWMCodecInfo codecs;
    CWMStreamConfig config;
    HRESULT hr = S_OK;
    bool found = false;
    DWORD codecCount = codecs.GetCodecInfoCount(WMMEDIATYPE_Audio);
    // Unlike the video search, codecs are tried from index 0 upward.
    for (DWORD codec = 0; codec < codecCount && !found; ++codec) {
        // A format with more bits than the input is no match when the
        // encoder cannot be fed the input's samples: the start would fail.
        if (!codecs.TakesPcmInput(codec, bits))
            continue;
        DWORD formats = codecs.GetCodecFormatCount(WMMEDIATYPE_Audio, codec);
        for (DWORD f = 0; f < formats && !found; ++f) {
            if (FAILED(hr = codecs.GetCodecFormat(WMMEDIATYPE_Audio, codec, f, &config)))
                return hr;
            const WM_MEDIA_TYPE* type = nullptr;
            config.GetMediaType(&type);
            // Any format that is not WaveFormatEx aborts the whole search, and ConfigureProfile
            // then falls back to PCM.
            if (!(type->formattype == WMFORMAT_WaveFormatEx) || type->cbFormat < sizeof(WAVEFORMATEX))
                return E_FAIL;
            const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
            // The rate and channel count must match exactly; the bit depth may be higher.
            if (wfx->nSamplesPerSec == rate && wfx->nChannels == channels && wfx->wBitsPerSample >= bits)
                found = true;
        }
    }
    if (!found)
        return NS_E_AUDIO_CODEC_NOT_INSTALLED;
    const WM_MEDIA_TYPE* type = nullptr;
    config.GetMediaType(&type);
    WM_MEDIA_TYPE copy = *type;
    // The format is copied so that copy.pbFormat points at a block that lives through
    // ConfigureStreamConfig.
    std::vector<BYTE> format(type->pbFormat, type->pbFormat + type->cbFormat);
    copy.pbFormat = format.data();
    // The bit rate is the format's bytes per second x 8.
    DWORD bitrate = reinterpret_cast<const WAVEFORMATEX*>(format.data())->nAvgBytesPerSec * 8;
    if (FAILED(hr = ConfigureStreamConfig(config, "Audio Stream", "Audio", bitrate, &copy)))
        return hr;
    return FinishStream(config, number, connection);
}

HRESULT CWmvContainer::AddPcmAudioStream(DWORD* number, wxString* connection)
{
    const WAVEFORMATEX* in = m_pAudioInput->audioFormat;
    CWMStreamConfig config;
    // The PCM stream takes its number from CreateNewStream itself and skips ConfigureStreamConfig.
    HRESULT hr = CreatePcmStreamConfig(*m_pProfile, in->nSamplesPerSec, in->nChannels, in->wBitsPerSample, &config);
    if (FAILED(hr))
        return hr;
    return FinishStream(config, number, connection);
}

HRESULT CWmvContainer::UpdateWriterInputs()
{
    if (GetHResult() != S_OK)
        return GetHResult();
    DWORD count = 0;
    HRESULT hr = m_pWriter->GetInputCount(&count);
    if (FAILED(hr))
        return hr;
    // Each writer input whose connection name matches a description gets that description's media
    // type. inputNumber switches from the stream number to the writer's input index, and unmatched
    // inputs are left alone.
    for (DWORD i = 0; i < count; ++i) {
        CWMInputProps props;
        if (FAILED(hr = m_pWriter->GetInputProps(i, &props)))
            return hr;
        for (CMediaInput* input : {m_pVideoInput.get(), m_pAudioInput.get()}) {
            if (input && props.connectionName == input->connectionName) {
                input->inputNumber = i;
                if (FAILED(hr = m_pWriter->SetInputProps(i, &input->mediaType)))
                    return hr;
            }
        }
    }
    return S_OK;
}

HRESULT CWmvContainer::AdviseWriterSinks(SinkAdvice advice)
{
    // E_POINTER when InitWriter has not reached the advanced interface.
    if (!m_pWriterAdvanced)
        return E_POINTER;
    DWORD sinks = m_pWriterAdvanced->GetSinkCount();
    for (DWORD i = 0; i < sinks; ++i) {
        // Stops at the first sink that fails and returns its code.
        HRESULT hr = advice == SinkAdvice::Advise ? m_pWriterAdvanced->AdviseSink(i, this, this)
                                                  : m_pWriterAdvanced->UnadviseSink(i, this);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

BOOL CWmvContainer::WriteAudioSamples(ULONGLONG time, const BYTE* data, DWORD bytes)
{
    if (GetHResult() != S_OK)
        return FALSE;
    // Zero bytes, no audio input or no writer count as success and write nothing.
    if (bytes == 0 || !m_pAudioInput || !m_pWriter)
        return TRUE;
    INSSBuffer* sample = nullptr;
    HRESULT hr = m_pWriter->AllocateSample(bytes, &sample);
    if (FAILED(hr)) {
        SetError(hr, "Unable to Allocate Memory!");
        return FALSE;
    }
    BYTE* buffer = nullptr;
    DWORD length = 0;
    hr = sample->GetBufferAndLength(&buffer, &length);
    if (FAILED(hr)) {
        sample->Release();
        SetError(hr, "Unable to Lock Buffer!");
        return FALSE;
    }
    // Copies length bytes, the size that the allocated sample reports.
    std::memcpy(buffer, data, length);
    // A sample at time 0 is flagged as a discontinuity; the local reference is dropped whether or
    // not the write succeeds.
    hr = m_pWriter->WriteSample(m_pAudioInput->inputNumber, time, time == 0 ? WM_SF_DISCONTINUITY : 0, sample);
    sample->Release();
    if (FAILED(hr)) {
        SetError(hr, "Unable to Write Frame!");
        return FALSE;
    }
    // A failed file write is reported through OnStatus during the call.
    return GetHResult() == S_OK;
}

BOOL CWmvContainer::WriteVideoSample(ULONGLONG time, DWORD flags, INSSBuffer* frame)
{
    // Unlike audio, a missing video input or writer is a failure.
    if (GetHResult() != S_OK || !m_pVideoInput || !m_pWriter)
        return FALSE;
    HRESULT hr = m_pWriter->WriteSample(m_pVideoInput->inputNumber, time, flags, frame);
    if (FAILED(hr)) {
        SetError(hr, "Unable to Write Frame!");
        return FALSE;
    }
    // A failure reported through OnStatus during the write also gives FALSE.
    return GetHResult() == S_OK;
}

HRESULT CWmvContainer::PublishOutputFile(const wxString& path, media::OutputNameClash clash)
{
    // Only while the writer is writing; m_outputPath changes only on success, so
    // DescribeFileFailure names the published file.
    if (!m_pWriter || !m_pWriter->IsWriting())
        return media::NS_E_INVALID_REQUEST;
    const HRESULT hr = m_pWriter->PublishOutput(path, clash);
    if (SUCCEEDED(hr))
        m_outputPath = path;
    return hr;
}

void CWmvContainer::Close()
{
    if (m_pWriter) {
        // EndWriting comes before the sinks are withdrawn, so its final error still reaches
        // OnStatus.
        if (m_pWriter->IsWriting())
            m_pWriter->EndWriting();  // a failed write is reported through OnStatus
        if (m_pWriterAdvanced)
            AdviseWriterSinks(SinkAdvice::Unadvise);
    }
    // The advanced pointer is cleared before the writer it belongs to is destroyed. The code,
    // text, path, sizes and m_audioCompressed are kept, and a second call finds no writer and only
    // resets.
    m_pProfile.reset();
    m_pWriterAdvanced = nullptr;
    m_pWriter.reset();
    m_pVideoInput.reset();
    m_pAudioInput.reset();
    m_compressAudio = FALSE;
}
