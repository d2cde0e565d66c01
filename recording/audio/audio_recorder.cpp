#include "recording/audio/audio_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <wx/filefn.h>

#include "platform/core/text.h"

namespace {
constexpr char kStartFailedText[] = "Unable to start The Sound Recorder!";
constexpr char kWriteFailedText[] = "Unable to write audio data!";
}  // namespace

// --- one input -----------------------------------------------------------

CAudioRecorderInput::CAudioRecorderInput(DWORD ringSize, int channels, double sampleRate, int framesPerBuffer)
    : CAudioInStream(kSampleFloat32, channels, sampleRate, framesPerBuffer)
{
    m_ring.reset(new (std::nothrow) CAudioRingBuffer);
    if (m_ring && !m_ring->Init(ringSize, static_cast<DWORD>(AudioBytesPerSample(kSampleFloat32) * channels)))
        m_ring.reset();
}

CAudioRecorderInput::~CAudioRecorderInput()
{
    // Close while this object's overrides still exist.
    Close();
}

void CAudioRecorderInput::TakePendingFlush()
{
    if (m_flushPending.exchange(false) && m_ring)
        m_ring->Flush();
}

DWORD CAudioRecorderInput::ReadData(void* destination, DWORD bytes)
{
    CSingleLock lock(m_inputLock);
    TakePendingFlush();
    return m_ring ? m_ring->Read(destination, bytes) : 0;
}

DWORD CAudioRecorderInput::GetBytesWaiting()
{
    CSingleLock lock(m_inputLock);
    TakePendingFlush();
    return m_ring ? m_ring->GetBytesWaiting() : 0;
}

void CAudioRecorderInput::OnStarted()
{
    m_bytesPerFrame = static_cast<DWORD>(AudioBytesPerSample(GetUserSampleFormat()) * GetChannels());
}

void CAudioRecorderInput::Flush()
{
    CSingleLock lock(m_inputLock);
    m_flushPending.store(false);
    if (m_ring)
        m_ring->Flush();
}

int CAudioRecorderInput::OnInputData(const void* samples, int frames)
{
    // After a removal the server feeds the stream from another source.
    if (m_vanished)
        return kAudioContinue;
    CSingleLock lock(m_inputLock);
    TakePendingFlush();
    if (m_ring && frames > 0)
        m_ring->Write(samples, static_cast<DWORD>(frames) * m_bytesPerFrame);
    return kAudioContinue;
}

void CAudioRecorderInput::OnFinished() { m_flushPending.store(true); }

// --- recorder ------------------------------------------------------------

CAudioRecorder::CAudioRecorder(double sampleRate) : m_sampleRate(sampleRate) {}

CAudioRecorder::~CAudioRecorder()
{
    Stop(AudioStop::Now);
    CSingleLock lock(m_inputLock);
    m_inputs.clear();
}

void CAudioRecorder::SetClock(IAudioClock* clock)
{
    m_ownerThread.Check(__func__);
    m_clock = clock ? clock : &m_systemClock;
}

void CAudioRecorder::SetError(HRESULT code, const char* text)
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    m_errorCode = code;
    m_messageText = text;
}

HRESULT CAudioRecorder::GetErrorCode()
{
    {
        std::lock_guard<std::mutex> lock(m_errorLock);
        if (m_errorCode != S_OK)
            return m_errorCode;
    }
    return m_threadErrors.GetCode();
}

wxString CAudioRecorder::GetErrorText()
{
    {
        std::lock_guard<std::mutex> lock(m_errorLock);
        if (m_errorCode != S_OK)
            return m_messageText;
    }
    return m_threadErrors.GetText();
}

DWORD CAudioRecorder::GetBlockSize() const
{
    auto framesPerPeriod = static_cast<DWORD>(std::rint(m_sampleRate) * kMixerPeriodMs / 1000);
    return 4 * static_cast<DWORD>(m_channels) * framesPerPeriod * 4;
}

