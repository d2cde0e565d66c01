/*
 * Plays an audio data file through the output stream base. Play stops any earlier playback, takes
 * the default output device's name, opens the file, copies the file header's format onto the
 * stream and then opens and starts it. OnOutputData fills each buffer from the file, and the start
 * and finish hooks post messages to the listed windows. StopPlayback undoes all of it and releases
 * the file.
 */
#include "recording/audio/audio_player.h"

#include <portaudio.h>

#include "platform/messages/messages.h"
#include "recording/audio/audio_messages.h"

CAudioDataFilePlayer::CAudioDataFilePlayer() : CAudioOutStream(kSampleInt16, 2, 44100.0, 1024) {}

CAudioDataFilePlayer::~CAudioDataFilePlayer()
{
    // Stop here, while this object's overrides still exist.
    StopPlayback();
}

BOOL CAudioDataFilePlayer::AddNotifyWindow(HWND window)
{
    m_ownerThread.Check(__func__);
    std::lock_guard<std::mutex> lock(m_windowsLock);
    // A window that is already listed is not added twice, and the call still reports success.
    for (HWND w : m_windows)
        if (w == window)
            return TRUE;
    m_windows.push_back(window);
    return TRUE;
}

BOOL CAudioDataFilePlayer::Play(const wxString& path, int framesPerBuffer)
{
    m_ownerThread.Check(__func__);
    StopPlayback();
    CAudioDeviceEnumerator* enumerator = GetAudioDeviceEnumerator();
    BOOL ok = FALSE;
    if (enumerator) {
        int index = enumerator->GetDefaultOutputDevice();
        if (index >= 0 && enumerator->GetDeviceName(index, &m_deviceName)) {
            auto file = std::make_unique<CAudioDataFile>();
            if (file->Open(path) && SelectDevice(m_deviceName)) {
                const AudioDataFileHeader& h = file->GetHeader();
                SetFramesPerBuffer(framesPerBuffer);
                SetUserSampleFormat(static_cast<int>(h.sampleFormat));
                SetSampleRate(h.sampleRate);
                SetChannels(static_cast<int>(h.channels));
                // The file is kept only once it is open and the device is selected. If the format
                // check, open or start fails after this, the StopPlayback below releases it again.
                m_file = std::move(file);
                ok = CheckFormat() && Open() && Start();
            }
        }
        enumerator->Release();
    }
    if (!ok) {
        m_deviceName.clear();
        StopPlayback();
    }
    return ok;
}

BOOL CAudioDataFilePlayer::StopPlayback()
{
    m_ownerThread.Check(__func__);
    if (IsOpen()) {
        // An abort that failed will not stop the stream: do not wait for it.
        if (!IsStopped() && (Abort() || GetLastError() == paStreamIsStopped))
            WaitUntilStopped(kStopWaitMs);
        Close();
    }
    m_file.reset();
    return TRUE;
}

int CAudioDataFilePlayer::OnOutputData(void* buffer, int frames)
{
    if (frames == 0 || !m_file)
        return kAudioComplete;
    DWORD read = m_file->Read(buffer, static_cast<DWORD>(frames));
    // A short read is the file's end: 300 frames read for a 1024-frame buffer reports the stream
    // complete after this buffer.
    return read < static_cast<DWORD>(frames) ? kAudioComplete : kAudioContinue;
}

void CAudioDataFilePlayer::Notify(UINT message)
{
    std::lock_guard<std::mutex> lock(m_windowsLock);
    // Windows that were destroyed since they were added stay listed but are skipped.
    for (HWND w : m_windows)
        if (IsWindow(w))
            PostMessage(w, message, 0, 0);
}

void CAudioDataFilePlayer::OnStarted() { Notify(UWM_AUDIO_PLAYBACK_STARTED); }

void CAudioDataFilePlayer::OnFinished() { Notify(UWM_AUDIO_PLAYBACK_FINISHED); }
