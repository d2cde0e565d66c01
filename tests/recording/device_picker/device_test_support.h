/*
 * Gives each device picker test a settings provider opened on a Config.xml in its own temporary
 * folder, with XDG_CONFIG_HOME pointed inside that folder, and hands the test the
 * recording-devices property. Chosen and Choose convert between that property's device list and
 * plain names.
 */
#pragma once
// The device picker tests' fixture: a real Config provider opened in a
// private folder, its recording-devices setting, and the names of the test
// session's two null sinks' monitors.

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include <wx/frame.h>

#include "settings/model/rec_settings_props.h"
#include "settings/model/sound_devices_prop.h"
#include "tests/foundation/ui/ui_test_support.h"
#include "tests/recording/audio/audio_test_util.h"

namespace devicetest {

inline const wxString kMonitorA = wxS("vantyra_sink_a.monitor");
inline const wxString kMonitorB = wxS("vantyra_sink_b.monitor");

class DevicePickerTest : public uitest::CUiTest {
protected:
    void SetUp() override
    {
        uitest::CUiTest::SetUp();
        REQUIRE_SOUND_SERVER();
        // mkdtemp fills in the XXXXXX in place, so after the call the array holds the folder it
        // created.
        char pattern[] = "/tmp/vantyra-picker-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        props = new CRecSettingsProps;
        ASSERT_TRUE(props->Open(wxString::FromUTF8((dir / "Config.xml").string()), wxS("Korvel Vantyra"),
                                wxS("3.4.0")));
        // The cast gives null when the found property is not a CSndDevicesPropEx, which the next
        // assertion reports.
        prop = dynamic_cast<CSndDevicesPropEx*>(props->FindProp(SettingId::kRecordingDevices));
        ASSERT_NE(prop, nullptr);
    }
    void TearDown() override
    {
        // Both pointers stay null when SetUp stopped at an earlier assertion.
        if (prop)
            prop->Release();
        delete props;
        std::filesystem::remove_all(dir);
        uitest::CUiTest::TearDown();
    }
    std::vector<wxString> Chosen() const
    {
        std::vector<wxString> names;
        for (const CAudioDeviceInfo& info : prop->GetDevices())
            names.push_back(info.name);
        return names;
    }
    void Choose(std::vector<wxString> names)
    {
        std::vector<CAudioDeviceInfo> devices;
        for (const wxString& name : names)
            devices.push_back(CAudioDeviceInfo{name, name, wxString()});
        prop->RestoreDevices(devices);
    }

    std::filesystem::path dir;
    CRecSettingsProps* props = nullptr;
    CSndDevicesPropEx* prop = nullptr;
};

}  // namespace devicetest
