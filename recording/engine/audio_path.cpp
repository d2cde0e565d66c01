// Sound into the recording: the recorder and its devices (opened early
// while a countdown runs, reopened when a device comes back, reported when
// one fails or goes away), the mixer's blocks placed on the frames' clock
// with the level reports, and the padding that makes picture and sound end
// together at a pause and at the end.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/core/atoms.h"
#include "recording/audio/audio_messages.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"

namespace {

// Silence is written at most this long at a time, from one reusable block.
constexpr ULONGLONG kSilenceChunkMs = 200;
constexpr ULONGLONG kLevelTickMs = 200;
// A block that lies this far or less from where the sound stands is
// written on; farther, silence comes first or its early part is left out.
constexpr LONGLONG kPlacementToleranceUs = 10000;
constexpr UINT_PTR kPreparedSoundTimerId = 1001;

ULONGLONG AudioTime(ULONGLONG bytes, ULONGLONG bytesPerSecond)
{
    return bytesPerSecond ? bytes * 1000 / bytesPerSecond * 10000 : 0;
}

LPARAM Percent(float peak) { return static_cast<LPARAM>(std::lround(peak * 100.0f)) & 0xFFFF; }

}  // namespace

// --- the recorder and its devices (UI thread) --------------------------------

std::unique_ptr<CPersistentAudioRecorder> CRecEngine::MakeRecorder()
{
    std::unique_ptr<CPersistentAudioRecorder> recorder(new (std::nothrow) CPersistentAudioRecorder(44100.0));
    if (!recorder)
        return nullptr;
    if (m_nSampleBits != 16 && m_nSampleBits != 32)
        m_nSampleBits = 16;
    recorder->m_outputSampleFormat = m_nSampleBits == 32 ? kSampleFloat32 : kSampleInt16;
    recorder->m_sampleRate = m_nSampleRate;
    recorder->m_channels = m_nChannels;
    recorder->m_framesPerBuffer = m_nFramesPerBuffer;
    recorder->GetErrorReport().SetOwner(m_hOwner);
    // The engine's window hears of devices that go away or come back.
    recorder->SetNotifyWindow(m_hWnd);
    return recorder;
}

bool CRecEngine::IsPreparedFor(const CPersistentAudioRecorder& recorder) const
{
    return m_pPreparedRecorder && m_preparedDevices == m_soundDevices &&
           m_pPreparedRecorder->m_channels == recorder.m_channels &&
           m_pPreparedRecorder->m_sampleRate == recorder.m_sampleRate &&
           m_pPreparedRecorder->m_outputSampleFormat == recorder.m_outputSampleFormat &&
           m_pPreparedRecorder->m_framesPerBuffer == recorder.m_framesPerBuffer;
}

BOOL CRecEngine::PrepareSound(DWORD holdMs)
{
    if (m_bRecording)
        return FALSE;
    ReleasePreparedSound();
    if (m_nChannels <= 0)
        return FALSE;
    std::unique_ptr<CPersistentAudioRecorder> recorder = MakeRecorder();
    if (!recorder)
        return FALSE;
    for (const wxString& name : m_soundDevices)
        recorder->AddInput(name);
    if (!recorder->Prepare())
        return FALSE;
    m_pPreparedRecorder = std::move(recorder);
    m_preparedDevices = m_soundDevices;
    SetTimer(m_hWnd, kPreparedSoundTimerId, holdMs);
    return TRUE;
}

void CRecEngine::ReleasePreparedSound()
{
    if (!m_pPreparedRecorder)
        return;
    KillTimer(m_hWnd, kPreparedSoundTimerId);
    m_pPreparedRecorder.reset();
    m_preparedDevices.clear();
}

// Adds the chosen devices and starts the recorder: the prepared one when it
// was made for these options, its devices already running. Devices that
// cannot be opened do not stop the recording: when none opens, the sound
// track is recorded as silence. The owner hears of them once, after STARTED.
BOOL CRecEngine::StartAudio()
{
    m_nLastLevelTick = 0;
    m_failedSoundDevices.clear();
    if (IsPreparedFor(*m_pRecorder)) {
        KillTimer(m_hWnd, kPreparedSoundTimerId);
        m_pRecorder = std::move(m_pPreparedRecorder);
        m_preparedDevices.clear();
    } else {
        ReleasePreparedSound();
        for (const wxString& name : m_soundDevices)
            m_pRecorder->AddInput(name);
    }
    if (m_pRecorder->Start(&CRecEngine::OnAudioData, this)) {
        for (const wxString& name : m_soundDevices)
            if (!m_pRecorder->IsInputOpen(name))
                m_failedSoundDevices.push_back(name);
        return TRUE;
    }
    if (m_soundDevices.empty())
        return FALSE;
    // None of them opened: a recorder without inputs delivers silence at the
    // pace of the clock, and opens a device that appears later.
    for (const wxString& name : m_soundDevices)
        m_pRecorder->RemoveInput(name);
    if (!m_pRecorder->Start(&CRecEngine::OnAudioData, this))
        return FALSE;
    m_failedSoundDevices = m_soundDevices;
    for (const wxString& name : m_soundDevices)
        m_pRecorder->AddInput(name);
    return TRUE;
}

