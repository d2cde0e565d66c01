#include "recording/audio/audio_stream.h"

#include <pa_linux_alsa.h>
#include <portaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/core/text.h"
#include "platform/core/thread_name.h"

// A PortAudio parameter record; for a sound-server device it points at the
// ALSA device string through the host-specific information.
struct CAudioStream::Parameters {
    PaStreamParameters pa{};
    PaAlsaStreamInfo alsa{};
    std::string deviceString;

    void Point()
    {
        if (!deviceString.empty()) {
            PaAlsa_InitializeStreamInfo(&alsa);
            alsa.deviceString = deviceString.c_str();
            pa.device = paUseHostApiSpecificDeviceSpecification;
            pa.hostApiSpecificStreamInfo = &alsa;
        }
    }
};

namespace {
// How many periods ALSA's host makes of a buffer unless told otherwise.
constexpr int kAlsaDefaultPeriods = 4;
// Playback: how long silence may follow the last frame while the device
// plays it out.
constexpr double kLongestTailSeconds = 2.0;
}  // namespace

// PortAudio calls these on the audio host's thread; no exception may cross
// back into it.
struct CAudioStreamCallbacks {
    static int Stream(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                      PaStreamCallbackFlags flags, void* user)
    {
        auto* self = static_cast<CAudioStream*>(user);
        if (!self)
            return paAbort;
        CAudioStream::CallbackTiming timing;
        // The host's times are on a clock of its own; only their difference,
        // how long ago the first frame was taken, carries over.
        if (time && time->currentTime > 0 && time->inputBufferAdcTime > 0) {
            double age = time->currentTime - time->inputBufferAdcTime;
            if (age >= 0 && age < kLongestPlausibleAge) {
                timing.known = true;
                timing.firstFrameAgeSeconds = age;
            }
        }
        timing.overflow = (flags & paInputOverflow) != 0;
        if (time && time->currentTime > 0 && time->outputBufferDacTime > 0) {
            double delay = time->outputBufferDacTime - time->currentTime;
            if (delay >= 0 && delay < kLongestPlausibleAge) {
                timing.outputDelayKnown = true;
                timing.outputDelaySeconds = delay;
            }
        }
        int result = paAbort;
        RunReportingErrors(*self->m_errors, kThreadName,
                           [&] { result = self->OnCallback(input, output, frames, timing); });
        return result;
    }

    static void Finished(void* user)
    {
        auto* self = static_cast<CAudioStream*>(user);
        if (self)
            RunReportingErrors(*self->m_errors, kThreadName, [&] { self->OnFinishedCallback(); });
    }

    static constexpr char kThreadName[] = "Audio stream";
    static constexpr double kLongestPlausibleAge = 2.0;
};

CAudioStream::CAudioStream(int userSampleFormat, int channels, double sampleRate, int framesPerBuffer)
    : m_userSampleFormat(userSampleFormat), m_channels(channels), m_sampleRate(sampleRate),
      m_framesPerBuffer(framesPerBuffer)
{
    m_enumerator = GetAudioDeviceEnumerator();
}

CAudioStream::~CAudioStream()
{
    // No callback may run into a half-destroyed object: close first.
    // (Overrides are gone by now, so the base's hooks run.)
    m_ownerThread.Check(__func__);
    if (m_stream) {
        Pa_CloseStream(m_stream);
        m_stream = nullptr;
    }
    FreeOpenState();
    m_rateConverter.reset();
    m_formatConverter.reset();
    Common::SafeRelease(m_device);
    Common::SafeRelease(m_enumerator);
}

void CAudioStream::SetError(int code)
{
    m_lastError = code;
    if (code == 0)
        m_lastErrorText.clear();
    else if (code == paNotInitialized)
        m_lastErrorText = "AudioSystem not initialized";
    else if (code == paInternalError)
        m_lastErrorText = "Internal AudioSystem error";
    else
        m_lastErrorText = text::FromUtf8(Pa_GetErrorText(code));
}

void CAudioStream::ReportErrorsTo(CThreadErrorReport& report)
{
    m_ownerThread.Check(__func__);
    m_errors = &report;
}

