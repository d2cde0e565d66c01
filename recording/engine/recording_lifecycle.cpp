// One recording inside CRecEngine: the start's checks and set-up, the work
// thread with its clock, the pause and resume exchanges, the end for stop,
// cancel and failure.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

#include "foundation/desktop/hooks.h"
#include "foundation/common/text_routines.h"
#include "platform/core/thread_name.h"
#include "platform/core/atoms.h"
#include "platform/core/exceptions.h"
#include "platform/core/text.h"
#include "platform/gtk/window_bridge.h"
#include "platform/x11/display_loss.h"
#include "platform/x11/display_metrics.h"
#include "platform/x11/monitors.h"
#include "platform/x11/pointer.h"
#include "recording/engine/engine_messages.h"
#include "recording/engine/rec_engine.h"
#include "recording/wmv/media_input.h"

namespace {

constexpr ULONGLONG kMinFreeBytes = 1024 * 1024;
constexpr UINT_PTR kTopmostTimerId = 1000;
constexpr UINT kTopmostPeriodMs = 1000;
constexpr DWORD kMinSleepMs = 10;
// A pause joins the sound after it to the sound before it when the sound
// ends no further than this (100 ns) short of the picture.
constexpr ULONGLONG kLongestPauseJoinShift = 10000000;
// How long a start waits at most for a compositing manager to show the
// screen without the windows its owner has just hidden.
constexpr unsigned kScreenSettleMs = 100;
// The frame's band, two pixels at 96 dots per inch.
constexpr int kFrameBandAt96Dpi = 2;

struct StartFailureText {
    HRESULT hr;
    const char* text;  // %s: the path
};

// By the order of CRecEngine::StartFailure.
const StartFailureText& FailureText(int failure)
{
    static const StartFailureText kTexts[] = {
        {media::NS_E_FILE_OPEN_FAILED, " Failed to create the file %s. This could be due to insufficient disk space!"},
        {E_INVALIDARG, "Invalid argument sent to a function!"},
        {E_OUTOFMEMORY, "Unable to allocate memory for The Recorder!"},
        {E_OUTOFMEMORY, "Unable to allocate memory for The Sound Recorder!"},
        {media::NS_E_FILE_OPEN_FAILED, "Failed to create a result file: %s!"},
        {E_OUTOFMEMORY, "Unable to start for The Recorder!"},
        {E_OUTOFMEMORY, "Unable to create The Recorder!"},
        {media::NS_E_FILE_OPEN_FAILED, " Failed to create temp file %s. This could be due to insufficient disk space!"},
        {S_OK, ""},  // the writer's own result and text
        {E_OUTOFMEMORY, "Unable to start The Sound Recorder!"},
    };
    return kTexts[failure];
}

const char kWorkThreadMemoryText[] = "Work thread: Unable to allocate memory!";

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ULONGLONG CRecEngine::GetFreeDiskSpace(const wxString& path)
{
    struct statvfs info{};
    if (path.empty() || ::statvfs(FolderOf(text::ToUtf8(path)).c_str(), &info) != 0)
        return 0;
    return ULONGLONG(info.f_bavail) * ULONGLONG(info.f_frsize);
}

BOOL CRecEngine::FailStart(StartFailure failure)
{
    if (failure == StartFailure::Writer) {
        SetLastError(m_pWriter ? m_pWriter->GetHResult() : E_FAIL, m_pWriter ? m_pWriter->GetErrorText() : wxString());
    } else {
        const StartFailureText& f = FailureText(static_cast<int>(failure));
        wxString text = wxString::FromUTF8(f.text);
        if (text.Contains("%s"))
            text = wxString::Format(text, failure == StartFailure::TempSpace ? m_strTempSoundFile : m_strOutputPath);
        SetLastError(f.hr, text);
    }
    CleanupFailedStart();
    return FALSE;
}

// Undoes whatever a failed start had set up. No file is left behind and
// none is touched: the writer's file never got its name, and goes with it.
void CRecEngine::CleanupFailedStart()
{
    m_evClockStarted.Set();  // sound waiting for the clock gives up
    if (m_pRecorder)
        m_pRecorder->Stop(AudioStop::Now);
    if (m_pWriter) {
        {
            CSingleLock lock(m_csWriter);
            m_pWriter->Close();
        }
        m_pWriter.reset();
    }
    m_pRecorder.reset();
    m_strTempSoundFile.clear();
    m_bAudio = FALSE;
    Cleanup();
}

void CRecEngine::ResetStartState()
{
    m_bRecording = FALSE;
    m_bPaused = FALSE;
    m_strTempSoundFile.clear();
    m_strRecordingPath.clear();
    m_failedSoundDevices.clear();
    m_evClockStarted.Reset();
    m_bEndAsked = false;
    m_bEndTaken = false;
    m_nRecordingEnd = 0;
    m_nSkippedFrames = 0;
    m_nQueueHighWater = 0;
    for (auto* total : {&m_steps.frames, &m_steps.grabNs, &m_steps.overlayNs, &m_steps.packNs,
                        &m_steps.writer.pictures, &m_steps.writer.convertNs, &m_steps.writer.encodeNs})
        total->store(0);
    m_bClockRunning = false;
    SetLastError(S_OK, wxString());
    m_threadErrors.Reset();
}

// The writer object and, with sound, the recorder.
std::optional<CRecEngine::StartFailure> CRecEngine::CreateWriterAndRecorder()
{
    // Exceptions on the writer's threads reach the owner as the engine's own do.
    m_pWriter.reset(new (std::nothrow) CWmvContainer(m_hOwner));
    if (!m_pWriter)
        return StartFailure::WriterMemory;
    m_pWriter->SetVideoStepTimes(&m_steps.writer);
    if (m_bAudio) {
        m_pRecorder = MakeRecorder();
        if (!m_pRecorder)
            return StartFailure::RecorderMemory;
    }
    return std::nullopt;
}

// A probe that the output folder takes a new file: one is created there
// exclusively and removed again. The output name itself is not touched
// before the recording runs (PublishOutputFile).
bool CRecEngine::ProbeOutputFolder()
{
    const std::string probe = FolderOf(text::ToUtf8(m_strOutputPath)) + "/.vantyra-probe-XXXXXX";
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.data());
    return true;
}