// The names travel in one atom, a line each; lParam says why (0 they could
// not be opened at the start, 1 they went away during the recording) and
// from when. The time is the work thread's last pass: a pause holds it.
void CRecEngine::PostSoundDevices(UINT message, const std::vector<wxString>& names, int reason)
{
    if (names.empty() || !m_hOwner)
        return;
    wxString lines;
    for (const wxString& name : names)
        lines += (lines.empty() ? wxString() : wxString("\n")) + name;
    PostToOwner(message, GlobalAddAtom(lines), SoundDevicesParam(reason, m_nCurrentTime.load() / 10000));
}

void CRecEngine::OnSoundDeviceLost()
{
    if (m_bRecording && m_pRecorder)
        PostSoundDevices(UWM_REC_SOUND_DEVICES_FAILED, m_pRecorder->TakeLostInputs(), 1);
}

void CRecEngine::OnSoundDeviceBack()
{
    if (!m_bRecording || !m_pRecorder) {
        if (m_pPreparedRecorder)
            m_pPreparedRecorder->ReopenReturnedInputs();
        return;
    }
    std::vector<wxString> silent;
    for (const wxString& name : m_soundDevices)
        if (!m_pRecorder->IsInputOpen(name))
            silent.push_back(name);
    m_pRecorder->ReopenReturnedInputs();
    std::vector<wxString> back;
    for (const wxString& name : silent)
        if (m_pRecorder->IsInputOpen(name))
            back.push_back(name);
    PostSoundDevices(UWM_REC_SOUND_DEVICES_BACK, back, 1);
}

// --- the sound in the file ---------------------------------------------------

void CRecEngine::PadAudioToVideo(ULONGLONG time, SoundPadding padding)
{
    const bool video = m_bVideo;
    bool queued = false;
    if (video)
        WriteVideoFrame(time, media::WM_SF_CLEANPOINT, FramePurpose::Padding, &queued);
    if (!video || !m_bAudio)
        return;
    // Sound that ran ahead gets one more frame where it ends; a frame may
    // come no sooner than an interval after the one before it, so the
    // sound is then padded up to that frame too.
    if (AudioTimeNow() > m_nLastVideoTime)
        WriteVideoFrame(AudioTimeNow(), media::WM_SF_CLEANPOINT, FramePurpose::Padding, &queued);
    if (padding == SoundPadding::None)
        return;
    ULONGLONG gap = 0;
    {
        CSingleLock lock(m_csWriter);
        const ULONGLONG audioTime = AudioTime(m_nAudioBytes, m_nAvgBytesPerSec);
        const ULONGLONG lastVideo = m_nLastVideoTime;
        if (audioTime < lastVideo) {
            gap = m_nAvgBytesPerSec * (lastVideo - audioTime) / 10000000;
            if (m_nBlockAlign)
                gap -= gap % m_nBlockAlign;
        }
    }
    if (gap > 0)
        WriteSilence(gap);
}

ULONGLONG CRecEngine::AudioTimeNow()
{
    CSingleLock lock(m_csWriter);
    return AudioTime(m_nAudioBytes, m_nAvgBytesPerSec);
}

// The gap's bytes count as written also when the writer refuses them, as
// the sound's time is always taken from the byte count.
void CRecEngine::WriteSilence(ULONGLONG gap)
{
    while (gap > 0) {
        CSingleLock lock(m_csWriter);
        const DWORD bytes = static_cast<DWORD>(std::min<ULONGLONG>(gap, m_silence.size()));
        if (bytes == 0)
            break;
        if (m_pWriter)
            m_pWriter->WriteAudioSamples(AudioTime(m_nAudioBytes, m_nAvgBytesPerSec), m_silence.data(), bytes);
        m_nAudioBytes += bytes;
        gap -= bytes;
    }
}

// Until the work thread has fixed the end, the picture may end up to an
// interval after the end asked for, and the sound with it.
ULONGLONG CRecEngine::SoundEndTime() const
{
    if (m_bEndTaken)
        return m_nRecordingEnd.load();
    if (!m_bEndAsked)
        return ~0ull;
    return AskedEndTime() + (m_bVideo ? ULONGLONG(m_nFrameInterval) * 10000 : 0);
}

LONGLONG CRecEngine::SoundEndClockUs() const
{
    if (!m_bClockRunning || !m_bEndTaken)
        return 0;
    return LONGLONG(m_nStartTimeMs64.load() + m_nTotalPaused.load()) * 1000 + LONGLONG(m_nRecordingEnd.load() / 10);
}

