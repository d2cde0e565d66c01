/*
 * Queues one capture device's converted frames with the time they were taken, putting silence
 * where frames were lost. On the callback thread, Process reports each device buffer to the
 * capture clock and applies the mixer's rate adjustment. OnInputData then places the converted
 * frames by the clock's estimate and tallies losses. A forward move of more than kGapAsSilenceUs,
 * and frames the ring has no room for, become silence marks. The mixer thread reads timing, frames
 * and losses under m_inputLock, and TakeFrames interleaves ring frames with silence by counting
 * frames written and read.
 */
#include "recording/audio/recorder_input.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// An input's frames that are due this much later than the frames before
// them end, lost frames lie between: silence of their length stands in.
constexpr LONGLONG kGapAsSilenceUs = 20000;

}  // namespace

CAudioRecorderInput::CAudioRecorderInput(DWORD ringSize, int channels, double sampleRate, int framesPerBuffer,
                                         IAudioClock& clock)
    : CAudioInStream(kSampleFloat32, channels, sampleRate, framesPerBuffer), m_clock(clock)
{
    // A failed allocation or Init leaves m_ring null; then nothing is queued and HasRing reports
    // it.
    m_ring.reset(new (std::nothrow) CAudioRingBuffer);
    if (m_ring && !m_ring->Init(ringSize, static_cast<DWORD>(AudioBytesPerSample(kSampleFloat32) * channels)))
        m_ring.reset();
}

CAudioRecorderInput::~CAudioRecorderInput()
{
    // Close while this object's overrides still exist.
    Close();
}

BOOL CAudioRecorderInput::Start()
{
    {
        // No callback runs now: a new run begins where its first frames say.
        CSingleLock lock(m_inputLock);
        m_captureClock.Reset(GetDeviceRate());
        m_ringEndUs = 0;
        m_deviceFrames = 0;
        m_endPosition = 0;
        // User frames per device frame, e.g. 48000 / 44100 = 1.088; a device rate of zero or less
        // gives 1.
        m_ratio = m_endRatio = GetSampleRate() / (GetDeviceRate() > 0 ? GetDeviceRate() : GetSampleRate());
        m_timeKnown = false;
        m_lastCallbackUs = 0;
        m_gapsSeen = 0;
    }
    // Flush takes the input lock itself, so it follows the block above.
    Flush();
    return CAudioInStream::Start();
}

CAudioRecorderInput::Timing CAudioRecorderInput::GetTiming()
{
    CSingleLock lock(m_inputLock);
    Timing t;
    t.frames = RingFrames() + m_silenceFrames;
    t.known = m_timeKnown;
    t.lastCallbackUs = m_lastCallbackUs;
    if (t.known) {
        t.endUs = m_ringEndUs;
        // The waiting frames are turned back into device frames to time them. For example, 4800
        // user frames at a ratio of 48000/44100 are 4410 device frames, 100 ms at 44100, so headUs
        // lies 100000 µs before endUs.
        t.headUs = m_ringEndUs - AudioDurationUs(t.frames / m_endRatio, GetDeviceRate());
    }
    return t;
}

DWORD CAudioRecorderInput::RingFrames() const
{
    const DWORD bytesPerFrame = m_bytesPerFrame;
    return m_ring && bytesPerFrame ? m_ring->GetBytesWaiting() / bytesPerFrame : 0;
}

void CAudioRecorderInput::AddSilence(DWORD frames)
{
    if (frames == 0)
        return;
    m_silenceFrames += frames;
    if (m_silenceCount > 0) {
        SilenceMark& last = m_silence[(m_silenceFirst + m_silenceCount - 1) % m_silence.size()];
        // A mark at the same write position grows. So does the last mark once all places are
        // taken, and the extra silence then plays at that earlier position.
        if (last.beforeFrame == m_framesWritten || m_silenceCount == m_silence.size()) {
            last.frames += frames;
            return;
        }
    }
    m_silence[(m_silenceFirst + m_silenceCount) % m_silence.size()] = SilenceMark{m_framesWritten, frames};
    ++m_silenceCount;
}

CAudioRecorderInput::Losses CAudioRecorderInput::TakeLosses()
{
    CSingleLock lock(m_inputLock);
    Losses losses = m_losses;
    m_losses = Losses{};
    return losses;
}

DWORD CAudioRecorderInput::TakeFrames(float* destination, DWORD frames)
{
    const DWORD bytesPerFrame = m_bytesPerFrame;
    if (!m_ring || bytesPerFrame == 0)
        return 0;
    const size_t floatsPerFrame = bytesPerFrame / sizeof(float);
    DWORD taken = 0;
    while (taken < frames) {
        if (m_silenceCount > 0) {
            SilenceMark& mark = m_silence[m_silenceFirst];
            // A mark is due once reading has reached the frame it precedes; with no destination
            // its zeros are only counted.
            if (mark.beforeFrame <= m_framesRead) {
                const DWORD zeros = std::min(frames - taken, mark.frames);
                if (destination)
                    std::fill_n(destination + size_t(taken) * floatsPerFrame, size_t(zeros) * floatsPerFrame, 0.0f);
                mark.frames -= zeros;
                m_silenceFrames -= zeros;
                taken += zeros;
                if (mark.frames == 0) {
                    m_silenceFirst = (m_silenceFirst + 1) % m_silence.size();
                    --m_silenceCount;
                }
                continue;
            }
        }
        DWORD want = frames - taken;
        // Ring frames are read only up to the next mark, so its silence falls where the frames
        // went missing.
        if (m_silenceCount > 0)
            want = static_cast<DWORD>(std::min<ULONGLONG>(want, m_silence[m_silenceFirst].beforeFrame - m_framesRead));
        want = std::min(want, RingFrames());
        if (want == 0)
            break;
        const DWORD got = destination ? m_ring->Read(destination + size_t(taken) * floatsPerFrame, want * bytesPerFrame) / bytesPerFrame
                                      : m_ring->Skip(want * bytesPerFrame) / bytesPerFrame;
        m_framesRead += got;
        taken += got;
        if (got < want)
            break;
    }
    return taken;
}