CAudioRecorder::InputTable::iterator CAudioRecorder::FindInput(const wxString& name)
{
    return std::find_if(m_inputs.begin(), m_inputs.end(), [&](const auto& e) { return e.first == name; });
}

std::vector<wxString> CAudioRecorder::GetInputNames()
{
    CSingleLock lock(m_inputLock);
    std::vector<wxString> names;
    for (auto& e : m_inputs)
        names.push_back(e.first);
    return names;
}

BOOL CAudioRecorder::IsInputOpen(const wxString& name)
{
    CSingleLock lock(m_inputLock);
    auto it = FindInput(name);
    return it != m_inputs.end() && it->second && !it->second->HasVanished() ? TRUE : FALSE;
}

BOOL CAudioRecorder::Start(AudioDataCallback callback, void* user)
{
    m_ownerThread.Check(__func__);
    if (m_running)
        Stop(AudioStop::Now);
    m_callback = callback;
    m_user = user;
    SetError(S_OK, "");
    m_threadErrors.Reset();  // no thread of the recorder runs now
    m_bytesPerFloatFrame = 4 * m_channels;
    m_bytesPerOutputFrame = AudioBytesPerSample(m_outputSampleFormat) * m_channels;
    m_blockSize = GetBlockSize();
    m_pausedMs = 0;
    m_paused = false;
    m_stopping = false;
    {
        std::lock_guard<std::mutex> lock(m_removedLock);
        m_removedSources.clear();
    }
    m_removedHandled = 0;
    m_sourceRemoved.Reset();
    try {
        if (m_channels <= 0 || m_blockSize == 0)
            throw std::bad_alloc();
        m_workBuffer.assign(m_blockSize / 4, 0.0f);
        m_mixBuffer.assign(m_blockSize / 4, 0.0f);
        if (m_outputSampleFormat != kSampleFloat32) {
            m_outputConverter = std::make_unique<CSampleFormatConvertor>(
                static_cast<int>(m_blockSize / m_bytesPerFloatFrame), m_channels, kSampleFloat32,
                m_outputSampleFormat);
            if (!m_outputConverter->Init())
                throw std::bad_alloc();
        }
        m_stopAfterMix.Reset();
        m_stopNow.Reset();
        m_mixerThread = std::thread([this] { MixerThreadProc(); });
    } catch (...) {
        Stop(AudioStop::Now);
        return FALSE;
    }

    std::vector<wxString> names = GetInputNames();
    int opened = 0;
    for (const wxString& name : names)
        if (OpenInput(name))
            ++opened;
    // A recording whose every chosen device failed would be silent while
    // claiming success: refuse to start instead.
    if (!names.empty() && opened == 0) {
        Stop(AudioStop::Now);
        SetError(E_FAIL, kStartFailedText);
        return FALSE;
    }
    m_running = true;
    return TRUE;
}

BOOL CAudioRecorder::RecordToFile(const wxString& path)
{
    m_ownerThread.Check(__func__);
    if (m_running)
        Stop(AudioStop::Now);
    auto file = std::make_unique<CAudioDataFile>();
    if (!file->Create(path, m_outputSampleFormat, m_sampleRate, m_channels)) {
        Stop(AudioStop::Now);
        return FALSE;
    }
    m_dataFile = std::move(file);
    if (!Start(nullptr, nullptr)) {
        // No file is left behind by a recording that never started.
        m_dataFile.reset();
        ::wxRemoveFile(path);
        return FALSE;
    }
    return TRUE;
}

