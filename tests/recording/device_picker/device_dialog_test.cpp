// The sound-device dialog: the test recording (seconds, playback on the
// default output, nothing left after closing), OK and Cancel through the
// setting's row editor, and the desktop's sound settings.

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <wx/button.h>
#include <wx/stattext.h>

#include "foundation/ui/audio_meter.h"
#include "foundation/ui/dialog_ids.h"
#include "recording/device_picker/device_row_editor.h"
#include "recording/device_picker/snd_devices_dialog.h"
#include "tests/recording/device_picker/device_test_support.h"

namespace {

using namespace devicetest;
namespace fs = std::filesystem;

// Counts the edits announced on a setting.
class AnnouncedEdits : public IPropertyView {
public:
    // Each announced edit adds one to the count; the OK and Cancel test expects exactly one after
    // OK and still one after Cancel.
    void OnPropertyChanged(CAppProp*) override { ++count; }
    void RecalcLayout() override {}
    void RedrawProperty(CAppProp*) override {}
    int count = 0;
};

bool Shown(wxWindow* window) { return window->IsShown(); }

// A hidden status never matches, whatever label it still holds.
bool StatusStartsWith(CSndDevicesDialog& dialog, const char* text)
{
    return Shown(dialog.GetStatus()) && dialog.GetStatus()->GetLabel().StartsWith(text);
}

// The seconds the status counts for the recording, -1 while it shows none.
int RecordingSeconds(CSndDevicesDialog& dialog)
{
    // A label such as "Recording... 3 sec" gives 3; a label that does not start that way, such as
    // "Playback... 1 sec", matches nothing and leaves -1.
    int seconds = -1;
    if (Shown(dialog.GetStatus()) &&
        std::sscanf(dialog.GetStatus()->GetLabel().utf8_str(), "Recording... %d sec", &seconds) != 1)
        seconds = -1;
    return seconds;
}

CSndDevicesDialog* OpenDeviceDialog()
{
    // The row editor makes its dialog inside Edit, so the test has no pointer to it and looks
    // among the top-level windows instead; this stays null until the dialog is viewable.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<CSndDevicesDialog*>(window); dialog && uitest::IsWindowViewable(dialog))
            return dialog;
    return nullptr;
}

using DeviceDialogTest = DevicePickerTest;

TEST_F(DeviceDialogTest, TestRecordingCountsSecondsPlaysBackAndLeavesNothingBehind)
{
    // With kMonitorA chosen and a tone playing into the first test sink, the recording has sound
    // to capture and later play back.
    Choose({kMonitorA});
    auto tone = std::make_unique<audiotest::TonePlayer>("vantyra_sink_a", 440, 0.5);
    ASSERT_TRUE(tone->Running());

    // The script's steps run inside this dialog's modal loop once DoModal starts below; each
    // step's action runs once, after its condition first holds.
    CSndDevicesDialog dialog(nullptr, prop);
    uitest::CXInput input;
    wxString firstFile, secondFile, folder;
    bool folderPrivate = false;
    // The meter's level rises and falls, so the test keeps the highest level seen across every
    // poll of the playback step.
    double playbackLevel = 0;
    uitest::CUiScript script;
    script
        .Then("the dialog is up",
              [&] { return uitest::IsWindowViewable(&dialog) && uitest::IsPlaced(dialog.GetRecordButton()); },
              [&] {
                  EXPECT_EQ(dialog.GetTitle(), prop->GetName());
                  EXPECT_FALSE(dialog.GetPlaybackButton()->IsEnabled()) << "nothing recorded yet";
                  EXPECT_FALSE(Shown(dialog.GetStatus()));
                  wxWindow* record = dialog.GetRecordButton();
                  // Clicks the button's centre, worked out again for each try, until its label
                  // reads "Stop Record".
                  EXPECT_TRUE(uitest::ClickUntil(
                      input, "click Record",
                      [&] {
                          const wxSize size = record->GetClientSize();
                          return record->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
                      },
                      [&] { return record->GetLabel() == wxS("Stop Record"); }))
                      << "the recording starts";
              })
        // Sound reaches the file some time after the recording starts (later
        // still on a busy machine), so the recording also goes on until the
        // file holds two seconds of it: enough for the playback's count.
        .Then("the recording counts two seconds and holds two seconds of sound",
              [&] {
                  std::error_code error;
                  const auto size = fs::file_size(dialog.GetTestFilePath().utf8_string(), error);
                  // 2 * 44100 * 4 = 352800 bytes is two seconds of 44100 frames of 4 bytes each; a
                  // file that does not exist yet sets error, which keeps the condition false.
                  return RecordingSeconds(dialog) >= 2 && !error && size > 2 * 44100u * 4;
              },
              [&] {
                  EXPECT_EQ(dialog.GetRecordButton()->GetLabel(), wxS("Stop Record"));
                  firstFile = dialog.GetTestFilePath();
                  folder = dialog.GetTestFolder();
                  // lstat does not follow a link, so a link to a folder fails S_ISDIR; the mode
                  // must be exactly 0700, owner only. The folder is checked here because it is
                  // gone once the dialog closes.
                  struct stat info{};
                  folderPrivate = ::lstat(folder.utf8_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
                                  (info.st_mode & 0777) == 0700;
                  EXPECT_TRUE(fs::exists(firstFile.utf8_string()));
                  // Record pressed during a recording stops it.
                  input.ClickWindow(dialog.GetRecordButton());
              })
        .Then("the recording stops",
              [&] { return dialog.GetRecordButton()->GetLabel() == wxS("Record") && !Shown(dialog.GetStatus()); },
              [&] {
                  EXPECT_TRUE(dialog.GetPlaybackButton()->IsEnabled());
                  EXPECT_GT(fs::file_size(firstFile.utf8_string()), 44100u * 4) << "a second or more of 16-bit stereo";
                  // Destroying the player ends the tone, so any level the meter shows from here on
                  // comes from the file.
                  tone.reset();  // what plays back now comes from the file
                  input.ClickWindow(dialog.GetPlaybackButton());
              })
        .Then("the playback counts and shows its level",
              [&] {
                  playbackLevel = std::max(playbackLevel, dialog.GetMeter()->GetLevel(0));
                  return StatusStartsWith(dialog, "Playback... 1 sec") && playbackLevel > 20;
              },
              [&] { EXPECT_EQ(dialog.GetPlaybackButton()->GetLabel(), wxS("Stop Playback")); })
        .Then("the playback ends by itself",
              [&] { return dialog.GetPlaybackButton()->GetLabel() == wxS("Playback") && !Shown(dialog.GetStatus()); },
              [&] { input.ClickWindow(dialog.GetRecordButton()); })
        .Then("a second recording replaces the first",
              [&] { return StatusStartsWith(dialog, "Recording... 1 sec"); },
              [&] {
                  secondFile = dialog.GetTestFilePath();
                  // Each recording gets its own path, and starting one deletes the previous file.
                  EXPECT_NE(secondFile, firstFile);
                  EXPECT_FALSE(fs::exists(firstFile.utf8_string()));
                  // Playback pressed during a recording.
                  input.ClickWindow(dialog.GetPlaybackButton());
              })
        .Then("Playback stops the recording and plays it",
              [&] { return StatusStartsWith(dialog, "Playback... "); },
              [&] {
                  EXPECT_EQ(dialog.GetRecordButton()->GetLabel(), wxS("Record"));
                  EXPECT_EQ(dialog.GetTestFilePath(), secondFile);
                  // Record pressed during a playback.
                  input.ClickWindow(dialog.GetRecordButton());
              })
        .Then("Record stops the playback and records anew",
              [&] { return StatusStartsWith(dialog, "Recording... 1 sec"); },
              [&] {
                  EXPECT_EQ(dialog.GetPlaybackButton()->GetLabel(), wxS("Playback"));
                  EXPECT_FALSE(dialog.IsPlaying());
                  // The third recording's path replaces the second's, so the checks after closing
                  // cover the file that exists when Cancel is pressed.
                  secondFile = dialog.GetTestFilePath();
                  // Closed while it records.
                  input.ClickWindow(dialog.FindWindow(wxID_CANCEL));
              });
    // The script is started before DoModal, which blocks until the dialog ends.
    script.Start(60000);
    // Cancel ends the dialog with IDCANCEL even while it records.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(script.Done()) << script.Failure();
    // Records a failure here if the folder was anything but a private directory at the time it was
    // checked.
    EXPECT_TRUE(folderPrivate) << folder;
    EXPECT_GT(playbackLevel, 20) << "the recorded tone plays on the default output";
    ASSERT_FALSE(secondFile.empty());
    EXPECT_FALSE(fs::exists(secondFile.utf8_string()));
    EXPECT_FALSE(fs::exists(folder.utf8_string())) << "the private folder goes with the dialog";
}

TEST_F(DeviceDialogTest, OkStoresTheCheckedDevicesAndCancelRestoresTheChoice)
{
    Choose({kMonitorA});
    AnnouncedEdits edits;
    // Attaching the counter makes every change announced on the setting visible to the test; it is
    // detached at the end, before the counter goes out of scope.
    prop->AttachView(&edits);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxS("options"), wxPoint(50, 50), wxSize(400, 300));
    frame->Show();
    ASSERT_TRUE(uitest::WaitViewable(frame));
    CRowEditorRegistry registry;
    RegisterDeviceRowEditor(registry);
    IRowEditor* editor = registry.Find(*prop);
    ASSERT_NE(editor, nullptr);

    // Swap the choice from A to B with the check boxes, then press a button.
    uitest::CXInput input;
    // Returns a started script that waits for the dialog, checks B, unchecks A and clicks the
    // given button until the dialog has ended. It must be started before Edit, which runs the
    // dialog and only returns after it closes; the unique_ptr keeps the script alive for the
    // checks after Edit.
    auto swapAndPress = [&](int button) {
        auto script = std::make_unique<uitest::CUiScript>();
        script->Then("the dialog is up", [] { return OpenDeviceDialog() != nullptr; },
                     [&input, button] {
                         CSndDevicesDialog* dialog = OpenDeviceDialog();
                         CSndDeviceLB* list = dialog->GetDeviceList();
                         EXPECT_TRUE(list->SetRowChecked(TRUE, list->FindRow(kMonitorB)));
                         EXPECT_TRUE(list->SetRowChecked(FALSE, list->FindRow(kMonitorA)));
                         wxWindow* target = dialog->FindWindow(button);
                         EXPECT_TRUE(uitest::ClickUntil(
                             input, "click the closing button",
                             [target] {
                                 const wxSize size = target->GetClientSize();
                                 return target->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
                             },
                             [dialog] { return dialog->HasEnded(); }))
                             << "the dialog closes";
                     });
        script->Start(20000);
        return script;
    };

    auto script = swapAndPress(wxID_OK);
    // Edit returns true when the dialog closes with OK.
    EXPECT_TRUE(editor->Edit(frame, wxRect(), *prop));
    EXPECT_TRUE(script->Done()) << script->Failure();
    EXPECT_EQ(Chosen(), std::vector<wxString>{kMonitorB});
    EXPECT_EQ(edits.count, 1) << "OK announces the change";
    EXPECT_EQ(prop->JoinDeviceNames(wxS(";")), wxS("Monitor of Vantyra Sink B"));

    // Choosing B before A lets the Cancel check see that the order is restored as well as the set
    // of devices.
    Choose({kMonitorB, kMonitorA});
    script = swapAndPress(wxID_CANCEL);
    // Edit returns false when the dialog closes with Cancel.
    EXPECT_FALSE(editor->Edit(frame, wxRect(), *prop));
    EXPECT_TRUE(script->Done()) << script->Failure();
    EXPECT_EQ(Chosen(), (std::vector<wxString>{kMonitorB, kMonitorA})) << "the previous choice, order included";
    EXPECT_EQ(edits.count, 1) << "Cancel announces nothing";

    prop->AttachView(nullptr);
    frame->Destroy();
}

TEST_F(DeviceDialogTest, SystemSettingsStartsTheInstalledProgramAndIsDisabledWithoutOne)
{
    // getenv returns null when PATH is unset; the empty string is restored in that case.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path fakes = dir / "bin", empty = dir / "empty", arguments = dir / "arguments";
    fs::create_directories(fakes);
    fs::create_directories(empty);
    {
        // The fake program writes each argument on its own line into the arguments file, so "-t"
        // and "4" read back as "-t\n4\n".
        std::ofstream script(fakes / "pavucontrol");
        // Shell built-ins only: PATH holds nothing else.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << arguments.string() << "'\n";
    }
    // owner_all includes the execute bit, without which the fake program could not be run.
    fs::permissions(fakes / "pavucontrol", fs::perms::owner_all);

    struct Case {
        fs::path path;
        bool enabled;
    };
    uitest::CXInput input;
    // A PATH holding the fake program should enable the button; a PATH of an empty folder should
    // disable it.
    for (const Case& c : {Case{fakes, true}, Case{empty, false}}) {
        ::setenv("PATH", c.path.c_str(), 1);
        CSndDevicesDialog dialog(nullptr, prop);
        uitest::CUiScript script;
        script.Then("the dialog is up",
                    [&] { return uitest::IsWindowViewable(&dialog) && uitest::IsPlaced(dialog.GetSystemSettingsButton()); },
                    [&] {
                        EXPECT_EQ(dialog.GetSystemSettingsButton()->IsEnabled(), c.enabled) << c.path;
                        if (c.enabled) {
                            wxWindow* button = dialog.GetSystemSettingsButton();
                            EXPECT_TRUE(uitest::ClickUntil(
                                input, "click System Settings",
                                [&] {
                                    const wxSize size = button->GetClientSize();
                                    return button->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
                                },
                                [&] { return fs::exists(arguments); }))
                                << "the program ran";
                        }
                        dialog.EndModal(IDCANCEL);
                    });
        script.Start(20000);
        dialog.DoModal();
        EXPECT_TRUE(script.Done()) << script.Failure();
    }
    ::setenv("PATH", savedPath.c_str(), 1);
    // Only the first case clicks the button, so the file holds that single run's arguments.
    std::ifstream written(arguments);
    std::stringstream text;
    text << written.rdbuf();
    EXPECT_EQ(text.str(), "-t\n4\n") << "the input-devices page, each argument whole";
}

}  // namespace
