#pragma once
// Shared pieces of the options-list and Options-view tests: the real Config
// and Workspace providers on files in a private folder, a message window
// standing in for the program's main window, and the desktop facts the
// Config tree asks for (one monitor, two capture devices).

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/weakref.h>
#include <wx/propgrid/propgrid.h>

#include "settings/editors/option_rows.h"
#include "settings/editors/options_list.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"
#include "settings/model/workspace_props.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/settings/model/settings_test_support.h"

namespace optionstest {

namespace fs = std::filesystem;

// The program's main window as far as the settings see it: it counts the
// messages and runs what the test hooks to them.
class MainWindowStandIn : public CMessageTarget {
public:
    MainWindowStandIn() : hwnd(CreateWindowHandle(this)) {}
    ~MainWindowStandIn() override { DestroyWindowHandle(hwnd); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == BCGM_PROPERTYCHANGED) {
            ++propertyChanged;
            lastProperty = reinterpret_cast<CAppProp*>(lParam);
            lastPropertyId = lastProperty ? lastProperty->GetID() : SettingId::kNone;
            (void)wParam;
        } else if (message == UWM_PROFILE_CHANGED) {
            ++profileChanged;
            if (onProfileChanged)
                onProfileChanged();
        } else if (message == UWM_SETTINGS_APPLY) {
            ++settingsApply;
            if (onSettingsApply)
                onSettingsApply();
        }
        return 0;
    }
    HWND hwnd;
    int propertyChanged = 0, profileChanged = 0, settingsApply = 0;
    CAppProp* lastProperty = nullptr;
    SettingId lastPropertyId = SettingId::kNone;
    std::function<void()> onProfileChanged;
    std::function<void()> onSettingsApply;
};

class OptionsTest : public uitest::CUiTest {
protected:
    void SetUp() override
    {
        uitest::CUiTest::SetUp();
        char pattern[] = "/tmp/vantyra-options-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "config");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        startup = std::make_unique<CSettingsStartup>();
        mainWindow = std::make_unique<MainWindowStandIn>();
        SetSettingsMainWindow(mainWindow->hwnd);
        monitors.monitors = {settings_test::FakeMonitors::Monitor(0, 0, 1920, 1080, true, 1056)};
        devices.devices = {CaptureDevice{wxS("sink_a.monitor"), wxS("Monitor of Sink A"), wxString()},
                           CaptureDevice{wxS("mic_1"), wxS("Microphone"), wxS("USB Headset")}};
        devices.defaults = devices.devices;
        SetMonitorList(&monitors);
        SetCaptureDeviceList(&devices);
    }

    void TearDown() override
    {
        CloseFrame();
        config.reset();
        workspace.reset();
        SetCaptureDeviceList(nullptr);
        SetMonitorList(nullptr);
        SetSettingsMainWindow(nullptr);
        mainWindow.reset();
        startup.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        uitest::CUiTest::TearDown();
    }

    // Destroys the frame and waits until it is gone.
    void CloseFrame()
    {
        if (!frame)
            return;
        wxWeakRef<wxFrame> closing(frame);
        frame->Destroy();
        frame = nullptr;
        EXPECT_TRUE(uitest::PumpUntil([&] { return !closing; })) << "the frame was never deleted";
    }

    // Opens both providers on the folder's files (written first when given).
    void OpenSettings(const std::string& configXml = std::string(), const std::string& workspaceXml = std::string())
    {
        if (!configXml.empty())
            settings_test::WriteBytes(dir / "Config.xml", configXml);
        if (!workspaceXml.empty())
            settings_test::WriteBytes(dir / "Workspace.xml", workspaceXml);
        workspace = std::make_unique<CWorkspaceProps>();
        ASSERT_TRUE(workspace->Open(settings_test::W(dir / "Workspace.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
        config = std::make_unique<CRecSettingsProps>();
        config->SetFolders(settings_test::W(dir / "Videos"), settings_test::W(dir / "Desktop"));
        ASSERT_TRUE(config->Open(settings_test::W(dir / "Config.xml"), wxS("Korvel Vantyra"), wxS("3.4.0")));
    }

    // A shown frame of the given client size to hold what the test makes.
    wxFrame* MakeFrame(wxSize client = wxSize(640, 520))
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxS("Options test"));
        frame->SetClientSize(client);
        frame->Show();
        EXPECT_TRUE(uitest::WaitViewable(frame));
        return frame;
    }

    fs::path dir;
    std::unique_ptr<CSettingsStartup> startup;
    std::unique_ptr<MainWindowStandIn> mainWindow;
    settings_test::FakeMonitors monitors;
    settings_test::FakeDevices devices;
    std::unique_ptr<CWorkspaceProps> workspace;
    std::unique_ptr<CRecSettingsProps> config;
    wxFrame* frame = nullptr;
};

// Where a row's value cell (column 1) or name cell (column 0) is on the screen.
inline wxPoint CellCentre(wxPropertyGrid* grid, wxPGProperty* row, int column)
{
    grid->EnsureVisible(row);
    const int splitter = grid->GetSplitterPosition();
    const wxPoint top = grid->CalcScrolledPosition(wxPoint(0, row->GetY()));
    const int y = top.y + grid->GetRowHeight() / 2;
    const int x = column == 0 ? splitter / 2 : splitter + (grid->GetClientSize().x - splitter) / 3;
    return grid->ClientToScreen(wxPoint(x, y));
}

inline bool RowShown(wxPGProperty* row) { return row && !row->HasFlag(wxPG_PROP_HIDDEN); }

// Saves the window (frame included) to a PNG file under the build folder,
// for people to look at.
inline void SavePicture(wxWindow* window, const std::string& name)
{
    const fs::path folder = fs::path(VANTYRA_BINARY_DIR) / "test-pictures";
    fs::create_directories(folder);
    wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(window));
    const wxRect rect = uitest::ScreenRectOf(top ? static_cast<wxWindow*>(top) : window);
    uitest::GrabScreen(rect).SaveFile(wxString::FromUTF8((folder / name).string()), wxBITMAP_TYPE_PNG);
}

}  // namespace optionstest