BOOL CAudioRecorder::OpenInput(const wxString& name)
{
    m_ownerThread.Check(__func__);
    StartDeviceWatcher();
    size_t removedBefore = GetRemovedSourceCount();
    std::unique_ptr<CAudioRecorderInput> input;
    {
        CSingleLock lock(m_inputLock);
        auto it = FindInput(name);
        if (it != m_inputs.end() && it->second) {
            if (it->second->IsActive())
                return TRUE;
            // Reopened outside the table, so the mixer never sees it half-open.
            input = std::move(it->second);
        }
    }
    if (!input) {
        input.reset(new (std::nothrow)
                        CAudioRecorderInput(GetBlockSize(), m_channels, m_sampleRate, m_framesPerBuffer));
        if (!input)
            return FALSE;
        input->ReportErrorsTo(m_threadErrors);
    }
    input->SetUserSampleFormat(kSampleFloat32);
    input->SetFramesPerBuffer(m_framesPerBuffer);
    input->SetSampleRate(m_sampleRate);
    input->SetChannels(m_channels);
    input->ClearVanished();  // asked for again: the device may be back
    BOOL ok = input->SelectDevice(name) && input->CheckFormat() && input->Open() && input->Start();
    CSingleLock lock(m_inputLock);
    auto it = FindInput(name);
    if (ok && it != m_inputs.end()) {
        // A removal that came while the input was outside the table has
        // passed the mixer by.
        if (WasRemovedSince(name, removedBefore))
            SilenceInput(input.get());
        it->second = std::move(input);
        return TRUE;
    }
    return FALSE;
}

BOOL CAudioRecorder::CloseInput(const wxString& name, AudioStop how)
{
    m_ownerThread.Check(__func__);
    CSingleLock lock(m_inputLock);
    auto it = FindInput(name);
    if (it == m_inputs.end())
        return FALSE;
    if (CAudioRecorderInput* input = it->second.get()) {
        if (input->IsActive()) {
            if (how == AudioStop::Now)
                input->Abort();
            else
                input->Stop();
        }
        it->second.reset();
    }
    return TRUE;
}

BOOL CAudioRecorder::AddInput(const wxString& name)
{
    m_ownerThread.Check(__func__);
    {
        CSingleLock lock(m_inputLock);
        if (FindInput(name) == m_inputs.end())
            m_inputs.emplace_back(name, nullptr);
    }
    if (m_running)
        OpenInput(name);
    return TRUE;
}

BOOL CAudioRecorder::RemoveInput(const wxString& name)
{
    m_ownerThread.Check(__func__);
    CloseInput(name, AudioStop::Now);
    CSingleLock lock(m_inputLock);
    auto it = FindInput(name);
    if (it == m_inputs.end())
        return FALSE;
    m_inputs.erase(it);
    return TRUE;
}

BOOL CAudioRecorder::Pause()
{
    m_ownerThread.Check(__func__);
    if (!m_paused) {
        m_pauseStart = m_clock->NowMs();
        m_paused = true;
    }
    CSingleLock lock(m_inputLock);
    for (auto& e : m_inputs)
        if (e.second && e.second->IsActive())
            e.second->Stop();
    return TRUE;
}

BOOL CAudioRecorder::Resume()
{
    m_ownerThread.Check(__func__);
    CSingleLock lock(m_inputLock);
    for (auto& e : m_inputs)
        if (e.second && !e.second->HasVanished() && !e.second->IsActive())
            e.second->Start();
    // Cleared only now, under the lock the mixer reads it under: a pass that
    // found the flag clear while the streams were still stopped would take
    // them for vanished and make up silence, putting the sound behind the
    // picture.
    if (m_paused) {
        m_pausedMs += m_clock->NowMs() - m_pauseStart;
        m_paused = false;
    }
    return TRUE;
}

BOOL CAudioRecorder::Stop(AudioStop how)
{
    m_ownerThread.Check(__func__);
    m_stopping = true;
    // First, and with no lock held: its handler must not run any more.
    m_deviceWatcher.Stop();
    m_watcherTried = false;
    for (const wxString& name : GetInputNames())
        CloseInput(name, how);
    if (m_mixerThread.joinable()) {
        if (how == AudioStop::Now)
            m_stopNow.Set();
        else
            m_stopAfterMix.Set();
        m_mixerThread.join();
    }
    m_stopNow.Reset();
    m_stopAfterMix.Reset();
    m_sourceRemoved.Reset();
    m_dataFile.reset();
    m_callback = nullptr;
    m_user = nullptr;
    std::vector<float>().swap(m_workBuffer);
    std::vector<float>().swap(m_mixBuffer);
    m_outputConverter.reset();
    m_running = false;
    return TRUE;
}

