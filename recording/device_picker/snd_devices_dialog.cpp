/*
 * Runs the sound-device dialog: the device list above a test group that records the checked
 * devices to a private file and plays it back. A seconds counter and a level meter, each driven by
 * its own timer, show progress. Recording and playback exclude each other: starting one stops the
 * other, and pressing its button again stops it. Shutdown ends recording and playback, removes the
 * private folder and releases the list's devices; both EndModal and the destructor call it.
 * m_ended then makes later button presses and OK transfers do nothing.
 */
#include "recording/device_picker/snd_devices_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "foundation/ui/audio_meter.h"
#include "recording/audio/audio_messages.h"
#include "recording/audio/audio_player.h"
#include "recording/audio/audio_recorder.h"
#include "recording/device_picker/sound_settings_launcher.h"
#include "settings/model/sound_devices_prop.h"

namespace {

const wxString kRecord = wxS("Record");
const wxString kStopRecord = wxS("Stop Record");
const wxString kPlayback = wxS("Playback");
const wxString kStopPlayback = wxS("Stop Playback");

}  // namespace

CSndDevicesDialog::CSndDevicesDialog(wxWindow* list, CAppProp* prop)
    : CPropEditDialog(list, prop, wxS("Sound Recording Devices")), m_secondsTimer(this), m_meterTimer(this)
{
    Bind(wxEVT_TIMER, &CSndDevicesDialog::OnSecondsTimer, this, m_secondsTimer.GetId());
    Bind(wxEVT_TIMER, &CSndDevicesDialog::OnMeterTimer, this, m_meterTimer.GetId());
    BuildControls();
    // The file has played to its end.
    m_messages.OnMessage(UWM_AUDIO_PLAYBACK_FINISHED, [this](WPARAM, LPARAM) -> LRESULT {
        if (m_player)
            StopPlayback();
        return 0;
    });
}

CSndDevicesDialog::~CSndDevicesDialog() { Shutdown(); }

void CSndDevicesDialog::BuildControls()
{
    // Sizes are in dialog units, converted for the dialog's font.
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxSize(x, y)); };
    auto* top = new wxBoxSizer(wxVERTICAL);

    m_list = new CSndDeviceLB(this, wxID_ANY, wxDefaultPosition, du(285, 120));
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, du(7, 7).x);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, wxS(" Test Sound Recording "));
    wxStaticBox* box = group->GetStaticBox();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_record = new wxButton(box, wxID_ANY, kRecord);
    m_playback = new wxButton(box, wxID_ANY, kPlayback);
    m_status = new wxStaticText(box, wxID_ANY, wxString(), wxDefaultPosition, wxSize(du(90, 8).x, -1));
    buttons->Add(m_record, 0, wxRIGHT, du(4, 4).x);
    buttons->Add(m_playback, 0, wxRIGHT, du(8, 4).x);
    // The status text and the meter keep their space while hidden, so showing them during a test
    // does not shift the layout.
    buttons->Add(m_status, 1, wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    group->Add(buttons, 0, wxEXPAND | wxALL, du(4, 4).x);
    m_meter = new CAudioMeterCtrl(box, wxID_ANY, wxDefaultPosition, du(270, 12));
    group->Add(m_meter, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM | wxRESERVE_SPACE_EVEN_IF_HIDDEN, du(4, 4).x);
    top->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, du(7, 7).x);

    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    m_systemSettings = new wxButton(this, wxID_ANY, wxS("System settings..."));
    m_setupMicrophone = new wxButton(this, wxID_ANY, wxS("Setup microphone..."));
    tools->Add(m_systemSettings, 0, wxRIGHT, du(4, 4).x);
    tools->Add(m_setupMicrophone, 0);
    top->Add(tools, 0, wxLEFT | wxRIGHT | wxTOP, du(7, 7).x);

    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, du(7, 7).x);
    auto* closing = new wxBoxSizer(wxHORIZONTAL);
    closing->AddStretchSpacer();
    closing->Add(new wxButton(this, wxID_OK, wxS("OK")), 0, wxRIGHT, du(4, 4).x);
    closing->Add(new wxButton(this, wxID_CANCEL, wxS("Cancel")), 0);
    top->Add(closing, 0, wxEXPAND | wxALL, du(7, 7).x);

    SetSizerAndFit(top);
    SetMinSize(GetSize());
    // The width is set to 299 dialog units; the height is 257 units or the fitted height,
    // whichever is larger.
    SetSize(du(299, 257).x, std::max(GetSize().y, du(299, 257).y));

    m_record->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRecord(); });
    m_playback->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlayback(); });
    m_systemSettings->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSystemSettings(); });
}

