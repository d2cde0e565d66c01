// The gallery's pictures of the Options window: one per page, over real
// Config and Workspace files with their defaults in a private folder.

#include <cstdlib>
#include <filesystem>

#include <wx/frame.h>
#include <wx/toplevel.h>

#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "settings/model/workspace_props.h"
#include "shell/options/options_view.h"
#include "tests/foundation/ui/gallery/gallery_items.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/settings/model/settings_test_support.h"

namespace gallery {

namespace {

namespace fs = std::filesystem;

const char* const kPageNames[7] = {"options-preferences", "options-hotkeys", "options-source", "options-video",
                                   "options-sound",       "options-output",  "options-after-recording"};

// Renders one Options page into the picture file at `path`, and returns false only when the
// private folder can't be made; otherwise it returns what SaveWindowPicture returned, after the
// folder has been removed.
bool RenderOptionsPage(int page, const wxString& path)
{
    char pattern[] = "/tmp/vantyra-gallery-XXXXXX";
    // mkdtemp swaps the XXXXXX for a unique name in place, so `pattern` names the new folder
    // afterwards; on failure nothing has been made yet, so there is nothing to clean up.
    if (!::mkdtemp(pattern))
        return false;
    const fs::path dir = pattern;
    fs::create_directories(dir / "config");
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    bool saved = false;
    {
        CSettingsStartup startup;
        settings_test::FakeMonitors monitors;
        // A single fake monitor of 1920x1080 at the origin, so every page shows the same screen
        // layout.
        monitors.monitors = {settings_test::FakeMonitors::Monitor(0, 0, 1920, 1080, true, 1056)};
        settings_test::FakeDevices devices;
        devices.devices = {CaptureDevice{wxS("sink_a.monitor"), wxS("Monitor of Built-in Audio"), wxS("Speakers")},
                           CaptureDevice{wxS("mic_1"), wxS("Microphone"), wxS("USB Headset")}};
        // Every listed device is also a default, so the Sound page finds a default to show.
        devices.defaults = devices.devices;
        // The fake lists are locals handed over by pointer; they are unset below, before they
        // leave scope.
        SetMonitorList(&monitors);
        SetCaptureDeviceList(&devices);
        {
            // The inner scope ends the providers while the fake monitor and device lists are still
            // installed.
            CWorkspaceProps workspace;
            CRecSettingsProps config;
            workspace.Open(settings_test::W(dir / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0"));
            // Folders are set before Open so the defaults written into Config.xml use these paths.
            config.SetFolders(wxS("/home/user/Videos/Korvel Vantyra Videos"), wxS("/home/user/Desktop"));
            config.Open(settings_test::W(dir / "Config.xml"), wxS("Korvel Vantyra"), wxS("3.4.0"));

            auto* frame = new wxFrame(nullptr, wxID_ANY, wxS("Options - Korvel Vantyra"), wxPoint(100, 80));
            auto* view = static_cast<COptionsView*>(
                CreateOptionsView(frame, COptionsViewSources{&config, &workspace, nullptr}));
            frame->SetClientSize(view->GetTemplateSize());
            frame->Show();
            uitest::WaitViewable(frame);
            view->SelectPage(page);
            // A short pump lets the selected page lay out and paint before the picture is taken.
            uitest::PumpFor(400);
            saved = SaveWindowPicture(frame, path);
            // The pages show the providers' settings: the window goes first.
            frame->Destroy();
            // Waits up to 5000 ms for the frame to be gone; the result is not checked, so a slow
            // close still returns the picture's outcome.
            uitest::PumpUntil([] { return wxTopLevelWindows.empty(); }, 5000);
        }
        SetCaptureDeviceList(nullptr);
        SetMonitorList(nullptr);
    }
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing, and it does not change the
    // returned result.
    fs::remove_all(dir, ignored);
    return saved;
}

}  // namespace

void AppendOptionsItems(std::vector<Item>& items)
{
    // `page` is captured by value, so each item renders its own page when the gallery calls it
    // later.
    for (int page = 0; page < 7; ++page)
        items.push_back(Item{kPageNames[page], [page](const wxString& path) { return RenderOptionsPage(page, path); }});
}

}  // namespace gallery