void CRecEngine::PadSoundToEnd()
{
    if (!m_bAudio || !m_bEndTaken)
        return;
    ULONGLONG gap = 0;
    {
        CSingleLock lock(m_csWriter);
        if (!m_pWriter)
            return;
        gap = SoundBytesBeforeEnd();
    }
    WriteSilence(gap);
}

ULONGLONG CRecEngine::SoundBytesBeforeEnd() const
{
    const ULONGLONG end = SoundEndTime();
    if (end == ~0ull)
        return ~0ull;
    const ULONGLONG soundAt = AudioTime(m_nAudioBytes, m_nAvgBytesPerSec);
    if (end <= soundAt)
        return 0;
    const ULONGLONG bytes = m_nAvgBytesPerSec * (end - soundAt) / 10000000;
    return m_nBlockAlign ? bytes - bytes % m_nBlockAlign : bytes;
}

// Under the writer lock, for each block: the block is placed at the
// recording time at which its first frame was taken (on the frames' clock,
// pauses left out), by silence before it or by leaving out its part taken
// before where the sound stands (before the start, say). The recorder's
// blocks follow each other without a gap, so once placed the sound runs on
// in step; a pause or a device's return places it anew.
void CRecEngine::PlaceSoundBlock(const BYTE** data, DWORD* bytes)
{
    if (m_nAvgBytesPerSec == 0 || !m_pRecorder)
        return;
    const LONGLONG takenUs = m_pRecorder->GetBlockTimeUs();
    const LONGLONG clockUs = LONGLONG(m_nStartTimeMs64.load() + m_nTotalPaused.load()) * 1000;
    const LONGLONG soundUs = LONGLONG(m_nAudioBytes * 1000000 / m_nAvgBytesPerSec);
    const LONGLONG aheadUs = takenUs - clockUs - soundUs;
    auto bytesIn = [this](LONGLONG us) {
        ULONGLONG b = ULONGLONG(us) * m_nAvgBytesPerSec / 1000000;
        return m_nBlockAlign ? b - b % m_nBlockAlign : b;
    };
    if (aheadUs > kPlacementToleranceUs) {
        WriteSilence(std::min(bytesIn(aheadUs), SoundBytesBeforeEnd()));
    } else if (aheadUs < -kPlacementToleranceUs) {
        const DWORD drop = DWORD(std::min<ULONGLONG>(bytesIn(-aheadUs), *bytes));
        *data += drop;
        *bytes -= drop;
    }
}

BOOL CRecEngine::OnAudioData(const void* data, DWORD bytes, void* engine)
{
    auto* self = static_cast<CRecEngine*>(engine);
    if (!self)
        return FALSE;
    BOOL result = FALSE;
    // A library callback on the mixer thread: nothing may escape it.
    if (!RunReportingErrors(self->m_threadErrors, "Sound mixer callback",
                            [&] { result = self->HandleAudioData(data, bytes); })) {
        if (self->m_hLastError == S_OK)
            self->SetLastError(self->m_threadErrors.GetCode(), self->m_threadErrors.GetText());
        return FALSE;
    }
    return result;
}

BOOL CRecEngine::HandleAudioData(const void* data, DWORD bytes)
{
    if (!m_bAudio)
        return FALSE;
    // Sound is placed on the frames' clock: the first block may come before
    // the work thread has started it.
    if (!m_bClockRunning) {
        m_evClockStarted.Wait(INFINITE);
        if (!m_bClockRunning)
            return TRUE;  // the start failed: nothing is recorded
    }
    if (m_pWriter) {
        CSingleLock lock(m_csWriter);
        const BYTE* samples = static_cast<const BYTE*>(data);
        PlaceSoundBlock(&samples, &bytes);
        // Nothing past the end asked for: the devices may take a while to stop.
        bytes = DWORD(std::min<ULONGLONG>(bytes, SoundBytesBeforeEnd()));
        if (bytes > 0) {
            const ULONGLONG time = AudioTime(m_nAudioBytes, m_nAvgBytesPerSec);
            BOOL written = m_pWriter->WriteAudioSamples(time, samples, bytes);
            m_nAudioBytes += bytes;
            if (!written && m_hLastError == S_OK)
                SetLastError(m_pWriter->GetHResult(), m_pWriter->GetErrorText());
        }
    }
    const ULONGLONG tick = m_nCurrentTime.load() / 10000 / kLevelTickMs;
    if (tick > m_nLastLevelTick && m_pRecorder) {
        m_nLastLevelTick = tick;
        const int channels = m_pRecorder->m_channels;
        LPARAM levels = Percent(m_pRecorder->GetPeakLevel(0));
        if (channels > 1)
            levels |= Percent(m_pRecorder->GetPeakLevel(1)) << 16;
        PostToOwner(UWM_REC_LEVELS, WPARAM(channels), levels);
    }
    return TRUE;
}