// The capture rectangle cut to the monitor and made even, the zoom limits,
// the frame buffers and the first frame, whose size the writer takes.
std::optional<CRecEngine::StartFailure> CRecEngine::PrepareVideo(CCaptureBuffer** firstFrame)
{
    RECT rect = AdjustStartRect(GetCaptureRect(), m_rcMonitor);
    if (rect.IsEmpty())
        return StartFailure::EmptyRect;
    {
        CSingleLock lock(m_csFrame);
        m_rcCapture = rect;
    }
    m_zoomLimits = ComputeZoomLimits(SIZE{rect.Width(), rect.Height()});
    if (!PrepareFrameBuffers(rect))
        return StartFailure::Frames;
    // Grabbed through the connection the work thread takes over, once what
    // the owner had on the screen until now (the area selection, the
    // countdown, a notice over the area) is gone from it: no frame shows
    // them.
    AnnounceCaptureArea(rect);
    m_pCapture = m_monitor.CreateDC();
    if (m_pCapture)
        m_pCapture->WaitForScreenToSettle([] { gtkwin::SyncDisplay(); }, kScreenSettleMs);
    *firstFrame = m_pCapture ? GrabFrame(m_pCapture.get()) : nullptr;
    if (!*firstFrame)
        return StartFailure::Frames;
    m_pCapture->HandOver();
    m_rcInitial = rect;
    m_nFrameInterval = 1000 / (m_nFrameRate ? m_nFrameRate : 20);
    return std::nullopt;
}

