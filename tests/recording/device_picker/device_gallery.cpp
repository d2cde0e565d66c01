// Pictures of the sound-device dialog in the three colour schemes, with a
// tone playing into the default sink and a test recording running, for
// people to look at (nothing compares them).
//
//   tools/test-env build/tests/recording/device_picker/device_gallery OUTPUT_FOLDER

#include <cstdio>
#include <filesystem>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>

#include "foundation/ui/dialog_ids.h"
#include "foundation/ui/visual_manager.h"
#include "recording/audio/audio_library_startup.h"
#include "recording/audio/capture_device_list.h"
#include "recording/device_picker/snd_devices_dialog.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/recording/audio/audio_test_util.h"

namespace {

// Indexed by the scheme number passed to CModernVisualManager::Install; the names become the
// output files' prefixes.
const char* const kSchemeNames[] = {"white", "lightgray", "darkgray"};

// Prints each toolkit assertion to stderr and carries on, so one assertion does not stop the
// remaining pictures.
void IgnoreAssert(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "toolkit assertion %s:%d: %s %s\n", file.utf8_str().data(), line, cond.utf8_str().data(),
                 msg.utf8_str().data());
}

// Starts a test recording as soon as the dialog is viewable, then grabs the dialog's screen area
// once the status counts two seconds, so the picture shows a running recording. Returns false when
// the grab or the save fails.
bool RenderDialog(CAppProp* prop, const wxString& path)
{
    CSndDevicesDialog dialog(nullptr, prop);
    bool saved = false;
    uitest::CUiScript script;
    script.Then("up", [&] { return uitest::IsWindowViewable(&dialog); }, [&] { dialog.OnRecord(); })
        .Then("recording", [&] { return dialog.GetStatus()->GetLabel().StartsWith("Recording... 2"); },
              [&] {
                  // Events keep running briefly before the grab, giving the window time to
                  // repaint.
                  uitest::PumpFor(300);
                  wxImage picture = uitest::GrabScreen(uitest::ScreenRectOf(&dialog));
                  saved = picture.IsOk() && picture.SaveFile(path, wxBITMAP_TYPE_PNG);
                  dialog.EndModal(IDCANCEL);
              });
    script.Start(20000);
    dialog.DoModal();
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const wxString folder = wxString::FromUTF8(argv[1]);
    // wxPATH_MKDIR_FULL also makes any missing parent folders.
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
    int failures = 0;
    {
        // Everything from the toolkit session down is destroyed at the end of this block, before
        // the exit code is returned.
        uitest::CToolkitSession session(argc, argv, &IgnoreAssert);
        if (!session.IsStarted()) {
            std::fprintf(stderr, "needs an X display (run it inside tools/test-env)\n");
            return 1;
        }
        CSettingsStartup settings;
        CAudioLibraryStartup audio;
        CAudioCaptureDeviceList devices;
        SetCaptureDeviceList(&devices);
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/vantyra-device-gallery-XXXXXX";
        if (!::mkdtemp(pattern))
            return 1;
        const std::filesystem::path dir = pattern;
        {
            CRecSettingsProps props;
            // The settings file lives in the temporary folder, which is removed afterwards.
            props.Open(wxString::FromUTF8((dir / "Config.xml").string()), wxS("Korvel Vantyra"), wxS("3.4.0"));
            CAppProp* prop = props.FindProp(SettingId::kRecordingDevices);
            // The tone keeps playing for all three pictures.
            audiotest::TonePlayer tone("vantyra_sink_a", 440, 0.4);
            for (int scheme = 0; scheme < 3; ++scheme) {
                CModernVisualManager::Install(scheme, 0);
                const wxString path = wxString::Format("%s/%s-sound-devices.png", folder, kSchemeNames[scheme]);
                if (!RenderDialog(prop, path)) {
                    std::fprintf(stderr, "%s: not rendered\n", path.utf8_str().data());
                    ++failures;
                }
            }
            if (prop)
                prop->Release();
        }
        // The list is unregistered before it goes out of scope at the end of the block.
        SetCaptureDeviceList(nullptr);
        std::filesystem::remove_all(dir);
    }
    return failures == 0 ? 0 : 1;
}
