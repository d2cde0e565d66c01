// Sound into the recording: the mixer's blocks into the writer with the level
// reports, and the padding that makes picture and sound end together.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"

namespace {

// Silence is written at most this long at a time, from one reusable block.
constexpr ULONGLONG kSilenceChunkMs = 200;
constexpr ULONGLONG kLevelTickMs = 200;
// How long a captured sample takes to reach the mixer, and the difference
// below which the first block is left where its byte count puts it.
constexpr LONGLONG kCaptureLatencyMs = 0;
constexpr LONGLONG kAlignToleranceMs = 10;

ULONGLONG AudioTime(ULONGLONG bytes, ULONGLONG bytesPerSecond)
{
    return bytesPerSecond ? bytes * 1000 / bytesPerSecond * 10000 : 0;
}

LPARAM Percent(float peak) { return static_cast<LPARAM>(std::lround(peak * 100.0f)) & 0xFFFF; }

}  // namespace

void CRecEngine::PadAudioToVideo(ULONGLONG time)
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
    ULONGLONG chunk = m_nAvgBytesPerSec * kSilenceChunkMs / 1000;
    if (m_nBlockAlign)
        chunk -= chunk % m_nBlockAlign;
    if (chunk == 0)
        chunk = m_nBlockAlign ? m_nBlockAlign : 1;
    try {
        if (m_silence.size() < chunk)
            m_silence.assign(chunk, 0);
    } catch (const std::bad_alloc&) {
        m_silence.clear();
    }
    while (gap > 0) {
        const DWORD bytes = static_cast<DWORD>(std::min(gap, chunk));
        CSingleLock lock(m_csWriter);
        if (m_pWriter && !m_silence.empty())
            m_pWriter->WriteAudioSamples(AudioTime(m_nAudioBytes, m_nAvgBytesPerSec), m_silence.data(), bytes);
        m_nAudioBytes += bytes;
        gap -= bytes;
    }
}

// Under the writer lock, for each block. A device may deliver its first
// sound well after it was opened (a sound server wakes an idle device), and
// the picture's clock starts a little after the devices: the first block is
// placed at the recording time its first sample was taken, by silence before
// it or by leaving out what came before the picture's start. From then on
// the sound's time follows its byte count.
void CRecEngine::AlignFirstSoundBlock(const BYTE** data, DWORD* bytes)
{
    if (!m_bAlignSound || m_nAvgBytesPerSec == 0)
        return;
    m_bAlignSound = false;
    const LONGLONG now = m_bClockRunning ? LONGLONG(LONG(GetTickCount32() - m_nTotalPaused.load() - m_nStartTime.load()))
                                         : 0;
    const LONGLONG blockMs = LONGLONG(*bytes) * 1000 / LONGLONG(m_nAvgBytesPerSec);
    const LONGLONG firstSampleMs = now - blockMs - kCaptureLatencyMs;
    const LONGLONG soundMs = LONGLONG(AudioTime(m_nAudioBytes, m_nAvgBytesPerSec) / 10000);
    LONGLONG shift = (firstSampleMs - soundMs) * LONGLONG(m_nAvgBytesPerSec) / 1000;
    if (m_nBlockAlign)
        shift -= shift % LONGLONG(m_nBlockAlign);
    if (std::llabs(firstSampleMs - soundMs) <= kAlignToleranceMs)
        return;
    if (shift > 0) {
        WriteSilence(ULONGLONG(shift));
    } else {
        const DWORD drop = DWORD(std::min<LONGLONG>(-shift, *bytes));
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
    if (m_pWriter) {
        CSingleLock lock(m_csWriter);
        const BYTE* samples = static_cast<const BYTE*>(data);
        AlignFirstSoundBlock(&samples, &bytes);
        const ULONGLONG time = AudioTime(m_nAudioBytes, m_nAvgBytesPerSec);
        BOOL written = m_pWriter->WriteAudioSamples(time, samples, bytes);
        m_nAudioBytes += bytes;
        if (!written && m_hLastError == S_OK)
            SetLastError(m_pWriter->GetHResult(), m_pWriter->GetErrorText());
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