DWORD CAudioRecorderInput::ReadFrames(float* destination, DWORD frames)
{
    CSingleLock lock(m_inputLock);
    return TakeFrames(destination, frames);
}

DWORD CAudioRecorderInput::DiscardFrames(DWORD frames)
{
    CSingleLock lock(m_inputLock);
    return TakeFrames(nullptr, frames);
}

void CAudioRecorderInput::Flush()
{
    CSingleLock lock(m_inputLock);
    if (m_ring)
        m_ring->Flush();
    m_silenceCount = 0;
    m_silenceFrames = 0;
    m_framesRead = m_framesWritten = 0;
}

void CAudioRecorderInput::MarkVanished(LONGLONG sinceUs)
{
    m_vanishedAtUs = sinceUs;
    m_vanished = true;
}

void CAudioRecorderInput::OnStarted()
{
    m_bytesPerFrame = static_cast<DWORD>(AudioBytesPerSample(GetUserSampleFormat()) * GetChannels());
}

int CAudioRecorderInput::Process(const void* input, void* output, unsigned long frames)
{
    // When this buffer came, and the host's account of when its first frame
    // was taken where it gives one.
    const CallbackTiming& timing = GetCallbackTiming();
    // The clock hears of this buffer before it is counted, so framesBefore holds only the device
    // frames of earlier buffers.
    m_callbackUs = m_clock.NowUs();
    m_captureClock.Report(m_callbackUs, m_deviceFrames, double(frames),
                          timing.known ? timing.firstFrameAgeSeconds : -1.0, timing.overflow);
    m_deviceFrames += double(frames);
    SetRateAdjustment(m_wantedAdjustment.load());
    // m_ratio is read after the mixer's adjustment is applied, so OnInputData sees the ratio that
    // follows it.
    m_ratio = GetConversionRatio();
    return CAudioInStream::Process(input, output, frames);
}

int CAudioRecorderInput::OnInputData(const void* samples, int frames)
{
    // After a removal the server feeds the stream from another source.
    if (m_vanished || frames <= 0)
        return kAudioContinue;
    CSingleLock lock(m_inputLock);
    const DWORD bytesPerFrame = m_bytesPerFrame;
    // User frames per microsecond: 44100 × (48000/44100) / 1e6 = 0.048.
    const double framesPerUs = GetDeviceRate() * m_ratio / 1e6;
    // Where this buffer's first frame was taken, by the latest estimate.
    // Frames lost before it (the estimate has moved on by more than a gap)
    // become silence here, where they went missing; smaller moves retime
    // what waits.
    const LONGLONG takenUs = m_captureClock.TimeOf(m_endPosition);
    const int gaps = m_captureClock.GetGapCount();
    m_losses.hostOverflow = m_losses.hostOverflow || GetCallbackTiming().overflow;
    if (!m_timeKnown) {
        m_ringEndUs = takenUs;
    } else if (takenUs - m_ringEndUs > kGapAsSilenceUs) {
        // For example, a 25000 µs move at 0.048 frames per µs gives 1200 frames of silence, placed
        // before this buffer's frames. Moves of 20000 µs or less, and moves backwards, only retime
        // the queue.
        const DWORD lost = static_cast<DWORD>(std::llround(double(takenUs - m_ringEndUs) * framesPerUs));
        AddSilence(lost);
        m_losses.clockFrames += lost;
        ++m_losses.clockMoves;
        // A changed gap count means a gap the clock found caused this move; otherwise the move
        // comes from a new estimate.
        if (gaps != m_gapsSeen) {
            ++m_losses.clockGapMoves;
            m_losses.lastGap = m_captureClock.GetLastGap();
        }
        m_losses.largestMoveUs = std::max(m_losses.largestMoveUs, takenUs - m_ringEndUs);
    } else {
        m_ringEndUs = takenUs;
    }
    // Updated on every buffer, so a gap whose move was small enough to be only retimed is not
    // credited to a later move.
    m_gapsSeen = gaps;
    if (m_ring && bytesPerFrame > 0) {
        // Frames that find no room are lost; silence of their length stands
        // in for them.
        const DWORD written = m_ring->Write(samples, static_cast<DWORD>(frames) * bytesPerFrame) / bytesPerFrame;
        m_framesWritten += written;
        // The silence is marked after the frames that fit, because m_framesWritten has already
        // moved past them.
        const DWORD lost = static_cast<DWORD>(frames) - written;
        AddSilence(lost);
        m_losses.ringFrames += lost;
        m_losses.ringCapacityFrames = m_ring->GetCapacity() / bytesPerFrame;
    }
    // Advances in device frames: 480 user frames at 48000/44100 are 441.
    m_endPosition += double(frames) / m_ratio;
    m_endRatio = m_ratio;
    m_ringEndUs = m_captureClock.TimeOf(m_endPosition);
    m_timeKnown = m_captureClock.IsKnown();
    m_lastCallbackUs = m_callbackUs;
    return kAudioContinue;
}