float CAudioRecorder::GetPeakLevel(int channel)
{
    CSingleLock lock(m_inputLock);
    float peak = 0.0f;
    for (auto& e : m_inputs)
        if (e.second && !e.second->HasVanished())
            peak = std::max(peak, e.second->GetPeakLevel(channel));
    return peak;
}

void CAudioRecorder::StartDeviceWatcher()
{
    if (m_watcherTried)
        return;
    m_watcherTried = true;
    // Without a sound server there is nothing to watch; ALSA's own devices
    // end their streams when they go away.
    m_deviceWatcher.Start(
        [this](sound::SoundEvent event, const sound::SoundEventDevice& device) {
            if (event != sound::SoundEvent::DeviceRemoved || !device.isSource || device.name.empty())
                return;
            {
                std::lock_guard<std::mutex> lock(m_removedLock);
                m_removedSources.push_back(text::FromUtf8(device.name));
            }
            m_sourceRemoved.Set();
        },
        m_threadErrors);
}

size_t CAudioRecorder::GetRemovedSourceCount()
{
    std::lock_guard<std::mutex> lock(m_removedLock);
    return m_removedSources.size();
}

BOOL CAudioRecorder::WasRemovedSince(const wxString& name, size_t since)
{
    std::lock_guard<std::mutex> lock(m_removedLock);
    for (size_t i = since; i < m_removedSources.size(); ++i)
        if (m_removedSources[i].CmpNoCase(name) == 0)  // device names ignore case
            return TRUE;
    return FALSE;
}

// Under the input lock. Aborted, not closed: closing edits PortAudio's list
// of open streams, which the owner's thread may be changing at the same
// time by opening another input.
void CAudioRecorder::SilenceInput(CAudioRecorderInput* input)
{
    if (input->HasVanished())
        return;
    input->MarkVanished();
    if (!input->IsStopped())
        input->Abort();
    input->Flush();  // what came from the other source is not mixed
}

// Mixer thread: silences the inputs of the sources removed since the last call.
void CAudioRecorder::SilenceRemovedSources()
{
    std::vector<wxString> removed;
    {
        std::lock_guard<std::mutex> lock(m_removedLock);
        if (m_removedHandled >= m_removedSources.size())
            return;
        removed.assign(m_removedSources.begin() + static_cast<std::ptrdiff_t>(m_removedHandled),
                       m_removedSources.end());
        m_removedHandled = m_removedSources.size();
    }
    CSingleLock lock(m_inputLock);
    for (auto& e : m_inputs) {
        if (!e.second)
            continue;
        for (const wxString& name : removed)
            if (e.first.CmpNoCase(name) == 0)
                SilenceInput(e.second.get());
    }
}

// What the mixer throws (the data callback's failures included) ends it and
// reaches the owner's window once.
void CAudioRecorder::MixerThreadProc() { RunReportingErrors(m_threadErrors, "Audio mixer", [this] { RunMixer(); }); }

void CAudioRecorder::RunMixer()
{
    // The multimedia class scheduler does not exist here; the thread runs at
    // normal priority.
    m_startTime = m_clock->NowMs();
    m_mixedTotal = 0;
    // The period is paced by the system's clock whatever clock the silence
    // is made from. A removed source wakes the thread early; the next mix
    // still comes a period after the last one.
    ULONGLONG nextMix = GetTickCount64Ms() + kMixerPeriodMs;
    for (;;) {
        ULONGLONG now = GetTickCount64Ms();
        DWORD timeout = nextMix > now ? static_cast<DWORD>(nextMix - now) : 0;
        DWORD result = WaitForAnyEvent({&m_stopNow, &m_stopAfterMix, &m_sourceRemoved}, timeout);
        if (result == WAIT_OBJECT_0)
            break;
        if (result == WAIT_OBJECT_0 + 1) {
            MixInputs();
            break;
        }
        if (result == WAIT_OBJECT_0 + 2)
            SilenceRemovedSources();
        if (result == WAIT_TIMEOUT) {
            MixInputs();
            nextMix = GetTickCount64Ms() + kMixerPeriodMs;
        }
    }
}

