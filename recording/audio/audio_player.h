#pragma once
// Plays an audio data file on the default output device and tells listed
// windows when playback starts and ends (UWM_AUDIO_PLAYBACK_STARTED and
// UWM_AUDIO_PLAYBACK_FINISHED, posted from the callback thread).
//
// Owned and deleted by one owner, which calls Play, StopPlayback and
// AddNotifyWindow on its own thread only (the UI thread; debug builds check
// it). A failure on the callback thread goes to the stream's error report
// (GetErrorReport; the owner names its window there).

#include <memory>
#include <mutex>
#include <vector>

#include "recording/audio/audio_data_file.h"
#include "recording/audio/audio_stream.h"

class CAudioDataFilePlayer : public CAudioOutStream {
public:
    CAudioDataFilePlayer();
    ~CAudioDataFilePlayer() override;

    BOOL AddNotifyWindow(HWND window);
    BOOL Play(const wxString& path, int framesPerBuffer);
    BOOL StopPlayback();
    const wxString& GetDeviceName() const { return m_deviceName; }

protected:
    int OnOutputData(void* buffer, int frames) override;
    void OnStarted() override;
    void OnFinished() override;

private:
    void Notify(UINT message);

    wxString m_deviceName;
    std::mutex m_windowsLock;  // the list is read on the callback thread
    std::vector<HWND> m_windows;
    std::unique_ptr<CAudioDataFile> m_file;
};