// Starts from a clean test state, hands the list the setting and this dialog as the owner of the
// test recorder, then fills the list with the default device selected. Focus is set to the list
// explicitly.
BOOL CSndDevicesDialog::OnInitDialog()
{
    CPropEditDialog::OnInitDialog();
    StopRecording();
    StopTimers();
    m_playback->SetLabel(kPlayback);
    m_player.reset();

    m_list->SetProperty(dynamic_cast<CSndDevicesPropEx*>(GetProp()));
    m_list->SetOwner(this);
    m_list->InitColors();
    m_list->FillList(-1);
    Layout();
    m_meter->CreateIndicators();

    // This desktop has no microphone set-up assistant.
    m_setupMicrophone->Disable();
    m_settingsCommand = FindSoundSettingsCommand();
    // The system-settings button is enabled only when a command for the sound settings was found.
    m_systemSettings->Enable(!m_settingsCommand.empty());
    m_list->SetFocus();
    return FALSE;
}

CAudioRecorder* CSndDevicesDialog::GetTestRecorder() { return m_recorder.get(); }

BOOL CSndDevicesDialog::IsPlaying() const { return m_player && m_player->IsActive(); }

// Both timers must be running. If either failed, StopTimers hides the status and meter again and
// the caller treats the test as failed.
BOOL CSndDevicesDialog::StartTimers()
{
    m_secondsTimer.Start(kSecondsTimerMs);
    m_meterTimer.Start(kMeterTimerMs);
    if (m_secondsTimer.IsRunning() && m_meterTimer.IsRunning()) {
        m_status->Show();
        m_meter->Show();
        return TRUE;
    }
    StopTimers();
    return FALSE;
}

void CSndDevicesDialog::StopTimers()
{
    m_status->SetLabel(wxString());
    m_status->Hide();
    m_seconds = 0;
    m_secondsTimer.Stop();
    m_meter->Hide();
    // Meter levels are zeroed only when the meter timer was running, that is, while a test was
    // being shown.
    if (m_meterTimer.IsRunning()) {
        m_meterTimer.Stop();
        for (int channel = 0; channel < CAudioMeterCtrl::kChannels; ++channel)
            m_meter->SetLevel(channel, 0);
    }
}

void CSndDevicesDialog::SecondsTick()
{
    // Shows the count and then increments it, so the first tick after a start reads 0 sec.
    if (m_recorder && m_recorder->IsRunning() && !m_recorder->IsPaused())
        m_status->SetLabel(wxString::Format("Recording... %d sec", m_seconds++));
    else if (IsPlaying())
        m_status->SetLabel(wxString::Format("Playback... %d sec", m_seconds++));
}

void CSndDevicesDialog::OnSecondsTimer(wxTimerEvent&) { SecondsTick(); }

// Each channel reads the recorder's peak while it runs, otherwise the player's, times 100; with
// neither running, the channel drops to 0.
void CSndDevicesDialog::OnMeterTimer(wxTimerEvent&)
{
    for (int channel = 0; channel < CAudioMeterCtrl::kChannels; ++channel) {
        double level = 0;
        if (m_recorder && m_recorder->IsRunning())
            level = m_recorder->GetPeakLevel(channel) * 100.0;
        else if (IsPlaying())
            level = m_player->GetPeakLevel(channel) * 100.0;
        m_meter->SetLevel(channel, level);
    }
}