void CAudioRecorder::MixInputs()
{
    const ULONGLONG now = m_clock->NowMs();
    // Before anything is read: a removal noted meanwhile must not let the
    // other source's sound through.
    SilenceRemovedSources();
    if (!m_dataFile && !m_callback)
        return;
    std::fill(m_mixBuffer.begin(), m_mixBuffer.end(), 0.0f);
    DWORD amount = 0;
    bool tableEmpty;
    bool anyActive = false;
    bool paused;
    {
        CSingleLock lock(m_inputLock);
        paused = m_paused;  // Resume clears it under this lock once the streams run
        tableEmpty = m_inputs.empty();
        DWORD smallest = 0;
        for (auto& e : m_inputs) {
            CAudioRecorderInput* input = e.second.get();
            if (!input || !input->HasRing() || input->HasVanished())
                continue;
            anyActive = anyActive || input->IsActive();
            DWORD waiting = input->GetBytesWaiting();
            if (waiting > 0 && (smallest == 0 || waiting < smallest))
                smallest = waiting;
        }
        amount = std::min(smallest, m_blockSize);
        if (amount > 0) {
            size_t samples = amount / 4;
            for (auto& e : m_inputs) {
                CAudioRecorderInput* input = e.second.get();
                if (!input || !input->HasRing() || input->HasVanished())
                    continue;
                size_t got = input->ReadData(m_workBuffer.data(), amount) / 4;
                for (size_t i = 0; i < got && i < samples; ++i)
                    m_mixBuffer[i] = std::clamp(m_mixBuffer[i] + m_workBuffer[i], -1.0f, 1.0f);
            }
        }
    }
    // Silence at the real-time rate: with no device chosen, and in place of
    // devices that have all vanished during the recording (not while paused
    // or stopping, and not while the start is still opening them: those have
    // not delivered yet, and silence made up for that time would put the
    // sound behind the picture).
    bool vanished = !tableEmpty && amount == 0 && !anyActive && m_running && !paused && !m_stopping;
    if (tableEmpty || vanished) {
        ULONGLONG elapsed = now > m_startTime ? now - m_startTime : 0;
        if (vanished)
            elapsed = elapsed > m_pausedMs ? elapsed - m_pausedMs : 0;
        auto dueBytes = static_cast<LONGLONG>(elapsed * static_cast<ULONGLONG>(std::rint(m_sampleRate)) / 1000) *
                            m_bytesPerFloatFrame -
                        static_cast<LONGLONG>(m_mixedTotal);
        amount = dueBytes > 0 ? static_cast<DWORD>(std::min<LONGLONG>(dueBytes, m_blockSize)) : 0;
    }
    m_mixedTotal += amount;
    if (amount == 0)
        return;
    int frames = static_cast<int>(amount / m_bytesPerFloatFrame);
    const void* data = m_mixBuffer.data();
    if (m_outputConverter)
        frames = m_outputConverter->Convert(data, frames, &data, FALSE);
    if (m_dataFile && !m_dataFile->Write(data, static_cast<DWORD>(frames))) {
        int error = m_dataFile->GetLastError();
        SetError(error != 0 ? HRESULT_FROM_WIN32(static_cast<DWORD>(error)) : E_FAIL, kWriteFailedText);
    }
    if (m_callback)
        m_callback(data, static_cast<DWORD>(frames) * m_bytesPerOutputFrame, m_user);
}
