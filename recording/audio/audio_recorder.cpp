#include "recording/audio/audio_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <wx/filefn.h>

#include "foundation/common/program_log.h"
#include "platform/core/text.h"
#include "platform/core/thread_name.h"
#include "platform/messages/messages.h"
#include "recording/audio/audio_messages.h"

namespace {
constexpr char kStartFailedText[] = "Unable to start The Sound Recorder!";
constexpr char kWriteFailedText[] = "Unable to write audio data!";

// An input's first frames go where they were taken (silence before them, or
// those taken before the mix's time left out); after that its frames follow
// each other, and its rate is nudged until they lie where they were taken.
// Frames it lost are silence in its own queue (recorder_input.h), so a
// distance comes only from a new estimate of where its frames lie, or from
// a device that stalled while the mix went on: one further than this,
// which the rate would take more than a minute to mend, moves it there at
// once, at the block's start, and is logged.
constexpr LONGLONG kRealignUs = 50000;
// How strongly the rate follows the distance (per second of distance), and
// how far it may go from the device's own: a device's clock is off by a few
// hundred millionths at most, and a larger change is heard as a change of
// pitch (0.1 % is under 2 cents).
constexpr double kRateGainPerSecond = 0.05;
constexpr double kLargestRateAdjustment = 0.001;
// A device that has delivered nothing for this long holds the mix back no
// more: it has stalled. Longer than its buffer holds (audio_device.cpp): a
// capture thread held up for less comes back with everything it missed.
// (What it delivers may have been taken much earlier: a sound server can
// keep a steady backlog.)
constexpr LONGLONG kStallUs = 3000000;
// With every device gone, silence is made up to this long before now, so a
// device that comes back finds its first frames after it.
constexpr LONGLONG kSilenceMarginUs = 100000;
// What a removed source took this long before the server told of it may
// already be another source's sound.
constexpr LONGLONG kRemovalMarginUs = 30000;
// How long a pause or stop waits at most for the sound taken before it.
constexpr ULONGLONG kLongestStopWaitMs = 1000;
// A drain mixes at most this many blocks (each input holds far less).
constexpr int kMostDrainBlocks = 64;
// How much a prepared recorder keeps of each device.
constexpr LONGLONG kPreparedKeepUs = 500000;

DWORD FramesIn(LONGLONG us, double rate)
{
    if (us <= 0)
        return 0;
    return static_cast<DWORD>(std::min<double>(std::floor(double(us) * rate / 1e6), 0xFFFFFFFFu));
}


// Tells the log how much sound an input lost and where the loss was found:
// the capture clock's estimate of where the frames lie moved on (after a gap
// the clock found, or to a new estimate), or the ring was full.
void LogLoss(const wxString& name, const CAudioRecorderInput::Losses& lost, double rate)
{
    wxString where;
    if (lost.clockFrames > 0) {
        where += wxString::Format("%.3f s where the capture clock moved on (%d times, by %.3f s at most%s)",
                                  double(lost.clockFrames) / rate, lost.clockMoves, double(lost.largestMoveUs) / 1e6,
                                  lost.hostOverflow ? "; the host told of an overflow" : "");
        if (lost.clockGapMoves > 0) {
            const CCaptureClock::Gap& gap = lost.lastGap;
            where += wxString::Format(", %d after a gap it found (the last: arrivals %.3f s late, %s%s)",
                                      lost.clockGapMoves, double(gap.arrivalsLateUs) / 1e6,
                                      gap.agesMovedUs < 0 ? wxString("no ages told")
                                                          : wxString::Format("ages %.3f s on", double(gap.agesMovedUs) / 1e6),
                                      gap.overflowTold ? ", overflow told" : "");
        }
    }
    if (lost.ringFrames > 0)
        where += wxString::Format("%s%.3f s that found no room in the %.3f s ring", where.empty() ? "" : "; ",
                                  double(lost.ringFrames) / rate, double(lost.ringCapacityFrames) / rate);
    WriteProgramLog(wxString::Format("Sound lost on %s: %.3f s, recorded as silence: %s", name,
                                     double(lost.Total()) / rate, where));
}

}  // namespace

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
    if (m_running && IsPrepared() && callback) {
        // The devices run already: hand their sound on from now.
        m_user = user;
        m_callback = callback;
        WaitForFirstSound();
        return TRUE;
    }
    return StartRunning(callback, user);
}