BOOL CAudioStream::SelectDevice(const wxString& name)
{
    m_ownerThread.Check(__func__);
    if (!m_enumerator)
        return FALSE;
    CAudioDevice* device = nullptr;
    if (FAILED(m_enumerator->GetDevice(name, &device)))
        return FALSE;
    SetDevice(device);
    device->Release();
    return TRUE;
}

BOOL CAudioStream::SetDevice(CAudioDevice* device)
{
    m_ownerThread.Check(__func__);
    if (device)
        device->AddRef();
    Common::SafeRelease(m_device);
    m_device = device;
    return TRUE;
}

std::unique_ptr<CAudioStream::Parameters> CAudioStream::BuildStreamParameters()
{
    if (!m_device || !m_enumerator)
        return nullptr;
    int index;
    CAudioDeviceOpenInfo info;
    if (!m_enumerator->FindDeviceIndex(m_device->GetName(), &index) || !m_enumerator->GetOpenInfo(index, &info))
        return nullptr;
    bool capture = m_direction == kStreamDirectionInput;
    auto p = std::make_unique<Parameters>();
    if (info.paIndex >= 0) {
        p->pa.device = info.paIndex;
    } else {
        p->deviceString = capture ? info.captureDevice : info.playbackDevice;
        if (p->deviceString.empty())
            return nullptr;  // a pure input cannot be played to
    }
    p->pa.channelCount = m_channels;
    p->pa.sampleFormat = paFloat32;
    m_deviceSampleFormat = kSampleFloat32;
    p->pa.suggestedLatency = capture ? info.inputLatency : info.outputLatency;
    p->Point();
    m_deviceRate = info.defaultRate;
    return p;
}

BOOL CAudioStream::CheckFormat()
{
    m_ownerThread.Check(__func__);
    auto p = BuildStreamParameters();
    if (!p)
        return FALSE;
    PaError result = m_direction == kStreamDirectionInput ? Pa_IsFormatSupported(&p->pa, nullptr, m_deviceRate)
                                                          : Pa_IsFormatSupported(nullptr, &p->pa, m_deviceRate);
    return result == paFormatIsSupported ? TRUE : FALSE;
}

void CAudioStream::FreeOpenState()
{
    m_inputParameters.reset();
    m_outputParameters.reset();
    std::vector<BYTE>().swap(m_silence);
}

BOOL CAudioStream::Open()
{
    m_ownerThread.Check(__func__);
    if (m_stream)
        Close();
    FreeOpenState();
    m_rateConverter.reset();
    m_formatConverter.reset();
    std::vector<BYTE>().swap(m_staging);

    auto record = BuildStreamParameters();
    if (!record || m_channels <= 0 || m_framesPerBuffer <= 0 || !(m_sampleRate > 0) || !(m_deviceRate > 0))
        return FALSE;
    bool capture = m_direction == kStreamDirectionInput;
    // The ratio is checked before it sizes anything: a user rate far from
    // the device's would first ask for absurd buffers.
    double ratio = capture ? m_sampleRate / m_deviceRate : m_deviceRate / m_sampleRate;
    if (m_deviceRate != m_sampleRate && !CSampleRateConvertor::IsRatioSupported(ratio))
        return FALSE;
    BOOL prepared = FALSE;
    try {
        prepared = PrepareBuffers(capture, ratio);
    } catch (const std::exception&) {  // memory short (bad_alloc, length_error)
    }
    if (!prepared) {
        FreeOpenState();
        m_rateConverter.reset();
        m_formatConverter.reset();
        return FALSE;
    }
    if (capture)
        m_inputParameters = std::move(record);
    else
        m_outputParameters = std::move(record);
    if (m_inputParameters)
        m_inputParameters->Point();
    if (m_outputParameters)
        m_outputParameters->Point();

    // Playback through the sound server's plugin lets PortAudio size the
    // device's periods from the latency: a fixed large period does not fit
    // the server's queue (see the enumerator's open information).
    unsigned long deviceFrames = m_framesPerBuffer;
    if (m_outputParameters && !m_outputParameters->deviceString.empty())
        deviceFrames = paFramesPerBufferUnspecified;
    // ALSA's host cuts a buffer into four periods, and a deep capture buffer
    // (audio_device.cpp) would then come in periods of a third of a second:
    // the sound server would hold that much back from every read, and from
    // the last one before a stop. Capture keeps its periods at the frames
    // per buffer, as many as the buffer holds. The setting is the host's
    // own, for every stream opened after it; streams open on one thread.
    const bool manyPeriods = m_inputParameters && m_framesPerBuffer > 0;
    if (manyPeriods)
        PaAlsa_SetNumPeriods(std::max(
            kAlsaDefaultPeriods, int(m_inputParameters->pa.suggestedLatency * m_deviceRate / m_framesPerBuffer)));
    PaError result = Pa_OpenStream(&m_stream, m_inputParameters ? &m_inputParameters->pa : nullptr,
                                   m_outputParameters ? &m_outputParameters->pa : nullptr, m_deviceRate,
                                   deviceFrames, m_streamFlags, CAudioStreamCallbacks::Stream, this);
    if (manyPeriods)
        PaAlsa_SetNumPeriods(kAlsaDefaultPeriods);
    SetError(result);
    if (result != paNoError) {
        m_stream = nullptr;
        FreeOpenState();
        m_rateConverter.reset();
        m_formatConverter.reset();
        return FALSE;
    }
    Pa_SetStreamFinishedCallback(m_stream, CAudioStreamCallbacks::Finished);
    const PaStreamInfo* info = Pa_GetStreamInfo(m_stream);
    m_outputLatencyFrames = info && m_outputParameters ? info->outputLatency * m_deviceRate : 0;
    if (!OnOpened()) {
        Close();
        return FALSE;
    }
    return TRUE;
}