// A running recorder is stopped, and the press ends there. Otherwise a new recorder is set to the
// test format, given the setting's devices as inputs and pointed at a freshly created file. Only
// when recording and the timers both start does the new file replace the previous test file, which
// is then deleted. On any failure the new file is deleted and the dialog is left stopped.
void CSndDevicesDialog::OnRecord()
{
    if (m_ended)
        return;
    StopTimers();
    if (m_player)
        StopPlayback();
    if (m_recorder) {
        StopRecording();
        return;
    }
    m_recorder = std::make_unique<CPersistentAudioRecorder>(kTestSampleRate);
    m_recorder->m_outputSampleFormat = kTestSampleFormat;
    m_recorder->m_sampleRate = kTestSampleRate;
    m_recorder->m_channels = kTestChannels;
    m_recorder->m_framesPerBuffer = kTestFramesPerBuffer;

    // A fresh file of our own in the private folder: the recorder writes
    // the very file that was created, so its name is never up for grabs.
    const wxString path = m_folder.CreateRecordingFile();
    if (!path.empty()) {
        m_recorder->AddInputs(GetProp());
        if (m_recorder->RecordToFile(path) && StartTimers()) {
            if (!m_testFile.empty())
                m_folder.DeleteRecordingFile(m_testFile);
            m_testFile = path;
            m_record->SetLabel(kStopRecord);
            SecondsTick();
            return;
        }
        m_folder.DeleteRecordingFile(path);
    }
    StopRecording();
}

void CSndDevicesDialog::StopRecording()
{
    StopTimers();
    m_record->SetLabel(kRecord);
    // Playback is offered only once a test file exists.
    m_playback->Enable(!m_testFile.empty());
    if (m_recorder) {
        m_recorder->Stop(AudioStop::AfterLastMix);
        m_recorder.reset();
    }
}

// Recording is stopped first and a running player is stopped. Otherwise m_testFile is played, with
// its end posted to m_messages. Failing either to play or to start the timers leaves playback
// stopped.
void CSndDevicesDialog::OnPlayback()
{
    if (m_ended)
        return;
    StopTimers();
    if (m_recorder)
        StopRecording();
    if (m_player) {
        StopPlayback();
        return;
    }
    if (m_testFile.empty())
        return;
    m_player = std::make_unique<CAudioDataFilePlayer>();
    m_player->AddNotifyWindow(m_messages.GetSafeHwnd());
    if (m_player->Play(m_testFile, kTestFramesPerBuffer) && StartTimers()) {
        SecondsTick();
        m_playback->SetLabel(kStopPlayback);
        return;
    }
    StopPlayback();
}

void CSndDevicesDialog::StopPlayback()
{
    StopTimers();
    m_playback->SetLabel(kPlayback);
    if (m_player) {
        m_player->StopPlayback();
        m_player.reset();
    }
}

void CSndDevicesDialog::OnSystemSettings()
{
    // A failure to start it is not worth a message: the button only helps.
    if (!m_ended)
        StartSoundSettings(m_settingsCommand);
}

bool CSndDevicesDialog::TransferDataFromWindow()
{
    // A second OK queued behind the first finds the rows gone: the first stored them.
    if (!m_ended)
        m_list->StoreChosenDevices(TRUE);
    // Always true, so OK is never refused here.
    return true;
}

// Sets m_ended first, so button presses and transfers that arrive afterwards do nothing. It then
// clears the test file name, removes the private folder and releases the list's rows, meters and
// notices.
void CSndDevicesDialog::Shutdown()
{
    m_ended = true;
    StopRecording();
    StopTimers();
    m_playback->SetLabel(kPlayback);
    if (m_player) {
        m_player->StopPlayback();
        m_player.reset();
    }
    m_testFile.clear();
    m_folder.Remove();
    m_list->ReleaseDevices();
}

void CSndDevicesDialog::EndModal(int retCode)
{
    // Shutdown runs before the base ends the modal loop, so the rows and test streams are gone
    // when DoModal returns.
    Shutdown();
    CPropEditDialog::EndModal(retCode);
}