BOOL CAudioRecorder::Prepare()
{
    m_ownerThread.Check(__func__);
    return StartRunning(nullptr, nullptr);
}

BOOL CAudioRecorder::StartRunning(AudioDataCallback callback, void* user)
{
    if (m_running)
        Stop(AudioStop::Now);
    m_user = user;
    m_callback = callback;
    SetError(S_OK, "");
    m_threadErrors.Reset();  // no thread of the recorder runs now
    m_bytesPerFloatFrame = 4 * m_channels;
    m_bytesPerOutputFrame = AudioBytesPerSample(m_outputSampleFormat) * m_channels;
    m_blockSize = GetBlockSize();
    m_paused = false;
    m_pauseAtUs = 0;
    m_stopping = false;
    m_cursorKnown = false;
    m_cursorFrames = 0;
    m_newRun = false;
    {
        std::lock_guard<std::mutex> lock(m_removedLock);
        m_removedSources.clear();
        m_lostInputs.clear();
        m_returnedInputs.clear();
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
        m_drainRequest.Reset();
        m_drainDone.Reset();
        m_mixerEnded.Reset();
        m_runStartUs = m_clock->NowUs();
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
    if (m_callback || m_dataFile)
        WaitForFirstSound();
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
    if (!StartRunning(nullptr, nullptr)) {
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
            if (it->second->IsActive() && !it->second->HasVanished())
                return TRUE;
            // Reopened outside the table, so the mixer never sees it half-open.
            input = std::move(it->second);
        }
    }
    if (input && input->HasVanished())
        input.reset();  // a device that came back is a new stream
    if (!input) {
        const auto ringBytes = static_cast<DWORD>(m_inputRingSeconds * m_sampleRate) * 4 * DWORD(m_channels);
        input.reset(new (std::nothrow) CAudioRecorderInput(ringBytes, m_channels, m_sampleRate,
                                                           m_framesPerBuffer, *m_clock));
        if (!input)
            return FALSE;
        input->ReportErrorsTo(m_threadErrors);
    }
    input->SetUserSampleFormat(kSampleFloat32);
    input->SetFramesPerBuffer(m_framesPerBuffer);
    input->SetSampleRate(m_sampleRate);
    input->SetChannels(m_channels);
    BOOL selected = input->SelectDevice(name);
    if (!selected) {
        // A source that appeared after the device list was read.
        if (CAudioDeviceEnumerator* enumerator = GetAudioDeviceEnumerator()) {
            enumerator->EnumerateDevices();
            enumerator->Release();
            selected = input->SelectDevice(name);
        }
    }
    BOOL ok = selected && input->CheckFormat() && input->Open() && input->Start();
    CSingleLock lock(m_inputLock);
    auto it = FindInput(name);
    if (ok && it != m_inputs.end()) {
        // A removal that came while the input was outside the table has
        // passed the mixer by.
        LONGLONG removedAt = 0;
        if (WasRemovedSince(name, removedBefore, &removedAt))
            SilenceInput(name, input.get(), removedAt);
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

std::vector<wxString> CAudioRecorder::TakeLostInputs()
{
    std::lock_guard<std::mutex> lock(m_removedLock);
    std::vector<wxString> lost;
    lost.swap(m_lostInputs);
    return lost;
}

int CAudioRecorder::ReopenReturnedInputs()
{
    m_ownerThread.Check(__func__);
    std::vector<wxString> returned;
    {
        std::lock_guard<std::mutex> lock(m_removedLock);
        returned.swap(m_returnedInputs);
    }
    int opened = 0;
    if (!m_running || m_stopping)
        return 0;
    for (const wxString& name : returned) {
        if (IsInputOpen(name))
            continue;
        CloseInput(name, AudioStop::Now);  // what is left of the vanished stream
        if (OpenInput(name)) {
            ++opened;
            if (m_paused) {
                // It comes back into a pause: it runs again with the resume.
                CSingleLock lock(m_inputLock);
                auto it = FindInput(name);
                if (it != m_inputs.end() && it->second)
                    it->second->Stop();
            }
        }
    }
    return opened;
}

void CAudioRecorder::WaitForSoundUpTo(LONGLONG requestUs)
{
    // What was taken up to the request is still on its way from the devices
    // (the sound server's latency): wait until each device that delivers has
    // delivered it, or has stalled.
    const ULONGLONG deadline = GetTickCount64Ms() + kLongestStopWaitMs;
    for (;;) {
        bool waiting = false;
        {
            CSingleLock lock(m_inputLock);
            const LONGLONG nowUs = m_clock->NowUs();
            for (auto& e : m_inputs) {
                CAudioRecorderInput* input = e.second.get();
                if (!input || input->HasVanished() || !input->IsActive())
                    continue;
                CAudioRecorderInput::Timing t = input->GetTiming();
                waiting = waiting || (t.known && t.endUs < requestUs && t.lastCallbackUs >= nowUs - kStallUs);
            }
        }
        if (!waiting || GetTickCount64Ms() >= deadline)
            break;
        SleepMs(5);
    }
}

void CAudioRecorder::WaitForFirstSound()
{
    const ULONGLONG deadline = GetTickCount64Ms() + ULONGLONG(kStallUs / 1000);
    for (;;) {
        bool waiting = false;
        {
            CSingleLock lock(m_inputLock);
            for (auto& e : m_inputs) {
                CAudioRecorderInput* input = e.second.get();
                waiting = waiting || (input && input->IsActive() && !input->HasVanished() && !input->GetTiming().known);
            }
        }
        if (!waiting || GetTickCount64Ms() >= deadline)
            break;
        SleepMs(5);
    }
}

void CAudioRecorder::DrainMixer()
{
    if (!m_mixerThread.joinable())
        return;
    // Everything the devices delivered is mixed before this returns; a
    // mixer that has ended (a failure) answers no more.
    m_drainRequest.Set();
    WaitForAnyEvent({&m_drainDone, &m_mixerEnded}, INFINITE);
}

void CAudioRecorder::StopStreamsAndDrain(LONGLONG soundUpToUs)
{
    WaitForSoundUpTo(soundUpToUs);
    {
        CSingleLock lock(m_inputLock);
        for (auto& e : m_inputs)
            if (e.second && e.second->IsActive())
                e.second->Stop();
    }
    DrainMixer();
}

// The devices go on running through a pause: a stream started anew at the
// resume would take a moment before its first frame, a hole in the sound.
// What they take meanwhile is left out.
BOOL CAudioRecorder::Pause()
{
    m_ownerThread.Check(__func__);
    if (m_paused)
        return TRUE;
    const LONGLONG requestUs = m_clock->NowUs();
    m_pauseAtUs = requestUs;
    WaitForSoundUpTo(requestUs);
    DrainMixer();
    {
        CSingleLock lock(m_inputLock);
        m_paused = true;
    }
    // The time until the resume is not recorded: the next sound starts a run.
    m_newRun = true;
    return TRUE;
}

BOOL CAudioRecorder::Resume()
{
    m_ownerThread.Check(__func__);
    if (!m_paused)
        return TRUE;
    m_runStartUs = m_clock->NowUs();
    CSingleLock lock(m_inputLock);
    for (auto& e : m_inputs)
        if (e.second && !e.second->HasVanished() && !e.second->IsActive())
            e.second->Start();
    // Cleared only now, under the lock the mixer reads it under: a pass that
    // found the flag clear while a reopened stream was still stopped would
    // take it for gone and make up silence.
    m_pauseAtUs = 0;
    m_paused = false;
    return TRUE;
}

BOOL CAudioRecorder::Stop(AudioStop how, LONGLONG soundUpToUs)
{
    m_ownerThread.Check(__func__);
    m_stopping = true;
    // First, and with no lock held: its handler must not run any more.
    m_deviceWatcher.Stop();
    m_watcherTried = false;
    if (how == AudioStop::AfterLastMix && m_running && !m_paused)
        StopStreamsAndDrain(soundUpToUs != 0 ? soundUpToUs : m_clock->NowUs());
    for (const wxString& name : GetInputNames())
        CloseInput(name, how);
    if (m_mixerThread.joinable()) {
        // The drain has mixed what there was; the last mix makes the silence
        // still due when no device is open.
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
    m_paused = false;
    m_pauseAtUs = 0;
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
    m_deviceWatcher.Start([this](sound::SoundEvent event,
                                 const sound::SoundEventDevice& device) { OnDeviceEvent(event, device); },
                          m_threadErrors);
}

// The watcher's thread: notes, wakes and posts; nothing else.
void CAudioRecorder::OnDeviceEvent(sound::SoundEvent event, const sound::SoundEventDevice& device)
{
    if (!device.isSource || device.name.empty())
        return;
    const wxString name = text::FromUtf8(device.name);
    bool chosen = false;
    {
        CSingleLock lock(m_inputLock);
        for (auto& e : m_inputs)
            chosen = chosen || e.first.CmpNoCase(name) == 0;  // device names ignore case
    }
    if (!chosen)
        return;
    const HWND window = m_notifyWindow;
    if (event == sound::SoundEvent::DeviceRemoved) {
        {
            std::lock_guard<std::mutex> lock(m_removedLock);
            m_removedSources.push_back(Removal{name, m_clock->NowUs() - kRemovalMarginUs});
        }
        m_sourceRemoved.Set();
    } else if (event == sound::SoundEvent::DeviceAdded) {
        {
            std::lock_guard<std::mutex> lock(m_removedLock);
            m_returnedInputs.push_back(name);
        }
        if (window)
            PostMessage(window, UWM_AUDIO_DEVICE_ADDED, 0, 0);
    }
}

size_t CAudioRecorder::GetRemovedSourceCount()
{
    std::lock_guard<std::mutex> lock(m_removedLock);
    return m_removedSources.size();
}

BOOL CAudioRecorder::WasRemovedSince(const wxString& name, size_t since, LONGLONG* atUs)
{
    std::lock_guard<std::mutex> lock(m_removedLock);
    for (size_t i = since; i < m_removedSources.size(); ++i)
        if (m_removedSources[i].name.CmpNoCase(name) == 0) {
            *atUs = m_removedSources[i].atUs;
            return TRUE;
        }
    return FALSE;
}

// Under the input lock. Aborted, not closed: closing edits PortAudio's list
// of open streams, which the owner's thread may be changing at the same
// time by opening another input. What it took before it went stays.
void CAudioRecorder::SilenceInput(const wxString& name, CAudioRecorderInput* input, LONGLONG sinceUs)
{
    if (input->HasVanished())
        return;
    input->MarkVanished(sinceUs);
    if (!input->IsStopped())
        input->Abort();
    {
        std::lock_guard<std::mutex> lock(m_removedLock);
        m_lostInputs.push_back(name);
    }
    if (const HWND window = m_notifyWindow)
        PostMessage(window, UWM_AUDIO_DEVICE_REMOVED, 0, 0);
}

// Mixer thread: silences the inputs of the sources removed since the last call.
void CAudioRecorder::SilenceRemovedSources()
{
    std::vector<Removal> removed;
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
        for (const Removal& r : removed)
            if (e.first.CmpNoCase(r.name) == 0)
                SilenceInput(e.first, e.second.get(), r.atUs);
    }
}

// What the mixer throws (the data callback's failures included) ends it and
// reaches the owner's window once.
void CAudioRecorder::MixerThreadProc()
{
    SetCurrentThreadName("vantyra-mixer");
    RunReportingErrors(m_threadErrors, "Audio mixer", [this] { RunMixer(); });
    m_mixerEnded.Set();
}

void CAudioRecorder::RunMixer()
{
    // The multimedia class scheduler does not exist here; the thread runs at
    // normal priority. The period is paced by the system's clock whatever
    // clock the capture times are on. A removed source wakes the thread
    // early; the next mix still comes a period after the last one.
    ULONGLONG nextMix = GetTickCount64Ms() + kMixerPeriodMs;
    for (;;) {
        ULONGLONG now = GetTickCount64Ms();
        DWORD timeout = nextMix > now ? static_cast<DWORD>(nextMix - now) : 0;
        DWORD result = WaitForAnyEvent({&m_stopNow, &m_stopAfterMix, &m_drainRequest, &m_sourceRemoved}, timeout);
        if (result == WAIT_OBJECT_0)
            break;
        if (result == WAIT_OBJECT_0 + 1) {
            DrainInputs();
            MixInputs(MixPass::Regular);  // the silence due with no device open
            break;
        }
        if (result == WAIT_OBJECT_0 + 2) {
            DrainInputs();
            m_drainDone.Set();
        }
        if (result == WAIT_OBJECT_0 + 3)
            SilenceRemovedSources();
        if (result == WAIT_TIMEOUT) {
            MixInputs(MixPass::Regular);
            nextMix = GetTickCount64Ms() + kMixerPeriodMs;
        }
    }
}

// Mixes everything the inputs hold: a few blocks at most, as the rings
// hold a few seconds each.
void CAudioRecorder::DrainInputs()
{
    for (int blocks = 0; blocks < kMostDrainBlocks && MixInputs(MixPass::Drain); ++blocks) {
    }
}

LONGLONG CAudioRecorder::CursorUs() const { return m_cursorOriginUs + AudioDurationUs(double(m_cursorFrames), m_sampleRate); }

// Leaves out what the devices took before the time (all a device holds
// before it has told when it took its frames).
void CAudioRecorder::DiscardFramesBefore(LONGLONG startUs)
{
    CSingleLock lock(m_inputLock);
    for (auto& e : m_inputs) {
        CAudioRecorderInput* input = e.second.get();
        if (!input || !input->HasRing())
            continue;
        CAudioRecorderInput::Timing t = input->GetTiming();
        if (t.known && t.headUs < startUs)
            input->DiscardFrames(FramesIn(startUs - t.headUs, m_sampleRate));
        else if (!t.known)
            input->Flush();
        input->m_leadFrames = 0;
        input->m_placed = false;
    }
}

// Without a consumer the devices' sound is kept only for a short while, for
// the consumer that comes next (or the run after a pause).
void CAudioRecorder::KeepOnlyRecentFrames(LONGLONG nowUs) { DiscardFramesBefore(nowUs - kPreparedKeepUs); }

bool CAudioRecorder::MixInputs(MixPass pass)
{
    const LONGLONG nowUs = m_clock->NowUs();
    const bool drain = pass == MixPass::Drain;
    // Before anything is read: a removal noted meanwhile must not let the
    // other source's sound through.
    SilenceRemovedSources();
    // Without a consumer, and through a pause, the devices' sound is kept
    // only for a short while.
    if ((!m_dataFile && !m_callback) || m_paused) {
        KeepOnlyRecentFrames(nowUs);
        return false;
    }
    if (m_newRun.exchange(false)) {
        // A run after a pause begins at the resume.
        m_cursorKnown = false;
        DiscardFramesBefore(m_runStartUs);
    }
    const LONGLONG pauseAtUs = m_pauseAtUs;
    const double rate = m_sampleRate;
    const DWORD blockFrames = m_blockSize / m_bytesPerFloatFrame;
    std::fill(m_mixBuffer.begin(), m_mixBuffer.end(), 0.0f);

    struct Contribution {
        CAudioRecorderInput* input;
        DWORD frames;  // usable waiting frames
        CAudioRecorderInput::Timing timing;
        bool alive;  // it delivers now: the mix waits for its frames
        const wxString* name;
    };
    // The devices of one pass (a recording chooses a few; more are not mixed).
    Contribution contributions[32];
    // Sound the devices lost since the last pass: told to the log.
    std::pair<wxString, CAudioRecorderInput::Losses> losses[4];
    size_t lossCount = 0;
    // Devices whose sound was moved to where it was taken: told to the log.
    std::pair<wxString, LONGLONG> moves[4];
    size_t moveCount = 0;
    size_t contributionCount = 0;
    DWORD amount = 0;
    bool deliver = false;
    {
        CSingleLock lock(m_inputLock);
        const bool paused = m_paused;  // Resume clears it under this lock once the streams run
        const bool tableEmpty = m_inputs.empty();
        bool starting = false;      // an open device has not delivered yet
        bool anyAlive = false;      // a device that delivers now holds the mix back
        DWORD aliveFrames = 0xFFFFFFFFu;  // the fewest such a device fills where its frames are placed
        for (auto& e : m_inputs) {
            CAudioRecorderInput* input = e.second.get();
            if (!input || !input->HasRing())
                continue;
            if (const auto lost = input->TakeLosses(); lost.Total() > 0 && lossCount < std::size(losses))
                losses[lossCount++] = {e.first, lost};
            Contribution c{input, 0, input->GetTiming(), false, &e.first};
            if (!c.timing.known) {
                starting = starting || (input->IsActive() && !input->HasVanished());
                continue;
            }
            c.frames = c.timing.frames;
            if (input->HasVanished()) {
                // Only what it took before it went is its own.
                const LONGLONG until = input->GetVanishedAtUs();
                const DWORD own = until > c.timing.headUs ? FramesIn(until - c.timing.headUs, rate) : 0;
                if (own == 0) {
                    input->Flush();
                    input->m_leadFrames = 0;
                    input->m_placed = false;
                    c.frames = 0;
                } else {
                    c.frames = std::min(c.frames, own);
                }
            } else if (input->IsActive() && c.timing.lastCallbackUs >= nowUs - kStallUs && !drain) {
                c.alive = true;
                anyAlive = true;
            }
            if ((c.frames > 0 || input->m_leadFrames > 0) && contributionCount < std::size(contributions))
                contributions[contributionCount++] = c;
            else if (c.alive)
                aliveFrames = 0;  // it has nothing waiting: the mix waits for it
        }

        // The mix's time begins with the earliest sound of a run.
        if (!m_cursorKnown && contributionCount > 0) {
            LONGLONG earliest = contributions[0].timing.headUs;
            for (size_t i = 1; i < contributionCount; ++i)
                earliest = std::min(earliest, contributions[i].timing.headUs);
            m_cursorOriginUs = earliest;
            m_cursorFrames = 0;
            m_cursorKnown = true;
            for (size_t i = 0; i < contributionCount; ++i) {
                contributions[i].input->m_leadFrames = 0;
                contributions[i].input->m_placed = false;
            }
        }

        if (contributionCount > 0) {
            const LONGLONG cursorUs = CursorUs();
            DWORD longest = 0;
            for (size_t i = 0; i < contributionCount; ++i) {
                Contribution& c = contributions[i];
                CAudioRecorderInput* input = c.input;
                // How far its frames lie from where the mix will place them.
                const LONGLONG distanceUs =
                    c.timing.headUs - cursorUs - AudioDurationUs(double(input->m_leadFrames), rate);
                // Its first frames go where they were taken; after that its
                // frames follow each other, and only a distance that no rate
                // change could mend in reasonable time moves them.
                const bool place = !input->m_placed || std::llabs(distanceUs) > kRealignUs;
                if (c.frames > 0 && place && input->m_placed && moveCount < std::size(moves))
                    moves[moveCount++] = {*c.name, distanceUs};
                if (c.frames > 0 && place && distanceUs > 0) {
                    input->m_leadFrames += FramesIn(distanceUs, rate);
                } else if (c.frames > 0 && place && distanceUs < 0) {
                    DWORD early = FramesIn(-distanceUs, rate);
                    DWORD fromLead = std::min(early, input->m_leadFrames);
                    input->m_leadFrames -= fromLead;
                    DWORD dropped = input->DiscardFrames(std::min(early - fromLead, c.frames));
                    c.frames -= dropped;
                } else if (c.frames > 0 && !input->HasVanished()) {
                    // Near: its rate follows, so it comes into place.
                    const double adjustment =
                        std::clamp(double(distanceUs) / 1e6 * kRateGainPerSecond, -kLargestRateAdjustment,
                                   kLargestRateAdjustment);
                    input->SetWantedAdjustment(1.0 + adjustment);
                }
                if (c.frames > 0)
                    input->m_placed = true;
                longest = std::max(longest, input->m_leadFrames + c.frames);
                if (c.alive)
                    aliveFrames = std::min(aliveFrames, input->m_leadFrames + c.frames);
            }
            // Up to where every device that delivers now can fill, as its
            // frames are placed: none of them has a hole in the mix. With
            // none of those (draining, or the rest has stalled), all there is.
            amount = anyAlive ? aliveFrames : longest;
            amount = std::min({amount, longest, blockFrames});
            // A pause asked for ends the run where it was asked for.
            if (pauseAtUs != 0)
                amount = std::min(amount, FramesIn(pauseAtUs - cursorUs, rate));
            deliver = amount > 0;
        } else if (!drain && !paused && (!m_stopping || tableEmpty) && (m_running || tableEmpty) && !starting &&
                   !anyAlive) {
            // No device delivers: silence at the clock's pace. With devices
            // chosen it stays a little behind now, so that one coming back
            // finds its first frames after it.
            if (!m_cursorKnown) {
                m_cursorOriginUs = m_runStartUs;
                m_cursorFrames = 0;
                m_cursorKnown = true;
            }
            LONGLONG target = tableEmpty ? nowUs : nowUs - kSilenceMarginUs;
            if (pauseAtUs != 0)
                target = std::min(target, pauseAtUs);
            amount = std::min(FramesIn(target - CursorUs(), rate), blockFrames);
            deliver = amount > 0;
        }

        for (size_t i = 0; deliver && i < contributionCount; ++i) {
            Contribution& c = contributions[i];
            DWORD lead = std::min(c.input->m_leadFrames, amount);
            c.input->m_leadFrames -= lead;
            DWORD want = std::min(amount - lead, c.frames);
            if (want == 0)
                continue;
            const size_t offset = size_t(lead) * m_channels;
            DWORD got = c.input->ReadFrames(m_workBuffer.data(), want);
            const size_t samples = size_t(got) * m_channels;
            for (size_t s = 0; s < samples; ++s)
                m_mixBuffer[offset + s] = std::clamp(m_mixBuffer[offset + s] + m_workBuffer[s], -1.0f, 1.0f);
        }
    }
    for (size_t i = 0; i < lossCount; ++i)
        LogLoss(losses[i].first, losses[i].second, rate);
    for (size_t i = 0; i < moveCount; ++i)
        WriteProgramLog(wxString::Format("Sound on %s moved by %+.3f s to where it was taken", moves[i].first,
                                         double(moves[i].second) / 1e6));
    if (!deliver)
        return false;
    m_blockTimeUs = CursorUs();
    m_cursorFrames += amount;
    Deliver(m_mixBuffer.data(), amount);
    return true;
}

void CAudioRecorder::Deliver(const float* mix, DWORD frames)
{
    const void* data = mix;
    int count = static_cast<int>(frames);
    if (m_outputConverter)
        count = m_outputConverter->Convert(data, count, &data, FALSE);
    if (m_dataFile && !m_dataFile->Write(data, static_cast<DWORD>(count))) {
        int error = m_dataFile->GetLastError();
        SetError(error != 0 ? HRESULT_FROM_WIN32(static_cast<DWORD>(error)) : E_FAIL, kWriteFailedText);
    }
    if (AudioDataCallback callback = m_callback)
        callback(data, static_cast<DWORD>(count) * m_bytesPerOutputFrame, m_user);
}