// The buffers and converters of an open stream, sized once here so that the
// callback allocates nothing. FALSE when a converter refuses.
BOOL CAudioStream::PrepareBuffers(bool capture, double ratio)
{
    bool convertRate = capture ? WantsRateConverter() : m_deviceRate != m_sampleRate;
    if (capture) {
        m_silence.assign(AudioBytesPerSample(m_deviceSampleFormat) * static_cast<size_t>(m_channels) *
                             static_cast<size_t>(m_framesPerBuffer),
                         0);
        int formatFrames = m_framesPerBuffer;
        if (convertRate) {
            // Room for twice the frames: an adjusted ratio gives a few more.
            auto converted = static_cast<size_t>(std::rint(ratio * m_framesPerBuffer));
            m_rateConverter = std::make_unique<CSampleRateConvertor>(m_framesPerBuffer, m_channels, m_deviceRate,
                                                                     m_sampleRate, m_channels * converted * 2);
            if (!m_rateConverter->Init())
                return FALSE;
            formatFrames = static_cast<int>(converted) + 1;
        }
        if (m_userSampleFormat != m_deviceSampleFormat) {
            m_formatConverter = std::make_unique<CSampleFormatConvertor>(formatFrames, m_channels,
                                                                         m_deviceSampleFormat, m_userSampleFormat);
            if (!m_formatConverter->Init())
                return FALSE;
        }
    } else {
        // The user fills frames-per-buffer frames of its own rate at a time;
        // the converted frames wait until the device takes them.
        int userFrames = m_framesPerBuffer;
        if (convertRate) {
            auto converted = static_cast<size_t>(std::rint(userFrames * ratio));
            m_rateConverter = std::make_unique<CSampleRateConvertor>(userFrames, m_channels, m_sampleRate,
                                                                     m_deviceRate, m_channels * (converted + 2));
            if (!m_rateConverter->Init())
                return FALSE;
        }
        if (m_userSampleFormat != m_deviceSampleFormat) {
            m_formatConverter = std::make_unique<CSampleFormatConvertor>(userFrames, m_channels,
                                                                         m_userSampleFormat, m_deviceSampleFormat);
            if (!m_formatConverter->Init())
                return FALSE;
        }
        m_staging.assign(static_cast<size_t>(userFrames) * m_channels * 4, 0);
    }
    m_peaks.assign(m_channels, 0.0f);
    return TRUE;
}

void CAudioStream::SetRateAdjustment(double factor)
{
    if (m_rateConverter)
        m_rateConverter->SetAdjustment(factor);
}