// The writer's sound format, the one the recorder was made for (its sample
// bits, rate and channels: MakeRecorder), and the block of silence, made
// now so that the mixer and the work thread only ever read it. FALSE when
// memory is short.
bool CRecEngine::PrepareSoundFormat(media::WAVEFORMATEX* pcm)
{
    *pcm = BuildPcmFormat(WORD(m_nSampleBits), DWORD(m_nSampleRate), WORD(m_nChannels.load()));
    CSingleLock lock(m_csWriter);
    m_nAvgBytesPerSec = pcm->nAvgBytesPerSec;
    m_nBlockAlign = pcm->nBlockAlign;
    m_nAudioBytes = 0;
    try {
        const ULONGLONG chunk = m_nAvgBytesPerSec * 200 / 1000;
        const DWORD align = std::max<DWORD>(m_nBlockAlign, 1);
        m_silence.assign(std::max<ULONGLONG>(chunk - chunk % align, align), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

BOOL CRecEngine::OpenWriter(CCaptureBuffer* firstFrame, const media::WAVEFORMATEX* pcm)
{
    CSingleLock lock(m_csWriter);
    return m_pWriter->InitWriter(firstFrame ? firstFrame->GetHeader() : nullptr, m_strOutputPath, m_nFrameInterval,
                                 m_nCompressionFactor, m_nQuality, m_nKeyFrameSpacing, pcm, m_bCompressAudio);
}

BOOL CRecEngine::StartRecording()
{
    if (m_bRecording)
        return FALSE;
    ResetStartState();
    const bool video = m_bVideo;

    if (GetFreeDiskSpace(m_strOutputPath) < kMinFreeBytes)
        return FailStart(StartFailure::NoSpace);
    if (video && GetCaptureRect().IsEmpty())
        return FailStart(StartFailure::Invalid);
    m_bAudio = m_nChannels > 0;
    if (!video && !m_bAudio)
        return FailStart(StartFailure::Invalid);
    if (auto failure = CreateWriterAndRecorder())
        return FailStart(*failure);
    if (!ProbeOutputFolder())
        return FailStart(StartFailure::ResultFile);

    CCaptureBuffer* firstFrame = nullptr;
    if (video) {
        // The capture area's steps come back to this window.
        if (!m_animation.SetNotifyWindow(m_hWnd)) {
            SetLastError(E_FAIL, wxString());
            CleanupFailedStart();
            return FALSE;
        }
        if (auto failure = PrepareVideo(&firstFrame))
            return FailStart(*failure);
    } else {
        m_nFrameInterval = 0;
    }

    media::WAVEFORMATEX pcm{};
    if (m_bAudio && !PrepareSoundFormat(&pcm))
        return FailStart(StartFailure::Sound);
    // The temporary sound file's name is only for this check: no file of it
    // is ever made.
    if (video && m_bAudio) {
        m_strTempSoundFile = MakeTempSoundFileName();
        if (GetFreeDiskSpace(m_strTempSoundFile) < kMinFreeBytes)
            return FailStart(StartFailure::TempSpace);
    }
    if (!OpenWriter(firstFrame, m_bAudio ? &pcm : nullptr))
        return FailStart(StartFailure::Writer);
    if (m_bAudio && !StartAudio())
        return FailStart(StartFailure::Sound);
    if (!BeginRecording())
        return FailStart(StartFailure::Frames);
    // Only now that it runs does the recording take its name; should that
    // fail, the recording ends at once with the error (and without a file).
    if (!PublishOutputFile())
        StopRecording();
    return TRUE;
}

// The writer's file takes its name: over the file the user agreed to
// replace, when that is still the one of that name, else exclusively, on
// the first free one of the name and its numbered forms.
BOOL CRecEngine::PublishOutputFile()
{
    CSingleLock lock(m_csWriter);
    if (m_outputName.MayReplaceExisting() &&
        SUCCEEDED(m_pWriter->PublishOutputFile(m_outputName.Path(), media::OutputNameClash::Replace))) {
        m_strRecordingPath = m_outputName.Path();
        return TRUE;
    }
    for (unsigned attempt = 0;; ++attempt) {
        const wxString candidate = m_outputName.Candidate(attempt);
        if (candidate.empty())
            break;
        const HRESULT hr = m_pWriter->PublishOutputFile(candidate, media::OutputNameClash::Refuse);
        if (SUCCEEDED(hr)) {
            m_strRecordingPath = candidate;
            return TRUE;
        }
        if (hr != media::E_FILE_EXISTS)
            break;
    }
    const StartFailureText& f = FailureText(static_cast<int>(StartFailure::ResultFile));
    SetLastError(f.hr, wxString::Format(wxString::FromUTF8(f.text), m_strOutputPath));
    return FALSE;
}

BOOL CRecEngine::BeginRecording()
{
    // The sound's counters were set before the recorder started (StartRecording).
    m_nLastVideoTime = 0;
    m_bFrameTaken = false;
    m_nStartTime = 0;
    m_nPauseStart = m_nTotalPaused = m_nEndTime = 0;
    m_nCurrentTime = 0;
    m_nFramesWritten = 0;
    m_bRecording = TRUE;
    const bool video = m_bVideo;
    if (video) {
        m_nTopmostTimer = SetTimer(m_hWnd, kTopmostTimerId, kTopmostPeriodMs);
        m_nBandWidth = m_nBandHeight = x11::ScaleToDisplay(kFrameBandAt96Dpi);
        m_nHeldZoomReport = -1;
        m_bHoldZoomReport = true;
        UpdateFrameWindow(GetCaptureRect(), TRUE, TRUE);
        m_bHoldZoomReport = false;
        SetFollowMouse(m_bFollowMouse);
    }
    m_evFinished.Reset();
    m_evEnding.Reset();
    m_evEndTaken.Reset();
    m_evThreadEnded.Reset();
    try {
        m_workThread = std::thread([this] { RecordingThreadProc(); });
    } catch (const std::system_error&) {
        m_evFinished.Set();
        m_evThreadEnded.Set();
        m_bRecording = FALSE;
        if (video) {
            KillTimer(m_hWnd, kTopmostTimerId);
            m_frameWindow.Hide();
        }
        return FALSE;
    }
    if (video)
        AddMouseHookObserver(m_hWnd);
    m_displayLossAction = x11::AddDisplayLossAction([this] { FinishAfterDisplayLoss(); });
    return TRUE;
}

// The X server has gone and the process is about to end (on whichever
// thread found it out): the file is ended as it stands, so that it is whole
// and tells its length.
void CRecEngine::FinishAfterDisplayLoss()
{
    CSingleLock lock(m_csWriter);
    if (m_pWriter)
        m_pWriter->Close();
}

bool CRecEngine::WaitForAcknowledge()
{
    return WaitForAnyEvent({&m_evAcknowledge, &m_evThreadEnded}, INFINITE) == WAIT_OBJECT_0;
}

void CRecEngine::OnPauseRequest()
{
    if (!m_bRecording || m_bPaused || m_evThreadEnded.IsSet())
        return;
    m_ptSavedCursor = CurrentCursorPos();
    // The recorder belongs to this thread. Paused before the work thread
    // pads the sound up to the picture, as the pause's last sound is the
    // recorder's last block.
    if (m_pRecorder)
        m_pRecorder->Pause();
    // Reset before the request is published: the work thread's answer can
    // then never be wiped out.
    m_evAcknowledge.Reset();
    {
        CSingleLock lock(m_csState);
        m_bPaused = TRUE;
    }
    if (!WaitForAcknowledge()) {
        // The work thread has ended (its failure stop is on its way): there
        // is nothing to pause.
        CSingleLock lock(m_csState);
        m_bPaused = FALSE;
        return;
    }
    PostToOwner(UWM_REC_PAUSED);
}

void CRecEngine::OnResumeRequest()
{
    if (!m_bRecording || !m_bPaused)
        return;
    if (m_bVideo) {
        if (m_bRestoreCursor)
            x11::WarpPointer(m_ptSavedCursor);
        if (m_bFollowMouse) {
            m_ptLastMouse = CurrentCursorPos();
            RECT capture = GetCaptureRect();
            RECT target = FollowMouseRect(m_ptLastMouse, capture);
            if (target != capture)
                MoveCaptureRectNow(target);
        }
    }
    m_evAcknowledge.Reset();
    {
        CSingleLock lock(m_csState);
        m_bPaused = FALSE;
        m_evResume.Set();
    }
    if (!WaitForAcknowledge())
        return;
    // Once the clock runs again, so the sound does not start ahead of it.
    if (m_pRecorder)
        m_pRecorder->Resume();
    PostToOwner(UWM_REC_RESUMED);
}

void CRecEngine::OnStopRequest()
{
    if (m_bRecording)
        EndRecording(EndKind::Keep);
}

void CRecEngine::OnCancelRequest()
{
    if (m_bRecording)
        EndRecording(EndKind::Discard);
    else
        ReleasePreparedSound();  // a countdown was abandoned
}

// Lets a paused work thread go on, so that it can end; it may write one
// more frame on its way out.
void CRecEngine::LeavePauseForEnd()
{
    if (!m_bPaused)
        return;
    m_evAcknowledge.Reset();
    {
        CSingleLock lock(m_csState);
        m_bPaused = FALSE;
        m_evResume.Set();
    }
    WaitForAcknowledge();
}

void CRecEngine::StopWorkThread()
{
    {
        CSingleLock lock(m_csState);
        m_bRecording = FALSE;
        m_evResume.Set();
    }
    m_evEnding.Set();
    m_evFinished.Wait(INFINITE);
    if (m_workThread.joinable())
        m_workThread.join();
}

// Ends the file. Ending it may still fail (a full disk): that too is a failure.
void CRecEngine::CloseWriter()
{
    CSingleLock lock(m_csWriter);
    if (!m_pWriter)
        return;
    m_pWriter->Close();
    if (m_hLastError == S_OK && m_pWriter->GetHResult() != S_OK)
        SetLastError(m_pWriter->GetHResult(), m_pWriter->GetErrorText());
}

void CRecEngine::HideFrameWindow()
{
    RemoveMouseHookObserver(m_hWnd);
    KillTimer(m_hWnd, kTopmostTimerId);
    m_frameWindow.ReleasePointer();
    m_bDragging = FALSE;
    m_frameWindow.Hide();
}

void CRecEngine::EndRecording(EndKind kind)
{
    const bool discard = kind == EndKind::Discard;
    const bool video = m_bVideo;
    m_animation.Stop(StopMode::Abort);
    LeavePauseForEnd();
    AskEnd();
    WaitForAnyEvent({&m_evEndTaken, &m_evThreadEnded}, INFINITE);
    // A cancel drops what is buffered; a stop waits for the sound taken up
    // to the recording's end and mixes it.
    if (m_pRecorder)
        m_pRecorder->Stop(discard ? AudioStop::Now : AudioStop::AfterLastMix, SoundEndClockUs());
    StopWorkThread();
    if (!discard)
        PadSoundToEnd();
    PostToOwner(UWM_REC_STOPPED);
    x11::RemoveDisplayLossAction(m_displayLossAction);
    m_displayLossAction = 0;
    CloseWriter();
    m_pWriter.reset();
    m_pRecorder.reset();
    if (discard) {
        // A file that never got its name went with the writer.
        if (!m_strRecordingPath.empty())
            ::unlink(text::ToUtf8(m_strRecordingPath).c_str());
        m_strTempSoundFile.clear();
    } else if (m_hLastError != S_OK) {
        // What was recorded until the failure is a finished file, which the
        // owner lists and names to the user.
        PostToOwner(UWM_REC_ERROR, m_hOwner && !m_strRecordingPath.empty() ? GlobalAddAtom(m_strRecordingPath) : 0);
    } else {
        // The whole path travels, however long.
        PostToOwner(UWM_REC_FINISHED, m_hOwner ? GlobalAddAtom(m_strRecordingPath) : 0);
    }
    if (video)
        HideFrameWindow();
    m_bVideo = FALSE;
    m_bAudio = FALSE;
    Cleanup();
    if (discard)
        PostToOwner(UWM_REC_CANCELED);
}

// --- work thread ------------------------------------------------------------

void CRecEngine::RecordingThreadProc()
{
    SetCurrentThreadName("vantyra-work");
    BOOL ok = RunReportingErrors(m_threadErrors, "Recording work thread", [this] { RunRecordingLoop(); });
    if (!ok) {
        // What escaped the loop ends the recording like any failure.
        if (m_hLastError == S_OK)
            SetLastError(m_threadErrors.GetCode(), m_threadErrors.GetText());
        StopRecording();
        m_evFinished.Set();
    }
    m_evThreadEnded.Set();
}

bool CRecEngine::CheckForFailure()
{
    if (m_hLastError != S_OK)
        return true;
    if (m_pWriter && m_pWriter->GetHResult() != S_OK)
        return true;
    return m_pRecorder && !m_pRecorder->GetErrorText().empty();
}

void CRecEngine::TakeFailure()
{
    if (m_hLastError != S_OK)
        return;
    if (m_pWriter && m_pWriter->GetHResult() != S_OK) {
        SetLastError(m_pWriter->GetHResult(), m_pWriter->GetErrorText());
    } else if (m_pRecorder) {
        int code = m_pRecorder->GetErrorCode();
        SetLastError(code ? HRESULT(code) : E_FAIL, m_pRecorder->GetErrorText());
    }
}

// Recording time (100 ns) at a tick of the millisecond counter, pauses
// taken out. Unsigned: a wrap of the counter does no harm.
ULONGLONG CRecEngine::RecordingTimeAt(DWORD tick) const
{
    return ULONGLONG(DWORD(tick - m_nTotalPaused.load() - m_nStartTime.load())) * 10000;
}

// The recording ends where it was asked to (once out of a pause): the
// recorder then waits for the devices' last sound and stops them, which
// takes a second and more while a device has only just started, and
// neither picture nor sound may go on meanwhile.
void CRecEngine::AskEnd()
{
    m_nEndAskedTick = GetTickCount32();
    m_bEndAsked = true;
    m_evEnding.Set();
}

ULONGLONG CRecEngine::AskedEndTime() const
{
    const DWORD tick = m_nEndAskedTick.load();
    const DWORD clockStart = m_nStartTime.load() + m_nTotalPaused.load();
    return LONG(tick - clockStart) > 0 ? RecordingTimeAt(tick) : 0;
}

// The last frame is shown for an interval, so picture and sound end
// together where it ends, and the sound goes on until then: the picture
// ends with the interval in which the end was asked for. A frame is only
// ever grabbed at its own time; the one grabbed here is for a recording
// that has none yet. A picture that ended short of the end (its frames
// came late) is not lengthened by a frame of a later screen: the sound
// ends where the end was asked for.
void CRecEngine::TakeEnd()
{
    if (!m_bEndAsked)
        m_nEndAskedTick = GetTickCount32();  // a failure ends the recording now
    ULONGLONG end = AskedEndTime();
    if (m_bVideo) {
        if (!m_bFrameTaken) {
            bool queued = false;
            WriteVideoFrame(RecordingTimeAt(GetTickCount32()), media::WM_SF_CLEANPOINT, FramePurpose::Padding,
                            &queued);
        }
        if (m_bFrameTaken)
            end = std::max<ULONGLONG>(end, m_nLastVideoTime + ULONGLONG(m_nFrameInterval) * 10000);
    }
    m_nRecordingEnd = end;
    m_bEndTaken = true;
    m_evEndTaken.Set();
}

// Work thread, when a pause has been asked for: the sound is made to end
// with the picture, the UI thread is told, and the thread waits for the
// resume. The pause's last frame may lie up to a frame interval after the
// moment of the pause (a frame never follows the one before it sooner, see
// WriteVideoFrame). The recorder has already ended the sound where the
// pause was asked for; silence up to that frame would be a hole in the
// sound at every pause, so the clock goes on from where the sound ends and
// the picture's next frame waits until it is due after the pause's own.
// Sound that is far short of the picture (a device that never delivered)
// is padded with silence as at the end.
DWORD CRecEngine::WaitOutPause()
{
    m_nPauseStart = GetTickCount32();
    const ULONGLONG pausedAt = RecordingTimeAt(m_nPauseStart);
    ULONGLONG resumeAt = pausedAt;
    if (m_bVideo && m_bAudio) {
        PadAudioToVideo(pausedAt, SoundPadding::None);
        const ULONGLONG soundEnd = AudioTimeNow();
        if (soundEnd + kLongestPauseJoinShift >= m_nLastVideoTime)
            resumeAt = soundEnd;
        else
            PadAudioToVideo(pausedAt);
    } else {
        PadAudioToVideo(pausedAt);
    }
    if (m_bVideo)
        resumeAt = std::min<ULONGLONG>(resumeAt, std::max(m_nLastVideoTime.load(), pausedAt));
    const ULONGLONG pictureEnd = m_bVideo ? std::max(m_nLastVideoTime.load(), pausedAt) : resumeAt;
    const LONG shiftMs = LONG((LONGLONG(resumeAt) - LONGLONG(pausedAt)) / 10000);
    m_evResume.Reset();  // before the acknowledgement: a resume right after it is kept
    m_evAcknowledge.Set();
    m_evResume.Wait(INFINITE);
    m_nTotalPaused += DWORD(LONG(GetTickCount32() - m_nPauseStart) - shiftMs);
    m_nPauseStart = 0;
    m_evAcknowledge.Set();
    return DWORD((pictureEnd - resumeAt) / 10000);
}

void CRecEngine::RunRecordingLoop()
{
    const bool video = m_bVideo;
    if (video) {
        // The X connection of the start's first grab is this thread's from now on.
        m_pFrameQueue = std::make_unique<CVideoSampleQueue>();
        m_pFrameQueue->Start([this](CCaptureBuffer* frame, ULONGLONG time, DWORD flags) { WriteQueuedFrame(frame, time, flags); },
                             &m_threadErrors, [this] {
                                 if (m_hLastError == S_OK)
                                     SetLastError(m_threadErrors.GetCode(), m_threadErrors.GetText());
                             });
    }
    m_nPauseStart = m_nTotalPaused = m_nEndTime = 0;
    const ULONGLONG startMs = GetTickCount64Ms();
    m_nStartTime = DWORD(startMs);
    m_nStartTimeMs64 = startMs;
    m_bClockRunning = true;
    m_evClockStarted.Set();
    bool first = true;
    long long lastSecond = -1;
    DWORD nextPass = m_nStartTime;
    PostToOwner(UWM_REC_STARTED);
    const LPARAM firstZoomReport = m_nHeldZoomReport.exchange(-1);
    if (firstZoomReport != -1)
        PostToOwner(UWM_REC_ZOOM_CHANGED, 0, firstZoomReport);
    PostSoundDevices(UWM_REC_SOUND_DEVICES_FAILED, m_failedSoundDevices, 0);

    while (m_bRecording && !m_bEndAsked) {
        try {
            if (CheckForFailure()) {
                TakeFailure();
                StopRecording();  // the end runs on the UI thread and reports ERROR
                break;
            }
            if (m_bPaused) {
                const DWORD pictureAheadMs = WaitOutPause();
                first = true;
                // The first frame after the pause comes one interval after the pause's own.
                if (video)
                    m_evEnding.Wait(m_nFrameInterval + pictureAheadMs);
                nextPass = GetTickCount32();
            }
            if (!m_bRecording || m_bEndAsked)
                break;
            const DWORD passStart = GetTickCount32();
            const ULONGLONG now = RecordingTimeAt(passStart);
            m_nCurrentTime = now;
            const long long seconds = static_cast<long long>(now / 10000000);
            if (seconds > lastSecond) {
                ++lastSecond;
                PostToOwner(UWM_REC_ELAPSED, WPARAM(lastSecond));
            }
            if (video && m_bRecording && !m_bEndAsked) {
                bool queued = false;
                WriteVideoFrame(now, first ? media::WM_SF_CLEANPOINT : 0, FramePurpose::Regular, &queued);
                if (queued)
                    first = false;  // a skipped frame passes its key-frame flag on
            }
            if (video) {
                // Paced by deadlines one interval apart, so that the time lost
                // in waking up does not add up; a pass that ran late still
                // leaves the others at least 10 ms, and one far behind starts
                // a new rhythm instead of hurrying to catch up.
                nextPass += m_nFrameInterval;
                const DWORD now2 = GetTickCount32();
                const LONG wait = static_cast<LONG>(nextPass - now2);
                if (wait >= static_cast<LONG>(kMinSleepMs)) {
                    m_evEnding.Wait(static_cast<DWORD>(wait));
                } else {
                    m_evEnding.Wait(kMinSleepMs);
                    if (-wait > static_cast<LONG>(m_nFrameInterval))
                        nextPass = now2 + kMinSleepMs;
                }
            } else {
                m_evEnding.Wait(CAudioRecorder::kMixerPeriodMs);
            }
        } catch (const std::bad_alloc&) {
            SetLastError(E_OUTOFMEMORY, kWorkThreadMemoryText);
        } catch (const CMemoryException&) {
            SetLastError(E_OUTOFMEMORY, kWorkThreadMemoryText);
        }
    }
    m_nEndTime = GetTickCount32();
    TakeEnd();
    if (m_pFrameQueue) {
        m_pFrameQueue->Finish();  // every queued frame is written before the file ends
        m_nQueueHighWater = m_pFrameQueue->GetHighWater();
        m_pFrameQueue.reset();
    }
    m_pCapture.reset();
    m_evFinished.Set();
}
