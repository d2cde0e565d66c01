/*
 * Gives each settings test its own temporary folder, the message layer, the settings startup
 * object, a window that receives the settings' messages, and fake monitor and capture-device
 * lists. SettingsTest::SetUp creates the folder with mkdtemp and points XDG_CONFIG_HOME at its
 * config subfolder. It then starts the message layer and CSettingsStartup, registers a MessageSink
 * window as the settings main window, and installs the fakes. TearDown unregisters everything,
 * destroys the objects in reverse order and deletes the folder. RecordingSaveNotice records save
 * notices only while it is alive, and the byte helpers read and write whole files in binary.
 */
#pragma once
// Shared pieces of the settings tests: a private folder per test (also the
// XDG config folder, so the autostart entry never lands outside it), the
// message layer and the settings' messages, a window that records what the
// settings send it, and fake monitor and capture-device lists.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages/message_layer_startup.h"
#include "platform/messages/messages.h"
#include "settings/model/save_failure_notice.h"
#include "settings/model/settings_messages.h"
#include "settings/model/sound_devices_prop.h"
#include "settings/model/source_props.h"

namespace settings_test {

namespace fs = std::filesystem;

// Reads the whole file in binary mode; a missing file gives an empty string, because the stream
// fails at once.
inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes the bytes unchanged, with no newline conversion.
inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads a named file from the folder given by the VANTYRA_TEST_DATA_DIR macro, which must be
// defined when the tests are built.
inline std::string Fixture(const char* name) { return ReadBytes(fs::path(VANTYRA_TEST_DATA_DIR) / name); }

// Converts a path to wxString through its UTF-8 bytes, so non-ASCII folder names survive.
inline wxString W(const fs::path& p) { return wxString::FromUTF8(p.string()); }

// A window that counts the settings' messages.
class MessageSink : public CMessageTarget {
public:
    // The handle is created with this object as its target, so messages sent to hwnd reach
    // WindowProc; the destructor destroys the handle.
    MessageSink() : hwnd(CreateWindowHandle(this)) {}
    ~MessageSink() override { DestroyWindowHandle(hwnd); }
    // Counts each known message kind and returns 0 for every message, including ones it does not
    // recognise.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UWM_PROFILE_CHANGED) ++profileChanged;
        else if (message == UWM_SETTINGS_APPLY) ++settingsApply;
        else if (message == UWM_CONFIG_FILE_CHANGED) ++configChanged;
        else if (message == BCGM_PROPERTYCHANGED) {
            ++propertyChanged;
            // For a property change, wParam carries the setting's number, which is turned back
            // into a SettingId; lParam is kept raw.
            lastPropertyId = SettingFromNumber(static_cast<UINT>(wParam));
            lastProperty = lParam;
        }
        return 0;
    }
    HWND hwnd;
    int profileChanged = 0, settingsApply = 0, configChanged = 0, propertyChanged = 0;
    SettingId lastPropertyId = SettingId::kNone;
    LPARAM lastProperty = 0;
};

class FakeMonitors : public IMonitorList {
public:
    std::vector<SettingsMonitor> GetMonitors() override { return monitors; }
    // Always succeeds with the stored cursor, which defaults to (10,10) and so lies inside the
    // fixture's monitor.
    BOOL GetCursorPos(POINT* point) override { *point = cursor; return TRUE; }
    std::vector<SettingsMonitor> monitors;
    POINT cursor{10, 10};

    // Builds a monitor from its origin and size. For example, Monitor(0,0,1920,1080,true,1056)
    // gives rect {0,0,1920,1080} and work area {0,0,1920,1056}; a workHeight of 0 makes the work
    // area the whole monitor.
    static SettingsMonitor Monitor(LONG x, LONG y, LONG w, LONG h, bool primary, LONG workHeight = 0)
    {
        SettingsMonitor m;
        m.rect = RECT{x, y, x + w, y + h};
        m.workArea = RECT{x, y, x + w, y + (workHeight ? workHeight : h)};
        m.primary = primary;
        return m;
    }
};

class FakeDevices : public ICaptureDeviceList {
public:
    // Both calls fill the output even when available is FALSE, so a test can make the lists report
    // failure while they still hand back content.
    BOOL GetDevices(std::vector<CaptureDevice>* out) override { *out = devices; return available; }
    BOOL GetDefaultDevices(std::vector<CaptureDevice>* out) override { *out = defaults; return available; }
    std::vector<CaptureDevice> devices;
    std::vector<CaptureDevice> defaults;
    BOOL available = TRUE;
};

// What the settings tell the user, recorded while the object lives.
class RecordingSaveNotice : public ISaveFailureNotice {
public:
    // The destructor registers nullptr rather than any earlier notice, so after nested instances
    // end, no notice is registered at all.
    RecordingSaveNotice() { SetSaveFailureNotice(this); }
    ~RecordingSaveNotice() override { SetSaveFailureNotice(nullptr); }
    // Each call appends an entry; tests count the entries to check how often the user was told.
    void SettingsFileNotSaved(const wxString& path, int error) override { told.emplace_back(path, error); }
    void SettingsFileKeptAside(const wxString& path, const wxString& keptAs) override
    {
        keptAside.emplace_back(path, keptAs);
    }
    std::vector<std::pair<wxString, int>> told;
    std::vector<std::pair<wxString, wxString>> keptAside;
};

// Message layer, settings messages, a private folder and one 1920x1080
// monitor and two capture devices (the sink's monitor and a microphone).
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
        char pattern[] = "/tmp/vantyra-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "config");
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // Startup order is message layer, then settings startup, then sink; TearDown destroys them
        // in the reverse order.
        layer = std::make_unique<CMessageLayerStartup>();
        startup = std::make_unique<CSettingsStartup>();
        sink = std::make_unique<MessageSink>();
        SetSettingsMainWindow(sink->hwnd);
        // One primary 1920x1080 monitor whose work area is 1056 high.
        monitors.monitors = {FakeMonitors::Monitor(0, 0, 1920, 1080, true, 1056)};
        devices.devices = {CaptureDevice{wxS("sink_a.monitor"), wxS("Monitor of Sink A"), wxString()},
                           CaptureDevice{wxS("mic_1"), wxS("Microphone"), wxS("USB Headset")}};
        // The default devices are the same two entries as the full list.
        devices.defaults = devices.devices;
        SetMonitorList(&monitors);
        SetCaptureDeviceList(&devices);
    }

    // The fakes and the sink window are unregistered before they are destroyed, because the
    // settings hold their addresses.
    void TearDown() override
    {
        SetCaptureDeviceList(nullptr);
        SetMonitorList(nullptr);
        SetSettingsMainWindow(nullptr);
        sink.reset();
        startup.reset();
        layer.reset();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
    std::unique_ptr<CMessageLayerStartup> layer;
    std::unique_ptr<CSettingsStartup> startup;
    std::unique_ptr<MessageSink> sink;
    FakeMonitors monitors;
    FakeDevices devices;
};

}  // namespace settings_test
