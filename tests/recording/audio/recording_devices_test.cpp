// The recording-devices setting over the real sound server of the test
// session: its defaults, a stored choice, and the recorder's inputs.

#include <cstdlib>
#include <filesystem>

#include "audio_test_util.h"
#include "platform/messages/message_layer_startup.h"
#include "recording/audio/audio_recorder.h"
#include "recording/audio/capture_device_list.h"
#include "settings/model/rec_settings_props.h"
#include "settings/model/settings_messages.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary directory and installs the fixture's capture device list
// through SetCaptureDeviceList; TearDown clears that list before it deletes the directory.
class RecordingDevicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp fills in the six X's in place, so the name must be a writable array; a null
        // result stops the test.
        char pattern[] = "/tmp/vantyra-devices-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // XDG_CONFIG_HOME is then pointed below this directory for the rest of the process.
        dir = pattern;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        SetCaptureDeviceList(&devices);
    }
    void TearDown() override
    {
        SetCaptureDeviceList(nullptr);
        fs::remove_all(dir);
    }
    // Returns the device names held by the recording-devices setting, in their stored order, and
    // releases the property that FindProp handed out.
    std::vector<wxString> Chosen(CRecSettingsProps& props)
    {
        std::vector<wxString> names;
        CAppProp* prop = props.FindProp(SettingId::kRecordingDevices);
        for (const CAudioDeviceInfo& info : dynamic_cast<CSndDevicesPropEx*>(prop)->GetDevices())
            names.push_back(info.name);
        prop->Release();
        return names;
    }

    // Declared first, so it is built before the device list and destroyed after it.
    CSettingsStartup startup;
    CAudioCaptureDeviceList devices;
    fs::path dir;
};

TEST_F(RecordingDevicesTest, DefaultsStoredChoicesAndTheRecordersInputs)
{
    REQUIRE_SOUND_SERVER();
    std::vector<CaptureDevice> defaults;
    ASSERT_TRUE(devices.GetDefaultDevices(&defaults));
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].name, wxS("vantyra_sink_a.monitor")) << "what the default output plays";
    EXPECT_EQ(defaults[1].name, wxS("vantyra_sink_a.monitor")) << "the session's default source";
    EXPECT_EQ(defaults[0].firstPart, wxS("Monitor of Vantyra Sink A"));

    {
        CRecSettingsProps props;
        ASSERT_TRUE(props.Open(wxString::FromUTF8((dir / "Config.xml").string()), wxS("Korvel Vantyra"), wxS("3.4.0")));
        // Both defaults are vantyra_sink_a.monitor, yet a fresh setting holds that name only once.
        EXPECT_EQ(Chosen(props), std::vector<wxString>{wxS("vantyra_sink_a.monitor")}) << "one entry per device";
        props.SaveFinal();
    }
    // The stored value names sink B in upper case, an absent device "gone" and sink A, with a
    // trailing separator.
    std::ofstream(dir / "Config.xml")
        << "<Korvel_Vantyra Profile='P'><Profile name='P'><Group name='Sound'>"
           "<Param name='Recording devices' value='VANTYRA_SINK_B.MONITOR|gone|vantyra_sink_a.monitor|'/>"
           "</Group></Profile></Korvel_Vantyra>";
    CRecSettingsProps props;
    ASSERT_TRUE(props.Open(wxString::FromUTF8((dir / "Config.xml").string()), wxS("Korvel Vantyra"), wxS("3.4.0")));
    std::vector<CaptureDevice> present;
    ASSERT_TRUE(devices.GetDevices(&present));
    // Built in GetDevices order from the two sinks actually present, so a missing sink B leaves
    // only sink A expected.
    std::vector<wxString> expected;
    for (const CaptureDevice& d : present)
        if (d.name == wxS("vantyra_sink_a.monitor") || d.name == wxS("vantyra_sink_b.monitor"))
            expected.push_back(d.name);
    EXPECT_EQ(Chosen(props), expected) << "in the device list's order, the vanished one dropped";

    // AddInputs takes its inputs from the recording-devices property in that same order, and
    // returns false for another setting's property.
    CAudioRecorder recorder(44100);
    CAppProp* prop = props.FindProp(SettingId::kRecordingDevices);
    EXPECT_TRUE(recorder.AddInputs(prop));
    EXPECT_EQ(recorder.GetInputNames(), expected);
    prop->Release();
    CAppProp* other = props.FindProp(SettingId::kSoundFormat);
    EXPECT_FALSE(recorder.AddInputs(other));
    other->Release();
    props.SaveFinal();
}

}  // namespace