double CAudioStream::GetConversionRatio() const
{
    return m_rateConverter ? m_rateConverter->GetAdjustedRatio() : 1.0;
}

BOOL CAudioStream::Close()
{
    m_ownerThread.Check(__func__);
    if (!m_stream)
        return TRUE;
    PaError result = Pa_CloseStream(m_stream);
    m_stream = nullptr;
    FreeOpenState();
    m_running = false;
    SetError(result);
    OnClosed();
    return TRUE;
}

BOOL CAudioStream::Start()
{
    m_ownerThread.Check(__func__);
    if (!m_stream || !OnStarting())
        return FALSE;
    m_running = false;
    m_pending = nullptr;
    m_pendingFrames = 0;
    m_userEnded = m_flushed = false;
    m_framesHanded = 0;
    m_lastFrameEnd = -1;
    if (m_rateConverter)
        m_rateConverter->Reset();
    PaError result = Pa_StartStream(m_stream);
    SetError(result);
    return result == paNoError ? TRUE : FALSE;
}

BOOL CAudioStream::Stop()
{
    m_ownerThread.Check(__func__);
    if (!m_stream)
        return FALSE;
    PaError result = Pa_StopStream(m_stream);
    // Pa_StopStream returns once the stream has stopped; the wait only guards
    // hosts that report it late. A stop that failed will not come about, and
    // the owner may hold the recorder's input lock: never wait for ever.
    if (result == paNoError || result == paStreamIsStopped)
        WaitUntilStopped(kStopWaitMs);
    SetError(result);
    m_running = false;
    if (result == paNoError)
        OnStopped();
    return result == paNoError ? TRUE : FALSE;
}

BOOL CAudioStream::Abort()
{
    if (!m_stream)
        return FALSE;
    PaError result = Pa_AbortStream(m_stream);
    SetError(result);
    if (result == paNoError)
        OnAborted();
    return result == paNoError ? TRUE : FALSE;
}

BOOL CAudioStream::WaitUntilStopped(DWORD timeoutMs) const
{
    ULONGLONG deadline = GetTickCount64Ms() + timeoutMs;
    for (;;) {
        if (IsStopped())
            return TRUE;  // an error from PortAudio counts as stopped too
        if (GetTickCount64Ms() >= deadline)
            return FALSE;
        SleepMs(10);
    }
}

BOOL CAudioStream::IsActive() const { return m_stream && Pa_IsStreamActive(m_stream) == 1 ? TRUE : FALSE; }

BOOL CAudioStream::IsStopped() const { return !m_stream || Pa_IsStreamStopped(m_stream) != 0 ? TRUE : FALSE; }

float CAudioStream::GetPeakLevel(int channel)
{
    if (!m_running)
        return 0.0f;
    CSingleLock lock(m_peaksLock);
    if (!m_peaksValid || channel < 0 || channel >= static_cast<int>(m_peaks.size()))
        return 0.0f;
    float peak = m_peaks[channel];
    m_peaks[channel] = 0.0f;
    return peak;
}

void CAudioStream::UpdatePeaks(const float* samples, unsigned long frames)
{
    CSingleLock lock(m_peaksLock);
    if (!m_peaksValid)
        return;
    int channels = static_cast<int>(m_peaks.size());
    for (unsigned long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            float v = std::fabs(samples[f * channels + c]);
            if (v > m_peaks[c])
                m_peaks[c] = v;
        }
}

int CAudioStream::OnCallback(const void* input, void* output, unsigned long frames, const CallbackTiming& timing)
{
    m_timing = timing;
    if (!m_running) {
        // The audio host's thread, named here: it is the host's own.
        SetCurrentThreadName(m_direction == kStreamDirectionInput ? "vantyra-capture" : "vantyra-play");
        {
            CSingleLock lock(m_peaksLock);
            std::fill(m_peaks.begin(), m_peaks.end(), 0.0f);
            m_peaksValid = !m_peaks.empty();
        }
        OnStarted();
        m_running = true;
    }
    if (m_direction == kStreamDirectionInput) {
        if (output && m_outputParameters)
            std::memset(output, 0, frames * m_channels * AudioBytesPerSample(m_deviceSampleFormat));
        if (!input) {
            if (m_silence.empty())
                return paContinue;
            input = m_silence.data();
            frames = m_framesPerBuffer;
        }
    }
    return Process(input, output, frames);
}

