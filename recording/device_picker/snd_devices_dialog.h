#pragma once
// CSndDevicesDialog: the editor of the recording-devices setting. It shows
// the device list with check boxes and live meters, makes a test recording
// from the checked devices (counting its seconds, with a two-channel meter)
// and plays it back on the default output, and opens the desktop's sound
// settings. The list edits the setting while the user works; OK rewrites it
// from the checked rows, and the row editor that runs the dialog restores the
// previous choice otherwise.
//
// Recording and playback never run together: each start stops the other.
// At most one test recording exists; it lives in a private folder that goes
// with the dialog's end, as do the recorder, the player and the meters.
//
// Ownership: the dialog owns the list, the recorder, the player and the test
// folder; the setting is borrowed. UI thread only; the recorder's mixer and
// the player's callback thread only post to the dialog's message window.

#include <memory>
#include <string>
#include <vector>

#include <wx/timer.h>

#include "recording/device_picker/message_window.h"
#include "recording/device_picker/snd_device_list.h"
#include "recording/device_picker/test_recording_folder.h"
#include "settings/editors/prop_edit_dialog.h"

class wxButton;
class wxStaticText;
class CAudioMeterCtrl;
class CAudioDataFilePlayer;
class CPersistentAudioRecorder;

class CSndDevicesDialog : public CPropEditDialog, public IDeviceTestRecording {
public:
    static constexpr int kSecondsTimerMs = 1000;
    static constexpr int kMeterTimerMs = 100;

    // The test format: 16-bit stereo at 44100 Hz.
    static constexpr int kTestSampleFormat = 0x08;
    static constexpr double kTestSampleRate = 44100.0;
    static constexpr int kTestChannels = 2;
    static constexpr int kTestFramesPerBuffer = 1024;

    CSndDevicesDialog(wxWindow* list, CAppProp* prop);
    ~CSndDevicesDialog() override;

    BOOL OnInitDialog() override;
    void EndModal(int retCode) override;
    bool TransferDataFromWindow() override;

    CAudioRecorder* GetTestRecorder() override;

    // The buttons' actions.
    void OnRecord();
    void OnPlayback();
    void OnSystemSettings();

    BOOL StartTimers();
    void StopTimers();
    void StopRecording();
    void StopPlayback();

    CSndDeviceLB* GetDeviceList() const { return m_list; }
    wxButton* GetRecordButton() const { return m_record; }
    wxButton* GetPlaybackButton() const { return m_playback; }
    wxButton* GetSystemSettingsButton() const { return m_systemSettings; }
    wxStaticText* GetStatus() const { return m_status; }
    CAudioMeterCtrl* GetMeter() const { return m_meter; }
    const wxString& GetTestFilePath() const { return m_testFile; }
    const wxString& GetTestFolder() const { return m_folder.GetFolder(); }
    BOOL IsPlaying() const;
    // Once the dialog has ended, clicks that were still queued do nothing.
    bool HasEnded() const { return m_ended; }

private:
    void BuildControls();
    void OnSecondsTimer(wxTimerEvent& event);
    void OnMeterTimer(wxTimerEvent& event);
    void SecondsTick();
    // The dialog's end: stops everything and removes the test recording.
    void Shutdown();

    CSndDeviceLB* m_list = nullptr;
    wxButton* m_record = nullptr;
    wxButton* m_playback = nullptr;
    wxButton* m_systemSettings = nullptr;
    wxButton* m_setupMicrophone = nullptr;
    wxStaticText* m_status = nullptr;
    CAudioMeterCtrl* m_meter = nullptr;

    wxString m_testFile;
    CTestRecordingFolder m_folder;
    std::unique_ptr<CPersistentAudioRecorder> m_recorder;
    std::unique_ptr<CAudioDataFilePlayer> m_player;
    wxTimer m_secondsTimer;
    wxTimer m_meterTimer;
    int m_seconds = 0;
    bool m_ended = false;
    std::vector<std::string> m_settingsCommand;
    CPickerMessageWindow m_messages;
};