void CAudioStream::OnFinishedCallback()
{
    m_running = false;
    {
        CSingleLock lock(m_peaksLock);
        m_peaksValid = false;
    }
    OnFinished();
}

int CAudioStream::Process(const void* input, void* output, unsigned long frames)
{
    if (m_direction == kStreamDirectionInput) {
        UpdatePeaks(static_cast<const float*>(input), frames);
        const void* data = input;
        int count = static_cast<int>(frames);
        if (m_rateConverter)
            count = m_rateConverter->Convert(data, count, &data, FALSE);
        if (m_formatConverter)
            count = m_formatConverter->Convert(data, count, &data, FALSE);
        return OnInputData(data, count);
    }

    return ProcessOutput(static_cast<float*>(output), frames);
}

// Converts one buffer of the user's frames (or, after the user's end, what
// the rate converter still holds) into the pending frames. Returns the user's
// result; abort passes through at once.
int CAudioStream::RefillOutput()
{
    m_pending = nullptr;
    m_pendingFrames = 0;
    if (m_userEnded) {
        if (!m_rateConverter) {
            m_flushed = true;
            return paComplete;
        }
        const void* data = nullptr;
        m_pendingFrames = m_rateConverter->Convert(nullptr, 0, &data, TRUE);
        m_pending = static_cast<const float*>(data);
        if (m_pendingFrames == 0)
            m_flushed = true;
        return paComplete;
    }
    int userFrames = m_framesPerBuffer;
    std::memset(m_staging.data(), 0, m_staging.size());
    int result = OnOutputData(m_staging.data(), userFrames);
    if (result == paAbort)
        return result;
    if (result != paContinue)
        m_userEnded = true;
    const void* data = m_staging.data();
    int count = userFrames;
    if (m_formatConverter)
        count = m_formatConverter->Convert(data, count, &data, FALSE);
    if (m_rateConverter)
        count = m_rateConverter->Convert(data, count, &data, m_userEnded ? TRUE : FALSE);
    else if (m_userEnded)
        m_flushed = true;
    m_pending = static_cast<const float*>(data);
    m_pendingFrames = count;
    return result;
}

int CAudioStream::ProcessOutput(float* output, unsigned long frames)
{
    size_t channels = static_cast<size_t>(m_channels);
    std::memset(output, 0, frames * channels * sizeof(float));
    unsigned long written = 0;
    while (written < frames) {
        if (m_pendingFrames == 0) {
            if (m_flushed)
                break;
            if (RefillOutput() == paAbort)
                return paAbort;
            continue;
        }
        unsigned long n = std::min<unsigned long>(frames - written, static_cast<unsigned long>(m_pendingFrames));
        std::memcpy(output + written * channels, m_pending, n * channels * sizeof(float));
        m_pending += n * channels;
        m_pendingFrames -= static_cast<int>(n);
        written += n;
    }
    UpdatePeaks(output, written);
    const double handedBefore = m_framesHanded;
    m_framesHanded += double(frames);
    if (!m_flushed || m_pendingFrames > 0)
        return paContinue;
    // The host ends a completed stream by dropping what its device has not
    // played yet: the tail of the sound would be cut off. Silence follows
    // the last frame until the host says it has been heard (or, when it
    // gives no times, until its whole latency has passed).
    if (m_lastFrameEnd < 0)
        m_lastFrameEnd = handedBefore + double(written);
    const CallbackTiming& timing = m_timing;
    const double queued = timing.outputDelayKnown ? timing.outputDelaySeconds * m_deviceRate : m_outputLatencyFrames;
    const bool heard = handedBefore - queued >= m_lastFrameEnd;
    const bool tooLong = m_framesHanded - m_lastFrameEnd > kLongestTailSeconds * m_deviceRate;
    return heard || tooLong ? paComplete : paContinue;
}

int CAudioStream::OnInputData(const void*, int) { return paComplete; }

int CAudioStream::OnOutputData(void*, int) { return paComplete; }
